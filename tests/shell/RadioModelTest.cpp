// Initial images, image normalisation and model changes.
#include "shell/RadioModel.h"

#include "radio/ChannelRecord.h"
#include "radio/CloneFileRules.h"
#include "support/RecordTestSupport.h"
#include "support/TestSupport.h"
#include "base/FatalStop.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Every model the looping tests run over. Each loop names its model with SCOPED_TRACE, so a
// failure shows which model it came from.
constexpr ModelType kAllModels[] = {ModelType::Lmr128, ModelType::Lmr256,  ModelType::Pmr128,
                                    ModelType::Pmr256, ModelType::NurvLmr, ModelType::NurvPmr};

// Writes a used channel at row, using the model's channel kind. flags is replaced whole: inhibit
// sets it to 1, and otherwise any flag bits the row held are cleared.
void PutChannel(EepromImage& image, ModelType m, int row, int hz, bool inhibit = false,
                const std::string& name = "CH") {
    ChannelRecord rec(&image);
    rec.LoadRecord(ChannelKindOf(m), row);
    MakeChannel(rec, hz, name);
    rec.flags = inhibit ? 1 : 0;
    rec.StoreRecord(0, row);
}

// Tests read the questions asked from app.prompt.Asked() and supply answers ahead of time with
// app.prompt.Queue.
class RadioModelTest : public testing::Test {
protected:
    OverlayAndPrompt app;

    // A document on model m with its initial image loaded and the working
    // image equal to it.
    ModelDocument Document(ModelType m) {
        ModelDocument doc;
        doc.dataFolder = BuiltDataPath("");
        doc.model = m;
        LoadInitialImage(doc, m);
        // The working image starts as a copy of the initial one, and MarkSaved follows, so a new
        // document counts as unchanged.
        doc.working.Assign(doc.initial);
        MarkSaved(doc);
        // A file name is set so that tests can tell whether a model change clears it or keeps it.
        doc.fileName = "radio.dat";
        return doc;
    }
};
}  // namespace

// Each shipped initial file passes the image check, reports its own model and holds no used
// channel. Preparing it against itself leaves it unchanged, byte for byte.
TEST_F(RadioModelTest, InitialFilesLoadCheckAndAreFixedPoints) {
    for (ModelType m : kAllModels) {
        SCOPED_TRACE(ModelName(m));
        const EepromImage file = ShippedInitialImage(m);
        EXPECT_TRUE(CheckImage(file, false));
        EXPECT_EQ(ModelOfImage(file), m);
        // The eight-byte signature ends the first 8 KiB, since 0x1FF8 + 8 = 0x2000. The
        // 256-channel models carry it a second time at 0x33F8.
        EXPECT_EQ(std::memcmp(file.Data() + 0x1FF8, "VEXO Inc", 8), 0);
        if (!Is128Model(m)) EXPECT_EQ(std::memcmp(file.Data() + 0x33F8, "VEXO Inc", 8), 0);
        EXPECT_FALSE(HasUsedChannel(file, m));

        // Prepares a copy of the file against the file itself. Each changed byte is reported with
        // its own address rather than as one overall mismatch.
        EepromImage prepared = file;
        PrepareImage(prepared, file, m);
        for (int a = 0; a < file.Size(); ++a)
            if (prepared.GetByte(a) != file.GetByte(a))
                ADD_FAILURE() << "byte 0x" << std::hex << a << " changed by preparing the initial image";
    }
}

// A new document starts from these files: settings whose stored 0 would lie
// outside the setting's range carry in-range defaults, and the lists are empty.
TEST_F(RadioModelTest, InitialFilesHoldInRangeDefaultsAndEmptyLists) {
    for (ModelType m : kAllModels) {
        SCOPED_TRACE(ModelName(m));
        const EepromImage file = ShippedInitialImage(m);
        // The beep frequency is 76800 / (byte + 1). Keeping it within 400 to 3000 needs a stored
        // byte from 25 to 191, so a stored 0 (giving 76800) would fail.
        for (int a : {0x45, 0x46}) {
            const double hz = 76800.0 / (file.GetByte(a) + 1);
            EXPECT_TRUE(hz >= 400 && hz <= 3000) << "beep frequency at 0x" << std::hex << a << ": " << hz;
        }
        // The user CTCSS is 2^e x 9600 / k, with k = 0 read as 1. A pair e = 0, k = 0 would give
        // 9600 and fail, while e = 1, k = 100 gives 192.
        const int k = file.GetByte(0x1A6), e = file.GetByte(0x1A7);
        EXPECT_LE(e, 2);
        const double ctcss = (1 << e) * 9600.0 / (k == 0 ? 1 : k);
        EXPECT_TRUE(ctcss >= 60 && ctcss <= 300) << "user CTCSS " << ctcss;
        // The stored value + 11 must lie in 12 to 23, so the byte must be 1 to 12; a stored 0
        // would give 11.
        EXPECT_TRUE(file.GetByte(0x0B) + 11 >= 12 && file.GetByte(0x0B) + 11 <= 23);
        // ChannelRecord takes a non-const image pointer; only LoadRecord is called on it here.
        ChannelRecord rec(const_cast<EepromImage*>(&file));
        for (int row = 0; row <= 9; ++row) {
            rec.LoadRecord(kind::Dtmf, row);
            EXPECT_EQ(rec.digitCount, 0) << "DTMF " << row;
            rec.LoadRecord(kind::ScanList, row);
            EXPECT_EQ(rec.scanMode, 0) << "scan list " << row;
        }
    }
}

// Entry 1 of the initial file list is the file the LMR 256 case further down rewrites; entry 0 is
// the 128-channel file, as its failure message says.
TEST_F(RadioModelTest, InitialFileHeaderAndCoverage) {
    const std::string text = ReadFileBytes(BuiltDataPath(AppText().GetLine("GI_App_InitialFile", 1)));
    EXPECT_EQ(text.substr(0, 10), "21400200\r\n");
    const std::string small = ReadFileBytes(BuiltDataPath(AppText().GetLine("GI_App_InitialFile", 0)));
    // A line starting with 2000 after a CR LF would hold data from 0x2000 on, past the 8 KiB of a
    // 128-channel image.
    EXPECT_EQ(small.find("\r\n2000"), std::string::npos) << "128-channel file reaches beyond 8 KiB";
}

// The seed 77 plus the model's value gives each model a different but repeatable random image. A
// second preparation must change nothing the first one produced.
TEST_F(RadioModelTest, PreparingIsIdempotentOnAnyImage) {
    for (ModelType m : kAllModels) {
        SCOPED_TRACE(ModelName(m));
        const EepromImage initial = ShippedInitialImage(m);
        EepromImage image = RandomImage(77 + static_cast<uint32_t>(m));
        PrepareImage(image, initial, m);
        EepromImage again = image;
        PrepareImage(again, initial, m);
        for (int a = 0; a < image.Size(); ++a)
            if (again.GetByte(a) != image.GetByte(a))
                ADD_FAILURE() << "byte 0x" << std::hex << a << " changed by a second preparation";
    }
}

// Byte 0xA0 takes the first used row that is not inhibited. When every used row is inhibited it
// falls back to the first used row (3), and with no used row it keeps the initial image's value.
TEST_F(RadioModelTest, StartChannelIsFirstUsedNotInhibited) {
    struct Case {
        std::vector<std::pair<int, bool>> channels;  // row, inhibited
        int expected;                                 // -1: the initial image's value
    };
    const Case cases[] = {
        {{{5, false}, {9, false}}, 5},
        {{{2, true}, {7, false}}, 7},
        {{{3, true}, {4, true}}, 3},
        {{}, -1},
        {{{200, false}}, 200},
    };
    // Each case starts from a fresh copy of the initial image, so channels from earlier cases do
    // not carry over.
    const EepromImage initial = ShippedInitialImage(ModelType::Pmr256);
    for (const Case& c : cases) {
        EepromImage image = initial;
        for (auto [row, inhibit] : c.channels) PutChannel(image, ModelType::Pmr256, row, 446006250, inhibit);
        PrepareImage(image, initial, ModelType::Pmr256);
        EXPECT_EQ(image.GetByte(0xA0), c.expected < 0 ? initial.GetByte(0xA0) : c.expected);
    }
    // Bank table: first usable position per bank, last used position per bank.
    EepromImage image = initial;
    // Rows 17, 19 and 30 all lie in bank 1 (rows 16 to 31). The first usable row 19 gives position
    // 19 - 16 = 3, the last used row 30 gives 30 - 16 = 14, and bank 0, which has no channel, gets
    // 0.
    PutChannel(image, ModelType::Pmr256, 17, 446006250, true);
    PutChannel(image, ModelType::Pmr256, 19, 446006250);
    PutChannel(image, ModelType::Pmr256, 30, 446006250, true);
    PrepareImage(image, initial, ModelType::Pmr256);
    EXPECT_EQ(GetNibble(image.Data() + 0xA8, 1), 3);
    EXPECT_EQ(GetNibble(image.Data() + 0x338, 1), 14);
    EXPECT_EQ(GetNibble(image.Data() + 0x338, 0), 0);
}

// Channel row 10 survives preparation of an otherwise random image, while a row marked unused
// takes all 20 of its bytes from the initial image.
TEST_F(RadioModelTest, PreparingKeepsChannelsAndResetsUnusedRows) {
    const EepromImage initial = ShippedInitialImage(ModelType::Lmr256);
    EepromImage image = RandomImage(5);
    SetModelBits(image, ModelType::Lmr256);
    PutChannel(image, ModelType::Lmr256, 10, 145500000, false, "KEEP");
    // Row 11 begins at 0x0400 + 20 x 11 = 0x04DC. Only its first byte is set to 0xFF; the other 19
    // stay random.
    std::memset(image.Data() + 0x0400 + 20 * 11, 0xFF, 1);  // row 11 unused, rest random
    PrepareImage(image, initial, ModelType::Lmr256);
    ChannelRecord rec(&image);
    rec.LoadRecord(kind::ChannelLmr, 10);
    EXPECT_TRUE(rec.used);
    EXPECT_EQ(rec.rxFrequency, 145500000);
    EXPECT_EQ(rec.TrimmedName(), "KEEP");
    EXPECT_EQ(std::memcmp(image.Data() + 0x0400 + 20 * 11, initial.Data() + 0x0400 + 20 * 11, 20), 0);
    EXPECT_TRUE(CheckImage(image, true)) << "header and signatures come from the initial image";
}

// Byte 0x60 is recomputed from the key assignments. For Lmr256, key 29 turns 0xE0 into 0xE2 &
// ~0xC0 = 0x22; on NurvLmr the same key gives 0x02, which differs only in bit 5.
TEST_F(RadioModelTest, KeyAssignmentSummaryBits) {
    struct Case {
        ModelType model;
        uint8_t key;
        uint8_t before;
        uint8_t after;
    };
    for (const Case& c : {Case{ModelType::Lmr256, 29, 0xE0, 0xE2 & ~0xC0}, Case{ModelType::Lmr256, 33, 0xFF, 0xF5 & ~0xA0},
                          Case{ModelType::Lmr256, 34, 0x00, 0x08}, Case{ModelType::Lmr256, 0, 0xFE, 0x10},
                          // Nurv models have no high/low option of type 1.
                          Case{ModelType::NurvLmr, 29, 0xE0, 0x02}, Case{ModelType::NurvPmr, 32, 0x20, 0x02}}) {
        const EepromImage initial = ShippedInitialImage(c.model);
        EepromImage image = initial;
        // Clears the twelve bytes 0x54 to 0x5F so that the key written at 0x5C is the only
        // assignment.
        std::memset(image.Data() + 0x54, 0, 12);
        image.SetByte(0x5C, c.key);
        image.SetByte(0x60, c.before);
        PrepareImage(image, initial, c.model);
        EXPECT_EQ(image.GetByte(0x60), c.after) << ModelName(c.model) << " key " << int(c.key);
    }
}

// Single summary bytes and bits: which come from the initial image, which
// are recomputed, which stay. Pokes go into a copy of the shipped initial
// image (so the rest is a valid prepared image) and into the image itself.
TEST_F(RadioModelTest, SummaryBytesAndBitsTakenFromTheInitialImage) {
    struct Poke {
        int address;
        uint8_t value;
    };
    // The initial pokes go into the reference copy and the image pokes into the image being
    // prepared; expected lists the bytes read back afterwards.
    struct Case {
        const char* what;
        ModelType model;
        std::vector<Poke> initial;
        std::vector<Poke> image;
        std::vector<Poke> expected;
    };
    using M = ModelType;
    // Traced: for 0x66, bits 7, 6, 4, 3, 1 and 0 come from the initial 0x00 while bits 5 and 2 of
    // the image's 0xFF stay, giving 0x24. LMR 0x61 clears bits 5, 1 and 0 of 0xF7, giving 0xD4.
    // The start DTMF poke is row 4 (0x0220 + 9 x 4) byte 8, so 0xA3 = 1 + 4 = 5. The two SmarTrunk
    // cases differ only in bit 2 (0x04) of 0x61.
    const Case cases[] = {
        {"header, 0x08-0x0A, 0xA1, 0xA4 from the initial image", M::Pmr256,
         {{0x03, 0x66}, {0x08, 0x11}, {0x09, 0x22}, {0x0A, 0x33}, {0xA1, 0x55}, {0xA4, 0x44}},
         {{0x03, 0x77}, {0x08, 1}, {0x09, 2}, {0x0A, 3}, {0x0B, 4}, {0xA1, 6}, {0xA4, 5}},
         {{0x03, 0x66}, {0x08, 0x11}, {0x09, 0x22}, {0x0A, 0x33}, {0x0B, 4}, {0xA1, 0x55}, {0xA4, 0x44}}},
        {"start scan list = first with a scan mode", M::Lmr256, {{0xA2, 9}},
         {{0x0290 + 18 * 3, 0x02}, {0x0290 + 18 * 6, 0x01}}, {{0xA2, 3}}},
        {"no scan list with a scan mode", M::Lmr256, {{0xA2, 9}}, {{0xA2, 4}}, {{0xA2, 9}}},
        {"start DTMF = 1 + first with digits", M::Pmr256, {{0xA3, 7}}, {{0x0220 + 9 * 4 + 8, 5}}, {{0xA3, 5}}},
        {"no DTMF code with digits", M::Pmr256, {{0xA3, 7}}, {{0xA3, 2}}, {{0xA3, 7}}},
        {"0x66 bits 7, 6, 4, 3, 1, 0", M::Lmr256, {{0x66, 0x00}}, {{0x66, 0xFF}}, {{0x66, 0x24}}},
        {"marks from 0x7F on a 128 model", M::Lmr128, {{0x48, 5}, {0x49, 6}, {0x4A, 7}, {0x64, 0x10}},
         {{0x48, 0x7F}, {0x49, 0x7E}, {0x4A, 0xC8}, {0x64, 0x00}},
         {{0x48, 5}, {0x49, 0x7E}, {0x4A, 7}, {0x64, 0x10}}},
        {"third mark below 0x7F keeps 0x64 bit 4", M::Lmr128, {{0x64, 0x10}}, {{0x48, 0x10}, {0x64, 0x00}},
         {{0x48, 0x10}, {0x64, 0x00}}},
        {"marks stay on a 256 model", M::Lmr256, {{0x48, 5}, {0x49, 6}}, {{0x48, 0x7F}, {0x49, 200}},
         {{0x48, 0x7F}, {0x49, 200}}},
        {"LMR: 0x61 bits 5, 1, 0, 0x62 bits 4, 1, 0x63 bit 6", M::Lmr256,
         {{0x61, 0x10}, {0x62, 0x00}, {0x63, 0x00}}, {{0x61, 0xF7}, {0x62, 0xFF}, {0x63, 0xFF}},
         {{0x61, 0xD4}, {0x62, 0xED}, {0x63, 0xBF}}},
        {"PMR: 0x61 bit 5, 0x62 bit 4", M::Pmr256, {{0x61, 0x18}, {0x62, 0x00}, {0x63, 0x00}},
         {{0x61, 0xFF}, {0x62, 0xFF}, {0x63, 0xFF}}, {{0x61, 0xDF}, {0x62, 0xEF}, {0x63, 0xFF}}},
        {"LMR: 0x77, 0x7D, 0x8D", M::Lmr256, {{0x77, 1}, {0x7D, 3}, {0x7E, 4}, {0x8D, 2}},
         {{0x77, 9}, {0x7D, 9}, {0x7E, 9}, {0x8D, 9}}, {{0x77, 1}, {0x7D, 3}, {0x7E, 9}, {0x8D, 2}}},
        {"PMR: 0x7D, 0x7E", M::Pmr128, {{0x77, 1}, {0x7D, 3}, {0x7E, 4}, {0x8D, 2}},
         {{0x77, 9}, {0x7D, 9}, {0x7E, 9}, {0x8D, 9}}, {{0x77, 9}, {0x7D, 3}, {0x7E, 4}, {0x8D, 9}}},
        {"opening text present", M::Lmr256, {}, {{0x1BBF, 'A'}, {0x65, 0x00}}, {{0x65, 0x20}}},
        {"opening text blank", M::Lmr256, {}, {{0x65, 0xFF}}, {{0x65, 0xDF}}},
        {"SmarTrunk bytes from the initial image in bank-free mode", M::Pmr256, {{0x336, 0x12}, {0x337, 0x34}},
         {{0x61, 0x1C}, {0x336, 0xAA}, {0x337, 0x55}}, {{0x336, 0x12}, {0x337, 0x34}}},
        {"SmarTrunk bytes stay in bank mode", M::Pmr256, {{0x336, 0x12}, {0x337, 0x34}},
         {{0x61, 0x18}, {0x336, 0xAA}, {0x337, 0x55}}, {{0x336, 0xAA}, {0x337, 0x55}}},
        {"0x64 bits 1, 0 from the initial image (plain)", M::Lmr256, {{0x64, 0x10}}, {{0x64, 0x1B}},
         {{0x64, 0x10}}},
        {"0x64 bits 1, 0 stay (Nurv); bit 3 cleared without channels", M::NurvLmr, {{0x64, 0x14}},
         {{0x64, 0x1F}}, {{0x64, 0x17}}},
        {"LMR: 5-tone transmit code of rows 1-31 from the initial image", M::Lmr256,
         {{0x0340 + 12, 1}, {0x0343 + 12, 4}, {0x0345 + 12, 0x00}},
         {{0x0340, 9}, {0x0340 + 12, 9}, {0x0343 + 12, 9}, {0x0345 + 12, 0xFF}},
         {{0x0340, 9}, {0x0340 + 12, 1}, {0x0343 + 12, 4}, {0x0345 + 12, 0xD0}}},
        {"PMR: 5-tone transmit codes stay", M::Pmr256, {{0x0340 + 12, 1}, {0x0343 + 12, 4}},
         {{0x0340 + 12, 9}, {0x0343 + 12, 9}}, {{0x0340 + 12, 9}, {0x0343 + 12, 9}}},
        {"LMR: 2-tone row 0 block", M::Lmr256, {{0x01B0, 0x11}, {0x01B2, 0x00}, {0x01B3, 0x00}, {0x01B4, 0x00}},
         {{0x01B0, 0xEE}, {0x01B2, 0xFF}, {0x01B3, 0xFF}, {0x01B4, 0xFF}},
         {{0x01B0, 0x11}, {0x01B2, 0x37}, {0x01B3, 0x9B}, {0x01B4, 0x00}}},
        {"LMR: 2-tone rows 4-8 from the initial image", M::Lmr256, {{0x01AC + 9 * 5 + 6, 0x12}},
         {{0x01AC + 9 * 5 + 6, 0x34}}, {{0x01AC + 9 * 5 + 6, 0x12}}},
        {"PMR: 5-tone receive row 1, bit 3 of b6 from the initial image", M::Pmr256, {{0x01AC + 9 + 6, 0x08}},
         {{0x01AC + 9 + 6, 0x00}}, {{0x01AC + 9 + 6, 0x08}}},
        {"PMR: 5-tone receive row 5 keeps its settings", M::Pmr256, {{0x01AC + 9 * 5 + 6, 0x12}},
         {{0x01AC + 9 * 5 + 6, 0x34}}, {{0x01AC + 9 * 5 + 6, 0x34}}},
        {"Nurv: MSK ID group and call list bits", M::NurvPmr,
         {{0x3A28 + 9, 0x12}, {0x3A29 + 9, 0x34}, {0x3A2A + 9, 0}, {0x3A2B + 9, 0}, {0x3A2C + 9, 0},
          {0x3405 + 6 * 31, 0}},
         {{0x3A28 + 9, 0xAA}, {0x3A29 + 9, 0xBB}, {0x3A2A + 9, 0xFF}, {0x3A2B + 9, 0xFF}, {0x3A2C + 9, 0xFF},
          {0x3405 + 6 * 31, 0xFF}},
         {{0x3A28 + 9, 0x12}, {0x3A29 + 9, 0x34}, {0x3A2A + 9, 0x07}, {0x3A2B + 9, 0x07}, {0x3A2C + 9, 0x7F},
          {0x3405 + 6 * 31, 0x3F}}},
        {"plain: MSK bytes stay", M::Pmr256, {{0x3A28 + 9, 0x12}, {0x3405 + 6 * 31, 0}},
         {{0x3A28 + 9, 0xAA}, {0x3405 + 6 * 31, 0xFF}}, {{0x3A28 + 9, 0xAA}, {0x3405 + 6 * 31, 0xFF}}},
    };
    // The image is copied before the initial pokes. Where a case pokes only the initial copy, the
    // image still holds the shipped value, so a matching expected value shows the byte was taken
    // from the initial image.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EepromImage initial = ShippedInitialImage(c.model);
        EepromImage image = initial;
        for (const Poke& p : c.initial) initial.SetByte(p.address, p.value);
        for (const Poke& p : c.image) image.SetByte(p.address, p.value);
        // In the LMR 5-tone case, row 1 byte 5 goes from 0xFF to 0xD0: bits 5, 3, 2, 1 and 0 come
        // from the initial 0x00, and bits 7, 6 and 4 stay.
        PrepareImage(image, initial, c.model);
        // On a 128 model, marks of 0x7F or more take the initial value (0x7F and 0xC8 become 5 and
        // 7), while 0x7E stays.
        for (const Poke& p : c.expected)
            EXPECT_EQ(image.GetByte(p.address), p.value) << "byte 0x" << std::hex << p.address;
    }
}

// The bits of used channel rows that the program does not edit, by family.
TEST_F(RadioModelTest, ChannelRowBitsByFamily) {
    // A masked part of one byte in a channel row; only the bits in mask are written or compared.
    struct Bits {
        int row;
        int byte;
        uint8_t mask;
        uint8_t value;
    };
    struct Case {
        const char* what;
        ModelType model;
        std::vector<int> used;
        std::vector<Bits> initial;
        std::vector<Bits> image;
        std::vector<Bits> expected;
        int nurvDigitalBit;  // image 0x64 bit 3 afterwards
    };
    using M = ModelType;
    // In the first case, byte 12 bit 6 is cleared, byte 14 goes from 0 to 1, and bytes 16 to 18
    // return to the initial 0x11, 0x22 and 0x33, while byte 19 keeps 5. On PMR, bytes 16, 18 and
    // 19 keep the image's values.
    const Case cases[] = {
        {"LMR with a receive code set", M::Lmr256, {5},
         {{5, 9, 0x20, 0x00}, {5, 15, 0xFF, 0x00}, {5, 16, 0xFF, 0x11}, {5, 17, 0xFF, 0x22}, {5, 18, 0xFF, 0x33}},
         {{5, 9, 0x20, 0x20}, {5, 10, 0x01, 0x00}, {5, 11, 0x0C, 0x00}, {5, 12, 0x40, 0x40}, {5, 14, 0xFF, 0},
          {5, 15, 0xFF, 0xFF}, {5, 16, 0xFF, 0x7F}, {5, 17, 0xFF, 0x7F}, {5, 18, 0xFF, 0x7F}, {5, 19, 0xFF, 5}},
         {{5, 9, 0x20, 0x00}, {5, 10, 0x01, 0x01}, {5, 11, 0x0C, 0x0C}, {5, 12, 0x40, 0x00}, {5, 14, 0xFF, 1},
          {5, 15, 0xCF, 0x00}, {5, 16, 0xFF, 0x11}, {5, 17, 0xFF, 0x22}, {5, 18, 0xFF, 0x33}, {5, 19, 0xFF, 5}},
         0},
        {"LMR without a receive code set", M::NurvLmr, {130},
         {},
         {{130, 10, 0x01, 0x01}, {130, 11, 0x0C, 0x0C}, {130, 12, 0x40, 0x40}, {130, 14, 0xFF, 7},
          {130, 19, 0xFF, 0}},
         {{130, 10, 0x01, 0x00}, {130, 11, 0x0C, 0x00}, {130, 12, 0x40, 0x40}, {130, 14, 0xFF, 7}},
         1},
        {"PMR keeps its signalling bytes", M::Pmr256, {200},
         {{200, 16, 0xFF, 0x11}, {200, 18, 0xFF, 0x33}},
         {{200, 12, 0x40, 0x40}, {200, 16, 0xFF, 0x85}, {200, 18, 0xFF, 0x86}, {200, 19, 0xFF, 0x07}},
         {{200, 12, 0x40, 0x00}, {200, 16, 0xFF, 0x85}, {200, 18, 0xFF, 0x86}, {200, 19, 0xFF, 0x07}},
         0},
        {"Nurv PMR digital row", M::NurvPmr, {7, 8},
         {{7, 15, 0xC0, 0x80}, {7, 18, 0xFF, 0x33}, {8, 12, 0x20, 0x00}},
         {{7, 12, 0x40, 0x40}, {7, 15, 0xC0, 0x40}, {7, 18, 0xFF, 0x05}, {7, 19, 0xFF, 0x01},
          {8, 12, 0x60, 0x20}, {8, 18, 0xFF, 0x05}},
         {{7, 12, 0x40, 0x40}, {7, 15, 0xC0, 0x80}, {7, 18, 0xFF, 0x33}, {7, 19, 0xFF, 0x81},
          {8, 12, 0x60, 0x00}, {8, 18, 0xFF, 0x05}},
         1},
        {"Nurv PMR without a digital row", M::NurvPmr, {8},
         {},
         {{8, 12, 0x40, 0x00}, {8, 16, 0x80, 0x80}},
         {{8, 12, 0x40, 0x00}},
         0},
    };
    // Rows 0 to 127 start at 0x0400 + 20r and higher rows at 0x1600 + 20r, so row 128 starts at
    // 0x1600 + 2560 = 0x2000.
    auto row = [](EepromImage& image, int r) { return image.Data() + (r <= 127 ? 0x0400 + 20 * r : 0x1600 + 20 * r); };
    // Writes only the bits in mask and keeps the rest of the byte.
    auto put = [&](EepromImage& image, const Bits& b) {
        uint8_t& byte = row(image, b.row)[b.byte];
        byte = static_cast<uint8_t>((byte & ~b.mask) | (b.value & b.mask));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EepromImage initial = ShippedInitialImage(c.model);
        EepromImage image = initial;
        for (const Bits& b : c.initial) put(initial, b);
        // Channels are written before the image pokes, so storing a whole record does not undo
        // them.
        for (int r : c.used) PutChannel(image, c.model, r, 446006250);
        for (const Bits& b : c.image) put(image, b);
        PrepareImage(image, initial, c.model);
        for (const Bits& b : c.expected)
            EXPECT_EQ(row(image, b.row)[b.byte] & b.mask, b.value) << "row " << b.row << " byte " << b.byte;
        // Bit 3 of 0x64 is compared in every case. The Nurv PMR cases show it set with a digital
        // row and clear without one.
        EXPECT_EQ((image.GetByte(0x64) >> 3) & 1, c.nurvDigitalBit);
    }
}

// Going from 128 to 256 channels asks nothing and clears the file name. It keeps the lower
// channels and marks, takes 0x2000 up to 0x32A0 (0x2000 + 0x12A0) from the 256-channel initial
// file, and makes that file the document's initial image.
TEST_F(RadioModelTest, ChangeTo256KeepsLowerChannelsAndTakesUpperOnes) {
    ModelDocument doc = Document(ModelType::Lmr128);
    PutChannel(doc.working, ModelType::Lmr128, 3, 145500000, false, "LOW");
    doc.working.SetByte(0x49, 3);
    doc.working.SetByte(0x48, 9);
    doc.working.SetByte(0x64, doc.working.GetByte(0x64) & ~0x10);  // third mark off
    doc.working.SetByte(0x336, 0x81);
    doc.working.SetByte(0x337, 0xFF);  // stray SmarTrunk flags of banks 8-15
    EXPECT_EQ(ChangeModel(doc, ModelType::Lmr256, true), ModelChange::Changed);
    EXPECT_TRUE(app.prompt.Asked().empty());
    EXPECT_EQ(doc.model, ModelType::Lmr256);
    EXPECT_EQ(ModelOfImage(doc.working), ModelType::Lmr256);
    EXPECT_TRUE(doc.fileName.empty());
    ChannelRecord rec(&doc.working);
    rec.LoadRecord(kind::ChannelLmr, 3);
    EXPECT_EQ(rec.TrimmedName(), "LOW");
    EXPECT_EQ(doc.working.GetByte(0x49), 3);
    const EepromImage model1 = ShippedInitialImage(ModelType::Lmr256);
    EXPECT_EQ(std::memcmp(doc.working.Data() + 0x2000, model1.Data() + 0x2000, 0x12A0), 0);
    EXPECT_EQ(std::memcmp(doc.working.Data() + 0x33F8, "VEXO Inc", 8), 0);
    // 0x336 keeps its 0x81, but the stray 0x337 is cleared to 0.
    EXPECT_EQ(doc.working.GetByte(0x336), 0x81);
    EXPECT_EQ(doc.working.GetByte(0x337), 0);
    EXPECT_EQ(doc.working.GetByte(0x48), 9);
    EXPECT_EQ(doc.working.GetByte(0x64) & 0x10, 0) << "the copied rows must not switch the third mark on";
    EXPECT_TRUE(doc.initial.Equals(model1)) << "initial image of the new model";
}

// Adopting a 256-channel image on a 128-channel model changes the model
// without copying anything: the image's own upper channels stay.
TEST_F(RadioModelTest, AdoptingA256ImageOnA128ModelKeepsItsUpperChannels) {
    ModelDocument doc = Document(ModelType::Pmr128);
    EepromImage received = ShippedInitialImage(ModelType::Pmr256);
    PutChannel(received, ModelType::Pmr256, 200, 446006250, false, "UPPER");
    AdoptImage(doc, received);
    EXPECT_TRUE(app.prompt.Asked().empty());
    EXPECT_EQ(doc.model, ModelType::Pmr256);
    EXPECT_EQ(doc.fileName, "radio.dat") << "the caller decides about the document name";
    ChannelRecord rec(&doc.working);
    rec.LoadRecord(kind::ChannelPmr, 200);
    EXPECT_TRUE(rec.used);
    EXPECT_EQ(rec.TrimmedName(), "UPPER");
    // The start channel is recomputed from the adopted image, whose only used channel is row 200.
    EXPECT_EQ(doc.working.GetByte(0xA0), 200);

    // And back: a 128-channel image on a 256-channel model, marks clamped.
    EepromImage small = ShippedInitialImage(ModelType::Pmr128);
    // 0x90 is 144, above 127. It is clamped to 127, and as a mark of 0x7F or more on a 128 model
    // it then takes the initial image's value.
    small.SetByte(0x49, 0x90);
    AdoptImage(doc, small);
    EXPECT_TRUE(app.prompt.Asked().empty());
    EXPECT_EQ(doc.model, ModelType::Pmr128);
    EXPECT_EQ(doc.working.GetByte(0x49), doc.initial.GetByte(0x49)) << "clamped to 127, then replaced";
}

// Shrinking to 128 channels asks with a warning icon. With no answer queued, the change counts as
// cancelled and the document stays as it was.
TEST_F(RadioModelTest, ChangeTo128AsksAndClampsMarks) {
    ModelDocument doc = Document(ModelType::Pmr256);
    doc.working.SetByte(0x48, 200);
    doc.working.SetByte(0x49, 128);
    doc.working.SetByte(0x4A, 127);
    const EepromImage before = doc.working;

    EXPECT_EQ(ChangeModel(doc, ModelType::Pmr128, true), ModelChange::Cancelled);
    ASSERT_EQ(app.prompt.Asked().size(), 1u);
    EXPECT_EQ(app.prompt.Asked()[0].text, AppText().GetMessage("GI_AppMess_ChangeModel_2"));
    EXPECT_EQ(app.prompt.Asked()[0].icon, PromptIcon::Warning);
    EXPECT_EQ(doc.model, ModelType::Pmr256);
    EXPECT_TRUE(doc.working.Equals(before));
    EXPECT_EQ(doc.fileName, "radio.dat");

    // Once the change is confirmed, marks 200 and 128 are clamped to 127, and 127 stays.
    app.prompt.Queue(PromptAnswer::Ok);
    EXPECT_EQ(ChangeModel(doc, ModelType::Pmr128, true), ModelChange::Changed);
    EXPECT_EQ(doc.model, ModelType::Pmr128);
    EXPECT_EQ(doc.working.GetByte(0x48), 127);
    EXPECT_EQ(doc.working.GetByte(0x49), 127);
    EXPECT_EQ(doc.working.GetByte(0x4A), 127);
    EXPECT_EQ(ModelOfImage(doc.working), ModelType::Pmr128);
}

// A change between the LMR and PMR families asks a different question. When confirmed, it replaces
// the working image with the new model's shipped file, unmodified and unnamed; asking for the same
// model again returns Unchanged.
TEST_F(RadioModelTest, FamilyChangeReplacesTheImage) {
    ModelDocument doc = Document(ModelType::Lmr128);
    PutChannel(doc.working, ModelType::Lmr128, 0, 145500000);
    const EepromImage before = doc.working;
    EXPECT_EQ(ChangeModel(doc, ModelType::Pmr128, true), ModelChange::Cancelled);
    EXPECT_TRUE(doc.working.Equals(before));
    EXPECT_EQ(doc.model, ModelType::Lmr128);

    app.prompt.Queue(PromptAnswer::Ok);
    EXPECT_EQ(ChangeModel(doc, ModelType::Pmr128, true), ModelChange::Changed);
    EXPECT_EQ(app.prompt.Asked().back().text, AppText().GetMessage("GI_AppMess_ChangeModel"));
    EXPECT_TRUE(doc.working.Equals(ShippedInitialImage(ModelType::Pmr128)));
    EXPECT_FALSE(doc.modified);
    EXPECT_TRUE(doc.fileName.empty());
    EXPECT_EQ(ChangeModel(doc, ModelType::Pmr128, true), ModelChange::Unchanged);
}

TEST_F(RadioModelTest, AdoptingAnImageFollowsItsModelWithoutQuestions) {
    ModelDocument doc = Document(ModelType::Lmr128);
    EepromImage received = ShippedInitialImage(ModelType::NurvPmr);
    PutChannel(received, ModelType::NurvPmr, 250, 446006250, false, "FAR");
    AdoptImage(doc, received);
    EXPECT_TRUE(app.prompt.Asked().empty());
    EXPECT_EQ(doc.model, ModelType::NurvPmr);
    ChannelRecord rec(&doc.working);
    rec.LoadRecord(kind::ChannelNurvPmr, 250);
    EXPECT_EQ(rec.TrimmedName(), "FAR");
    EXPECT_TRUE(HasUsedChannel(doc.working, doc.model));
}

// The model bits are rewritten even when the model stays: a Nurv image
// without the 256-channel bit would otherwise be saved with the 16 KiB map
// and a bit that tells the file reader to expect 8 KiB.
TEST_F(RadioModelTest, AdoptingOnTheSameModelStillSetsItsBits) {
    ModelDocument doc = Document(ModelType::NurvLmr);
    EepromImage received = ShippedInitialImage(ModelType::NurvLmr);
    // Clears bit 4 of 0x61, yet ModelOfImage still reads the image as NurvLmr. Adopting then sets
    // bits 4 and 3 of 0x61 to 0x10 and sets bit 2 of 0x64.
    received.SetByte(0x61, received.GetByte(0x61) & ~0x10);
    ASSERT_EQ(ModelOfImage(received), ModelType::NurvLmr);
    AdoptImage(doc, received);
    EXPECT_EQ(doc.model, ModelType::NurvLmr);
    EXPECT_EQ(doc.working.GetByte(0x61) & 0x18, 0x10);
    EXPECT_EQ(doc.working.GetByte(0x64) & 0x04, 0x04);
    EXPECT_TRUE(CheckImage(doc.working, true));

    // Choosing the current model from the menu asks nothing and keeps the image.
    const EepromImage before = doc.working;
    EXPECT_EQ(ChangeModel(doc, ModelType::NurvLmr, true), ModelChange::Unchanged);
    EXPECT_TRUE(app.prompt.Asked().empty());
    EXPECT_TRUE(doc.working.Equals(before));
}

TEST_F(RadioModelTest, UnreadableInitialFileStops) {
    ModelDocument doc;
    doc.dataFolder = "/nonexistent-folder";
    // EXPECT_EXIT runs the load in a child process and requires exit code 3 with stderr matching
    // the open error.
    EXPECT_EXIT(LoadInitialImage(doc, ModelType::Lmr256), testing::ExitedWithCode(3), "Cannot open '/nonexistent");
}

// The fatal message follows the reader's own message for a broken file, and
// stands alone for a file that reads but fails the image check.
TEST_F(RadioModelTest, InitialFileFailingTheImageCheckStops) {
    struct Case {
        const char* what;
        int address;
        uint8_t value;
        // Counts the prompts shown before the fatal stop: one for the reader's own message on a
        // broken line, and none when only the image check fails.
        size_t messagesBefore;
    };
    const Case cases[] = {
        {"map revision 3", 0x0002, 3, 0},
        {"wrong model code", 0x0001, 0x41, 0},
        {"broken data line", -1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string name = AppText().GetLine("GI_App_InitialFile", 1);
        std::string text = ReadFileBytes(BuiltDataPath(name));
        if (c.address < 0) {
            // Replaces the address of the line at 0x0100 with one that holds X, which is not a hex
            // digit.
            text.replace(text.find("\r\n0100"), 6, "\r\n01X0");
        } else {
            EepromImage image = ShippedInitialImage(ModelType::Lmr256);
            image.SetByte(c.address, c.value);
            // Saves a changed image, so the file itself is well formed and only the image check
            // fails.
            ASSERT_EQ(SaveCloneDataFile(dir.File(name), image, ModelType::Lmr256, false), FileError::None);
            text = ReadFileBytes(dir.File(name));
        }
        WriteFileBytes(dir.File(name), text);
        ModelDocument doc;
        doc.dataFolder = dir.Path();
        // The handler writes the number of prompts asked to stderr just before the stop, so the
        // death test's pattern can check that this count comes before the open error.
        SetFatalHandler([this](const std::string&) {
            std::fprintf(stderr, "messages before: %zu\n", app.prompt.Asked().size());
        });
        EXPECT_EXIT(LoadInitialImage(doc, ModelType::Lmr256), testing::ExitedWithCode(3),
                    "messages before: " + std::to_string(c.messagesBefore) + "\n.*Cannot open '");
        // Resets the handler so the next case, and later tests, start without it.
        SetFatalHandler(nullptr);
    }
}

// Worked by hand from the decode-bound formulas (28000 / 14000 ranges,
// halves rounded up on reading) and the re-centring search.
//  Tone 1 1000/1100: c = 10500, high = round(1060.5) = 1060 (half to even),
//  low = round(1039.5) = 1040; every candidate of the search reads back with
//  an odd sum, so the best distance is 0.5, first met at o = 0, s = 0 by
//  (1040, 1060), which reads 1039/1060. Second pass: c = 10495, f = 1049.5,
//  (1039, 1060) reads back exactly. Bytes: n = 18, m = 26 and n = 19, m = 9.
//  Tone 2 unset (0/0): c is raised to 2500, f = 250, high = round(252.5) = 252,
//  low = round(247.5) = 248 in the 14000 range: n = 9, m = 3 and n = 9, m = 11.
// Rounding 252.5 or 1060.5 up instead would give 253 and 1062.
TEST_F(RadioModelTest, TwoToneWindowsAreRecentred) {
    const EepromImage initial = ShippedInitialImage(ModelType::Lmr256);
    EepromImage image = initial;
    ChannelRecord rec(&image);
    rec.LoadRecord(kind::TwoToneCode, 2);
    rec.decodeLow[0] = 1000;  // centre 1050, lopsided
    rec.decodeHigh[0] = 1100;
    rec.decodeLow[1] = 0;
    rec.decodeHigh[1] = 0;
    rec.StoreRecord(0, 2);
    PrepareImage(image, initial, ModelType::Lmr256);

    // Reloading reads back the stored bytes, so these are the values left by the re-centring
    // traced above.
    rec.LoadRecord(kind::TwoToneCode, 2);
    EXPECT_EQ(rec.decodeLow[0], 1039);
    EXPECT_EQ(rec.decodeHigh[0], 1060);
    EXPECT_EQ(rec.decodeLow[1], 248);
    EXPECT_EQ(rec.decodeHigh[1], 252);
    const uint8_t expected[8] = {0x12, 0x1A, 0x13, 0x09, 0x89, 0x03, 0x89, 0x0B};
    // Row 2 of the eight-byte codes starts at 0x0146 + 16 = 0x0156.
    EXPECT_EQ(std::memcmp(image.Data() + 0x0146 + 8 * 2, expected, 8), 0);

    // PMR models have no 2-tone codes: the same bytes are left alone.
    EepromImage pmr = ShippedInitialImage(ModelType::Pmr256);
    const EepromImage pmrInitial = pmr;
    // The same lopsided window bytes, written on a PMR model, must pass through preparation
    // unchanged.
    const uint8_t lopsided[8] = {0x12, 0x00, 0x13, 0x00, 0x05, 0x00, 0x06, 0x00};
    pmr.WriteBlock(0x0146 + 8 * 2, lopsided, 8);
    PrepareImage(pmr, pmrInitial, ModelType::Pmr256);
    EXPECT_EQ(std::memcmp(pmr.Data() + 0x0146 + 8 * 2, lopsided, 8), 0);
}
