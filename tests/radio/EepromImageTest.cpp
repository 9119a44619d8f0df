/*
 * Unit tests for EepromImage as a sized byte buffer, the nibble and BCD packing helpers, model
 * detection from two bytes of the image, the lenient and strict image check, and the address range
 * lists. Table-driven suites feed rows through TEST_P bodies, and each row type has a PrintTo so
 * gtest shows a readable name. Images are built with Resize then SetByte, with Patterned, or with
 * MakeModelImage. The tests expect three things: Resize zeroes the buffer, block transfers act
 * fully or not at all, and single-byte access outside the image ends the process with code 3.
 */
#include "radio/EepromImage.h"
#include "radio/MemoryMap.h"
#include "support/CloneFileSamples.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <vector>

namespace {

// Byte a holds (a*7+3) mod 256, for example byte 0 is 3 and byte 40 is 283-256 = 27. Because 7 is
// odd these values are distinct across 256 bytes, and for sizes up to 100 no byte is 0 or 0xEE.
// That lets the tests tell the pattern apart from Resize's zero fill and from the block test's
// write value.
EepromImage Patterned(int size) {
    EepromImage image;
    image.Resize(size);
    for (int a = 0; a < size; ++a) image.SetByte(a, static_cast<uint8_t>(a * 7 + 3));
    return image;
}

// Resize must zero the contents even when the size does not change, and shrinking after Fill also
// leaves zeros, so callers cannot rely on Resize to keep old data.
TEST(EepromImage, ResizeClearsEvenToTheSameSize) {
    EepromImage image = Patterned(100);
    image.Resize(100);
    ASSERT_EQ(image.Size(), 100);
    for (int a = 0; a < 100; ++a) ASSERT_EQ(image.GetByte(a), 0) << a;
    image.Fill(0x5A);
    image.Resize(50);
    ASSERT_EQ(image.Size(), 50);
    for (int a = 0; a < 50; ++a) ASSERT_EQ(image.GetByte(a), 0) << a;
}

// Zero and negative sizes both give an empty image with a null Data pointer. Fill on it must do
// nothing, and address 0 must stop being valid.
TEST(EepromImage, ResizeToZeroOrBelowReleasesTheBuffer) {
    for (int n : {0, -5}) {
        EepromImage image = Patterned(10);
        image.Resize(n);
        EXPECT_EQ(image.Size(), 0);
        EXPECT_EQ(image.Data(), nullptr);
        image.Fill(0xFF);  // nothing to fill, nothing happens
        EXPECT_EQ(image.Size(), 0);
        EXPECT_FALSE(image.IsValidAddress(0));
    }
}

// One block-table row: a start address and count against a 100-byte Patterned image, and whether
// WriteBlock and ReadBlock are expected to act.
struct BlockCase {
    const char* name;
    int address;
    int count;
    bool applies;
};

// Readable test names in ctest and failure output.
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

// A block applies only when count > 0, address >= 0 and address + count <= 100. So 90+10 = 100
// applies and 91+10 = 101 does not. The last row checks that 1 + 0x7FFFFFFF, which overflows int,
// is still rejected rather than wrapping to a small sum.
const BlockCase kBlocks[] = {
    {"EndsAtLastByte", 90, 10, true},   // a + n = size
    {"OnePastTheEnd", 91, 10, false},   // a + n = size + 1
    {"WholeImage", 0, 100, true},
    {"ZeroCount", 10, 0, false},
    {"NegativeCount", 10, -1, false},
    {"NegativeAddress", -1, 2, false},
    {"AddressAtSize", 100, 1, false},
    {"HugeCountNoOverflow", 1, 0x7FFFFFFF, false},
};

class EepromImageBlock : public testing::TestWithParam<BlockCase> {};

TEST_P(EepromImageBlock, WriteAndReadOnlyInsideTheImage) {
    const BlockCase& c = GetParam();
    EepromImage image = Patterned(100);
    const EepromImage before = Patterned(100);
    // The buffer length is clamped to 1 for zero, negative and huge counts, so the test never
    // allocates gigabytes. The raw count still goes to WriteBlock, which must reject those rows
    // without reading the buffer.
    std::vector<uint8_t> bytes(c.count > 0 && c.count < 1000 ? static_cast<size_t>(c.count) : 1, 0xEE);
    image.WriteBlock(c.address, bytes.data(), c.count);
    if (c.applies) {
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(image.GetByte(c.address + i), 0xEE);
        // Any applied block changes bytes, because 0xEE never occurs in a 100-byte pattern, so
        // Differs must report true.
        EXPECT_EQ(image.Differs(before), c.count > 0);
    } else {
        // Rejected blocks are all-or-nothing: even the in-range prefix of OnePastTheEnd must stay
        // unwritten.
        EXPECT_TRUE(image.Equals(before));
    }

    // out is prefilled with 0x11 so that a rejected ReadBlock shows up as the sentinel surviving
    // in every slot.
    std::vector<uint8_t> out(bytes.size(), 0x11);
    before.ReadBlock(c.address, out.data(), c.count);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t want = c.applies ? before.GetByte(c.address + static_cast<int>(i)) : 0x11;
        EXPECT_EQ(out[i], want) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EepromImageBlock, testing::ValuesIn(kBlocks),
                         [](const auto& info) { return std::string(info.param.name); });

// Assign copies the bytes: changing b's last byte leaves a equal to a fresh pattern. Equals also
// compares sizes, so a 63-byte image that matches a's prefix is unequal in both directions, while
// two empty images are equal.
TEST(EepromImage, AssignIsADeepCopyAndEqualsComparesSizeAndBytes) {
    EepromImage a = Patterned(64), b;
    b.Assign(a);
    EXPECT_TRUE(b.Equals(a));
    b.SetByte(63, b.GetByte(63) ^ 1);
    EXPECT_TRUE(b.Differs(a));
    EXPECT_EQ(a.GetByte(63), Patterned(64).GetByte(63));  // a untouched

    EepromImage empty1, empty2;
    EXPECT_TRUE(empty1.Equals(empty2));
    EepromImage shorter = Patterned(63);
    EXPECT_FALSE(shorter.Equals(a));  // common bytes equal, sizes differ
    EXPECT_FALSE(a.Equals(shorter));
    a.Assign(empty1);
    EXPECT_EQ(a.Size(), 0);
}

// EXPECT_EXIT runs each statement in a child process, so image is still usable after the fatal
// calls. The message is matched as a regular expression, which is why the parentheses and dot are
// escaped.
TEST(EepromImageFatal, OutsideAddressesStopTheProgram) {
    EepromImage image;
    image.Resize(map::kMapSize);
    EXPECT_EXIT(image.SetByte(map::kMapSize, 1), testing::ExitedWithCode(3),
                "Out of EEPROM image address \\(SetByte\\)\\.");
    EXPECT_EXIT(image.GetByte(-1), testing::ExitedWithCode(3), "Out of EEPROM image address \\(GetByte\\)\\.");
    EXPECT_EXIT(EepromImage().GetByte(0), testing::ExitedWithCode(3), "\\(GetByte\\)");
    image.SetByte(0x4000, 7);  // the last byte is inside
    EXPECT_EQ(image.GetByte(0x4000), 7);
}

// ---------------------------------------------------------------------------
// Packing helpers.

TEST(Packing, NibblesAreHighFirst) {
    // Nibble index i reads byte i/2, high half for even i, so index 3 is the low nibble of 0x34,
    // which is 4.
    uint8_t b[2] = {0x12, 0x34};
    const int want[] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(GetNibble(b, i), want[i]) << i;
    SetNibble(b, 0, 0xA);
    // The value is masked to 4 bits, so byte 1 becomes 0x3F and nothing spills into its high
    // nibble.
    SetNibble(b, 3, 0x1F);  // only the low 4 bits are taken
    EXPECT_EQ(b[0], 0xA2);
    EXPECT_EQ(b[1], 0x3F);
    SetNibble(b, 1, 0);
    EXPECT_EQ(b[0], 0xA0);
}

// Expected packing: value written as BCD into `bytes` bytes with the most significant digit first,
// plus what BcdToInt reads back.
struct BcdCase {
    int value;
    int bytes;
    std::vector<uint8_t> packed;
    int readBack;
};

// Readable test names in ctest and failure output.
void PrintTo(const BcdCase& c, std::ostream* os) { *os << c.value << "/" << c.bytes; }

class Bcd : public testing::TestWithParam<BcdCase> {};

TEST_P(Bcd, PacksAndUnpacks) {
    const BcdCase& c = GetParam();
    // A 0xCC guard byte past the field catches IntToBcd writing beyond `bytes` bytes.
    std::vector<uint8_t> buf(static_cast<size_t>(c.bytes) + 1, 0xCC);  // guard byte after
    IntToBcd(buf.data(), c.bytes, c.value);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.end() - 1), c.packed);
    EXPECT_EQ(buf.back(), 0xCC);
    EXPECT_EQ(BcdToInt(buf.data(), c.bytes), c.readBack);
}

// Each byte holds two digits, so only the low 2*bytes digits survive: 123456 in 2 bytes packs 34
// 56 and reads back 3456. Short values are zero-padded on the left, as 7 in 3 bytes shows.
INSTANTIATE_TEST_SUITE_P(Cases, Bcd,
                         testing::Values(BcdCase{123456, 2, {0x34, 0x56}, 3456},  // high digits dropped
                                         BcdCase{1234, 2, {0x12, 0x34}, 1234},
                                         BcdCase{7, 3, {0x00, 0x00, 0x07}, 7},
                                         BcdCase{0, 2, {0x00, 0x00}, 0},
                                         BcdCase{99999999, 4, {0x99, 0x99, 0x99, 0x99}, 99999999},
                                         BcdCase{1090, 2, {0x10, 0x90}, 1090}));

// ---------------------------------------------------------------------------
// Model bits and the image check.

struct ModelBitsCase {
    uint8_t b61;
    uint8_t b64;
    ModelType model;
};

// Readable test names in ctest and failure output.
void PrintTo(const ModelBitsCase& c, std::ostream* os) { *os << int(c.b61) << "/" << int(c.b64); }

class ModelOfImageBits : public testing::TestWithParam<ModelBitsCase> {};

TEST_P(ModelOfImageBits, FollowTheTable) {
    const auto& c = GetParam();
    EepromImage image;
    image.Resize(map::kMapSize);
    image.SetByte(map::kAddrModelBits, c.b61);
    image.SetByte(map::kAddrNurvBits, c.b64);
    EXPECT_EQ(ModelOfImage(image), c.model);
}

// In kAddrModelBits, 0x08 selects PMR over LMR and 0x10 selects 256 over 128. In kAddrNurvBits,
// 0x04 selects a Nurv model, and then 0x10 is ignored. The 0xE7/0xFB row sets every other bit,
// showing that only those three bits are read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelOfImageBits,
    testing::Values(ModelBitsCase{0x00, 0x00, ModelType::Lmr128}, ModelBitsCase{0x10, 0x00, ModelType::Lmr256},
                    ModelBitsCase{0x08, 0x00, ModelType::Pmr128}, ModelBitsCase{0x18, 0x00, ModelType::Pmr256},
                    ModelBitsCase{0x00, 0x04, ModelType::NurvLmr},  // bit 4 not consulted for Nurv
                    ModelBitsCase{0x10, 0x04, ModelType::NurvLmr}, ModelBitsCase{0x08, 0x04, ModelType::NurvPmr},
                    ModelBitsCase{0x18, 0x04, ModelType::NurvPmr},
                    ModelBitsCase{0xE7, 0xFB, ModelType::Lmr128},  // other bits do not matter
                    ModelBitsCase{0xFF, 0xFF, ModelType::NurvPmr}));

// The model bits start clear and all other bits set. SetModelBits must produce bytes that
// ModelOfImage decodes back to m, keep every other bit set, and set 0x10 exactly when Is128Model
// is false.
TEST(ModelBits, SetModelBitsRoundTripsAndKeepsOtherBits) {
    for (int m = 0; m < kModelCount; ++m) {
        EepromImage image;
        image.Resize(map::kMapSize);
        image.SetByte(map::kAddrModelBits, 0xE7);
        image.SetByte(map::kAddrNurvBits, 0xFB);
        SetModelBits(image, static_cast<ModelType>(m));
        EXPECT_EQ(ModelOfImage(image), static_cast<ModelType>(m)) << m;
        EXPECT_EQ(image.GetByte(map::kAddrModelBits) & 0xE7, 0xE7) << m;
        EXPECT_EQ(image.GetByte(map::kAddrNurvBits) & 0xFB, 0xFB) << m;
        const bool bit4 = image.GetByte(map::kAddrModelBits) & 0x10;
        EXPECT_EQ(bit4, !Is128Model(static_cast<ModelType>(m))) << m;
    }
}

// ModelFromInt maps anything outside 0..5 to Lmr128 instead of failing. FileRangeOf gives the 8K
// list for Pmr128 and the 16K list for NurvLmr.
TEST(ModelBits, NamesAndOutOfRangeValues) {
    const char* names[] = {"Lmr128", "Lmr256", "Pmr128", "Pmr256", "NurvLmr", "NurvPmr"};
    for (int m = 0; m < kModelCount; ++m) EXPECT_STREQ(ModelName(static_cast<ModelType>(m)), names[m]);
    EXPECT_EQ(ModelFromInt(6), ModelType::Lmr128);
    EXPECT_EQ(ModelFromInt(-1), ModelType::Lmr128);
    EXPECT_EQ(ModelFromInt(255), ModelType::Lmr128);
    EXPECT_EQ(ModelFromInt(5), ModelType::NurvPmr);
    EXPECT_EQ(FileRangeOf(ModelType::Pmr128), ImageRange8K);
    EXPECT_EQ(FileRangeOf(ModelType::NurvLmr), ImageRange16K);
}

// Image-check row: a model, an optional single-byte change, and the expected CheckImage result
// with strict off and with strict on.
struct CheckCase {
    const char* name;
    ModelType model;
    int address;   // -1: no change
    uint8_t value;
    bool lenient;
    bool strict;
};

// Readable test names in ctest and failure output.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// Changing either of the first two bytes, or setting revision 3, fails both modes, while revision
// 0 passes. A changed signature byte fails only the strict check, and the second signature is
// checked only for a 256 model.
const CheckCase kChecks[] = {
    {"Valid128", ModelType::Lmr128, -1, 0, true, true},
    {"Valid256", ModelType::NurvPmr, -1, 0, true, true},
    {"Revision0", ModelType::Lmr256, map::kAddrRevision, 0, true, true},
    {"Revision3", ModelType::Lmr256, map::kAddrRevision, 3, false, false},
    {"ModelCodeLow", ModelType::Lmr256, 1, 0x41, false, false},
    {"ModelCodeHigh", ModelType::Lmr256, 0, 0x20, false, false},
    {"FirstSignature", ModelType::Lmr128, map::kAddrSignature1 + 7, 'C', true, false},
    {"SecondSignatureOn256", ModelType::Pmr256, map::kAddrSignature2, 'v', true, false},
    // A 128 model's image needs no second signature.
    {"SecondSignatureOn128", ModelType::Pmr128, map::kAddrSignature2, 'v', true, true},
};

class ImageCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(ImageCheck, LenientAndStrict) {
    const CheckCase& c = GetParam();
    EepromImage image = MakeModelImage(c.model, 5);
    if (c.address >= 0) image.SetByte(c.address, c.value);
    EXPECT_EQ(CheckImage(image, false), c.lenient);
    EXPECT_EQ(CheckImage(image, true), c.strict);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageCheck, testing::ValuesIn(kChecks),
                         [](const auto& info) { return std::string(info.param.name); });

// Images shorter than the map must return false in both modes, even with plausible first bytes,
// and so must an empty image.
TEST(ImageCheck, ShortImageFailsInsteadOfReadingOutside) {
    EepromImage image;
    image.Resize(0x2000);
    image.SetByte(0, 0x21);
    image.SetByte(1, 0x40);
    EXPECT_FALSE(CheckImage(image, false));
    EXPECT_FALSE(CheckImage(EepromImage(), true));
}

// ---------------------------------------------------------------------------
// Range lists.

TEST(AddressRanges, ConstantListsAndTheirSizes) {
    // Each constant list holds one inclusive range followed directly by a terminator whose last is
    // below its first. The body lists start at 0x0030, leaving out the first 0x30 bytes.
    struct {
        AddressRangeList list;
        int first, last;
    } lists[] = {{ImageRange8K, 0x0000, 0x1FFF}, {ImageRange13K, 0x0000, 0x33FF}, {ImageRange16K, 0x0000, 0x3FFF},
                 {BodyRange8K, 0x0030, 0x1FFF},  {BodyRange13K, 0x0030, 0x33FF},  {BodyRange16K, 0x0030, 0x3FFF}};
    for (const auto& l : lists) {
        EXPECT_EQ(l.list[0].first, l.first);
        EXPECT_EQ(l.list[0].last, l.last);
        EXPECT_LT(l.list[1].last, l.list[1].first);  // terminator right after
        // Ranges are inclusive, so the count is last - first + 1, for example 0x1FFF - 0 + 1 =
        // 8192.
        EXPECT_EQ(RangeListByteCount(l.list), l.last - l.first + 1);
    }
    const AddressRange several[] = {{0, 0}, {0x10, 0x1F}, {5, 4}, {0x100, 0x1FF}};
    // {0,0} adds 1 and {0x10,0x1F} adds 16. {5,4} then ends the list, so the range after it is not
    // counted, giving 17.
    EXPECT_EQ(RangeListByteCount(several), 17);  // stops at the first terminator
}

}  // namespace
