#pragma once
// Memory-map facts shared by every part that touches an image.
#include <cstdint>

class EepromImage;

namespace map {
constexpr int kMapSize = 0x4001;           // addresses 0x0000-0x4000; 0x4000 never transferred
constexpr int kModelCode = 0x2140;          // bytes 0x0000-0x0001, big-endian
constexpr int kAddrRevision = 0x0002;
constexpr int kAddrModelBits = 0x0061;      // bit 4: 256 channels, bit 3: PMR
constexpr int kAddrNurvBits = 0x0064;       // bit 2: Nurv signalling
constexpr int kAddrComment1 = 0x00C0;
constexpr int kAddrComment2 = 0x00D0;
constexpr int kCommentLength = 16;
constexpr int kAddrSignature1 = 0x1FF8;
constexpr int kAddrSignature2 = 0x33F8;
constexpr char kSignature[] = "VEXO Inc";   // 8 bytes, stored without terminator
constexpr int kHeaderEnd = 0x0030;          // 0x0000-0x002F never sent by a normal write
}  // namespace map

enum class ModelType : uint8_t { Lmr128 = 0, Lmr256 = 1, Pmr128 = 2, Pmr256 = 3, NurvLmr = 4, NurvPmr = 5 };
constexpr int kModelCount = 6;

// A stored value outside 0-5 becomes Lmr128.
ModelType ModelFromInt(int value);
const char* ModelName(ModelType m);  // enumerator name, e.g. "Lmr256"
bool Is128Model(ModelType m);        // {Lmr128, Pmr128}
bool IsLmrModel(ModelType m);        // {Lmr128, Lmr256, NurvLmr}
bool IsNurvModel(ModelType m);       // {NurvLmr, NurvPmr}

// Model read from the bits at 0x0061 and 0x0064.
ModelType ModelOfImage(const EepromImage& image);
// Rewrites the three model bits from m.
void SetModelBits(EepromImage& image, ModelType m);
// Model code and revision; strict also requires the maker signatures.
bool CheckImage(const EepromImage& image, bool strict);

struct AddressRange {
    int first;
    int last;
};
// A list ends at the first pair whose last is below its first.
using AddressRangeList = const AddressRange*;

extern const AddressRange ImageRange8K[];
extern const AddressRange ImageRange13K[];
extern const AddressRange ImageRange16K[];
extern const AddressRange BodyRange8K[];
extern const AddressRange BodyRange13K[];
extern const AddressRange BodyRange16K[];

int RangeListByteCount(AddressRangeList list);
// File coverage of a model: 8K for the 128 models, else 16K.
AddressRangeList FileRangeOf(ModelType m);
