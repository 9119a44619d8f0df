/*
 * Turns the model bits at 0x0061 and 0x0064 into a ModelType and back. It validates an image by
 * size, model code, revision and signatures. It also defines the address range lists used for file
 * coverage. SetModelBits followed by ModelOfImage gives back the same model for all six models.
 */
#include "radio/MemoryMap.h"

#include "radio/EepromImage.h"

#include <cstring>

ModelType ModelFromInt(int value) {
    return (value >= 0 && value < kModelCount) ? static_cast<ModelType>(value) : ModelType::Lmr128;
}

const char* ModelName(ModelType m) {
    static const char* const names[] = {"Lmr128", "Lmr256", "Pmr128", "Pmr256", "NurvLmr", "NurvPmr"};
    // Goes through ModelFromInt, so an out-of-range value names "Lmr128" instead of indexing past
    // the table.
    return names[static_cast<int>(ModelFromInt(static_cast<int>(m)))];
}

bool Is128Model(ModelType m) { return m == ModelType::Lmr128 || m == ModelType::Pmr128; }
bool IsLmrModel(ModelType m) {
    return m == ModelType::Lmr128 || m == ModelType::Lmr256 || m == ModelType::NurvLmr;
}
bool IsNurvModel(ModelType m) { return m == ModelType::NurvLmr || m == ModelType::NurvPmr; }

ModelType ModelOfImage(const EepromImage& image) {
    const bool bit4 = image.GetByte(map::kAddrModelBits) & 0x10;
    const bool bit3 = image.GetByte(map::kAddrModelBits) & 0x08;
    // The Nurv bit wins; for Nurv models bit 4 is not read.
    if (image.GetByte(map::kAddrNurvBits) & 0x04) return bit3 ? ModelType::NurvPmr : ModelType::NurvLmr;
    if (!bit3) return bit4 ? ModelType::Lmr256 : ModelType::Lmr128;
    return bit4 ? ModelType::Pmr256 : ModelType::Pmr128;
}

void SetModelBits(EepromImage& image, ModelType m) {
    // Only bits 0x18 of 0x0061 and 0x04 of 0x0064 change; for example, Pmr256 sets 0x18 and clears
    // 0x04.
    uint8_t b61 = image.GetByte(map::kAddrModelBits) & ~0x18;
    if (!Is128Model(m)) b61 |= 0x10;
    if (!IsLmrModel(m)) b61 |= 0x08;
    image.SetByte(map::kAddrModelBits, b61);
    uint8_t b64 = image.GetByte(map::kAddrNurvBits) & ~0x04;
    if (IsNurvModel(m)) b64 |= 0x04;
    image.SetByte(map::kAddrNurvBits, b64);
}

namespace {
bool HasSignature(const EepromImage& image, int address) {
    // Both ends are checked so the memcmp never reads past the image.
    if (!image.IsValidAddress(address) || !image.IsValidAddress(address + 7)) return false;
    return std::memcmp(image.Data() + address, map::kSignature, 8) == 0;
}
}

bool CheckImage(const EepromImage& image, bool strict) {
    if (image.Size() < map::kMapSize) return false;
    if (image.GetByte(0) != 0x21 || image.GetByte(1) != 0x40 || image.GetByte(map::kAddrRevision) > 2)
        return false;
    if (!strict) return true;
    if (!HasSignature(image, map::kAddrSignature1)) return false;
    // The second signature is required only when bit 4 marks a 256-channel image.
    if ((image.GetByte(map::kAddrModelBits) & 0x10) && !HasSignature(image, map::kAddrSignature2)) return false;
    return true;
}

// {1, 0} ends each list, since its last is below its first.
const AddressRange ImageRange8K[] = {{0x0000, 0x1FFF}, {1, 0}};
const AddressRange ImageRange13K[] = {{0x0000, 0x33FF}, {1, 0}};
const AddressRange ImageRange16K[] = {{0x0000, 0x3FFF}, {1, 0}};
const AddressRange BodyRange8K[] = {{0x0030, 0x1FFF}, {1, 0}};
const AddressRange BodyRange13K[] = {{0x0030, 0x33FF}, {1, 0}};
const AddressRange BodyRange16K[] = {{0x0030, 0x3FFF}, {1, 0}};

int RangeListByteCount(AddressRangeList list) {
    int total = 0;
    // Pairs are inclusive: ImageRange8K counts 0x2000 = 8192 bytes, and BodyRange8K counts 0x1FD0
    // = 8144.
    for (; list->last >= list->first; ++list) total += list->last - list->first + 1;
    return total;
}

AddressRangeList FileRangeOf(ModelType m) { return Is128Model(m) ? ImageRange8K : ImageRange16K; }
