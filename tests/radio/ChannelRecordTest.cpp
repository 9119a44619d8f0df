// Record loader: channel storage, tones, frequencies, the per-kind storage
// of the code lists, and stores that keep to their own bytes.
#include "radio/ChannelRecord.h"

#include "radio/EepromImage.h"
#include "support/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {
struct Block {
    int address;
    int length;
};

// The bytes a row of a kind may touch, written down from the memory map.
std::vector<Block> OwnedBytes(int k, int i) {
    if (IsChannelKind(k)) {
        std::vector<Block> b = {{i <= 127 ? 0x0400 + 20 * i : 0x2000 + 20 * (i - 128), 20},
                                {i <= 127 ? 0x0E00 + 16 * i : 0x2A00 + 16 * (i - 128), 16},
                                {0x48, 3},
                                {0x64, 1},
                                {0x336, 2}};
        for (int n = 0; n < 10; ++n)
            b.push_back({i <= 127 ? 0x0280 + 18 * n + i / 8 : 0x3200 + 16 * n + (i - 128) / 8, 1});
        return b;
    }
    switch (k) {
    case 5: return {{0x00E0 + 5 * i, 5}};
    case 6: return {{0x0220 + 9 * i, 9}, {0x1920 + 32 * i, 32}};
    case 7: return {{0x0290 + 18 * i, 1}, {0x1A60 + 32 * i, 32}};
    case 8: return {{0x0200 + 3 * i, 3}};
    case 9: return {{0x0146 + 8 * i, i == 0 ? 0 : 8}, {0x01AC + 9 * i, 9}, {0x1800 + 32 * i, 32}};
    case 10: return {{0x01AC + 9 * i, 9}, {0x1800 + 32 * i, 32}};
    case 11: return {{0x0340 + 6 * i, 6}, {0x1600 + 16 * i, 16}};
    case 12: return {{0x0130 + 2 * i, 2}, {0x014E + 4 * i, 4}};
    case 13: return {{0x0130 + 2 * i, 2}};
    case 14: return {{0x3A24 + 9 * i, 2}, {0x3A2A + 9 * i, 2}, {0x3A6C + 16 * i, 16}};
    case 15: return {{0x3400 + 6 * i, 6}, {0x34C0 + 16 * i, 16}};
    case 16: return {{0x3AEC + i, 1}, {0x36C0 + 16 * i, 16}, {0x3840 + 16 * i, 16}};
    case 17: return {{0x39C0 + 16 * i, 16}};
    }
    return {};
}

// Model bits of a 256-channel model, so that banks 8-15 are valid.
EepromImage Random256(uint32_t seed) {
    EepromImage image = RandomImage(seed);
    SetModelBits(image, ModelType::Pmr256);
    return image;
}

EepromImage Blank() {
    EepromImage image;
    image.Resize(map::kMapSize);
    SetModelBits(image, ModelType::Lmr256);
    return image;
}
}  // namespace

// Load -> store on random bytes touches only the row's own bytes; the result
// decodes to the same fields and storing once more changes nothing.
TEST(RecordRoundTrip, EveryKindOnRandomImages) {
    for (int k = 1; k < kind::Count; ++k) {
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            const EepromImage original = Random256(seed * 100 + static_cast<uint32_t>(k));
            const int first = k == kind::TwoToneCode || k == kind::FiveToneRx ? 0 : FirstRow(k);
            for (int row = first; row <= LastRow(k, ModelType::Pmr256); ++row) {
                SCOPED_TRACE(testing::Message() << "kind " << k << " row " << row << " seed " << seed);
                EepromImage image = original;
                ChannelRecord rec(&image);
                rec.LoadRecord(k, row);
                rec.StoreRecord(0, row);

                std::set<int> owned;
                for (const Block& b : OwnedBytes(k, row))
                    for (int a = b.address; a < b.address + b.length; ++a) owned.insert(a);
                for (int a = 0; a < image.Size(); ++a)
                    if (image.GetByte(a) != original.GetByte(a) && !owned.count(a))
                        ADD_FAILURE() << "byte 0x" << std::hex << a << " outside the record changed";

                ChannelRecord again(&image);
                again.LoadRecord(k, row);
                std::string what;
                if (k == kind::TwoToneCode || k == kind::UserTone) {
                    // Decode bounds are quantised: a random byte pair comes back as
                    // the nearest value the store can express. 2-tone windows are
                    // compared only where they are plausible windows (random bytes
                    // also give windows with the high bound below the low one).
                    auto plausible = [&](int t) {
                        return rec.decodeLow[t] >= 626 && rec.decodeLow[t] <= rec.decodeHigh[t] &&
                               rec.decodeHigh[t] <= 3300;
                    };
                    for (int t = 0; t < 2; ++t) {
                        const bool check = k == kind::UserTone ? t == 0 : plausible(0) && plausible(t);
                        if (check) {
                            EXPECT_NEAR(again.decodeLow[t], rec.decodeLow[t], 1 + rec.decodeLow[t] / 50) << t;
                            EXPECT_NEAR(again.decodeHigh[t], rec.decodeHigh[t], 1 + rec.decodeHigh[t] / 50) << t;
                        }
                        again.decodeLow[t] = rec.decodeLow[t];
                        again.decodeHigh[t] = rec.decodeHigh[t];
                        again.rangeFlag[t] = rec.rangeFlag[t];
                    }
                }
                EXPECT_TRUE(SameFields(rec, again, &what)) << "field " << what;
                EXPECT_FALSE(again.StoreRecord(0, row)) << "second store changed the image";
            }
        }
    }
}

TEST(ChannelStorage, ErasedRowsAndUnusedStores) {
    EepromImage image = Blank();
    std::memset(image.Data() + 0x0400 + 20 * 7, 0xFF, 6);
    ChannelRecord rec(&image);
    rec.LoadRecord(kind::ChannelLmr, 7);
    EXPECT_FALSE(rec.used);
    EXPECT_EQ(rec.rxFrequency, 0);

    struct Case {
        uint8_t flags;
        uint8_t byte0;
        uint8_t byte3;
    };
    // An unused row keeps FF in byte 0 (that is the unused mark); the
    // transmit-inhibit bit is kept in byte 3.
    for (const Case& c : {Case{0x00, 0xFF, 0x7F}, Case{0x01, 0xFF, 0x7F}, Case{0x02, 0xFF, 0xFF},
                          Case{0x03, 0xFF, 0xFF}}) {
        EepromImage img = Blank();
        ChannelRecord r(&img);
        r.LoadRecord(kind::ChannelPmr, 3);
        r.used = false;
        r.flags = c.flags;
        r.StoreRecord(0, 3);
        const uint8_t* b = img.Data() + 0x0400 + 60;
        EXPECT_EQ(b[0], c.byte0) << int(c.flags);
        EXPECT_EQ(b[1], 0xFF);
        EXPECT_EQ(b[2], 0xFF);
        EXPECT_EQ(b[3], c.byte3) << int(c.flags);
        EXPECT_EQ(b[4], 0xFF);
        EXPECT_EQ(b[5], 0xFF);
        r.LoadRecord(kind::ChannelPmr, 3);
        EXPECT_FALSE(r.used);
    }
}

TEST(ChannelStorage, RowsAboveAndBelow128) {
    struct Case {
        int row;
        int record;
        int name;
        int scanByte;  // of scan list 3
        int scanBit;
    };
    for (const Case& c : {Case{200, 0x2000 + 20 * 72, 0x2A00 + 16 * 72, 0x3200 + 16 * 3 + 9, 7},
                          Case{5, 0x0400 + 100, 0x0E00 + 80, 0x0280 + 18 * 3 + 0, 2},
                          Case{127, 0x0400 + 20 * 127, 0x0E00 + 16 * 127, 0x0280 + 18 * 3 + 15, 0},
                          Case{128, 0x2000, 0x2A00, 0x3200 + 16 * 3, 7}}) {
        SCOPED_TRACE(c.row);
        EepromImage image = Blank();
        ChannelRecord rec(&image);
        rec.LoadRecord(kind::ChannelLmr, c.row);
        MakeChannel(rec, 145500000, "REPEATER");
        rec.scanLists = 1u << (9 - 3);
        EXPECT_TRUE(rec.StoreRecord(0, c.row));
        const uint8_t* d = image.Data();
        EXPECT_EQ(d[c.record], 0x14);
        EXPECT_EQ(d[c.record + 1], 0x55);
        EXPECT_EQ(d[c.record + 2], 0x00);
        EXPECT_EQ(std::memcmp(d + c.name, "REPEATER        ", 16), 0);
        EXPECT_EQ(d[c.scanByte], 1 << c.scanBit);
        ChannelRecord back(&image);
        back.LoadRecord(kind::ChannelLmr, c.row);
        EXPECT_TRUE(back.used);
        EXPECT_EQ(back.rxFrequency, 145500000);
        EXPECT_EQ(back.TrimmedName(), "REPEATER");
        EXPECT_EQ(back.scanLists, 1u << 6);
    }
}

TEST(ChannelStorage, AttributeBitsAndImageMarks) {
    struct Case {
        uint8_t attribute;
        int address;
        uint8_t mask;
        uint8_t expected;  // masked byte after storing row 37
    };
    for (const Case& c : {Case{0x01, 0x49, 0xFF, 37}, Case{0x02, 0x4A, 0xFF, 37}, Case{0x04, 0x48, 0xFF, 37},
                          Case{0x00, 0x64, 0x10, 0x10}, Case{0x08, 0x64, 0x10, 0x00},
                          Case{0x10, 0x336, 0x20, 0x20},  // bank 2: bit 7 - 2
                          Case{0x00, 0x336, 0x20, 0x00}}) {
        SCOPED_TRACE(int(c.attribute));
        EepromImage image = Blank();
        image.SetByte(0x336, 0xFF & ~0x20);
        image.SetByte(0x64, 0x04);
        ChannelRecord rec(&image);
        rec.LoadRecord(kind::ChannelNurvLmr, 37);
        rec.attribute = c.attribute;
        rec.StoreRecord(0, 37);
        EXPECT_EQ(image.GetByte(c.address) & c.mask, c.expected);
        ChannelRecord back(&image);
        back.LoadRecord(kind::ChannelNurvLmr, 37);
        EXPECT_EQ(back.attribute & c.attribute, c.attribute);
    }
    // The third mark names the row only while 0x64 bit 4 is set.
    EepromImage image = Blank();
    image.SetByte(0x48, 9);
    ChannelRecord rec(&image);
    rec.LoadRecord(kind::ChannelLmr, 9);
    EXPECT_EQ(rec.attribute & 0x0C, 0x08);
    image.SetByte(0x64, 0x10);
    rec.LoadRecord(kind::ChannelLmr, 9);
    EXPECT_EQ(rec.attribute & 0x0C, 0x04);
}

TEST(ChannelStorage, FrequenciesOnTheRaster) {
    struct Case {
        int stored;  // Hz written
        int loaded;  // Hz read back
    };
    for (const Case& c : {Case{446006250, 446006250}, Case{145500000, 145500000}, Case{150012500, 150012500},
                          Case{162118750, 162118750}, Case{136007500, 136007000}, Case{0, 0},
                          Case{799995000, 799995000}, Case{850000000, 799995000}}) {
        SCOPED_TRACE(c.stored);
        EepromImage image = Blank();
        ChannelRecord rec(&image);
        rec.LoadRecord(kind::ChannelPmr, 0);
        MakeChannel(rec, c.stored, "");
        rec.flags = 0;
        rec.StoreRecord(0, 0);
        rec.LoadRecord(kind::ChannelPmr, 0);
        EXPECT_EQ(rec.rxFrequency, c.loaded);
        EXPECT_EQ(rec.flags & 1, 0) << "frequency spilled into the inhibit bit";
    }
    const uint8_t digits[3] = {0x44, 0x60, 0x06};
    EXPECT_EQ(LoadFrequency(digits), 446006250);
    const uint8_t flagged[3] = {0xC4, 0x60, 0x06};  // bit 7 is the inhibit flag
    EXPECT_EQ(LoadFrequency(flagged), 446006250);
}

TEST(ChannelStorage, TonesPackIntoThreeBytes) {
    ToneSetting ctcss{true, false, false, 12, 0};
    ToneSetting dtcs{true, true, true, 0, 0x13};      // 023 inverted
    ToneSetting high{true, true, false, 0, 0x1FF};    // 777 normal
    ToneSetting off{};
    struct Case {
        ToneSetting rx, tx;
    };
    for (const Case& c : {Case{ctcss, off}, Case{dtcs, ctcss}, Case{off, high}, Case{high, dtcs}}) {
        uint8_t p[3];
        EncodeTonePair(c.rx, c.tx, p);
        ToneSetting rx, tx;
        DecodeTonePair(p, rx, tx);
        EXPECT_EQ(rx.on, c.rx.on);
        EXPECT_EQ(rx.dtcs, c.rx.dtcs);
        EXPECT_EQ(tx.on, c.tx.on);
        EXPECT_EQ(tx.dtcs, c.tx.dtcs);
        if (c.rx.dtcs) EXPECT_EQ(rx.dtcsCode, c.rx.dtcsCode);
        if (c.rx.dtcs) EXPECT_EQ(rx.inverted, c.rx.inverted);
        if (!c.rx.dtcs && c.rx.on) EXPECT_EQ(rx.ctcssIndex, c.rx.ctcssIndex);
        if (c.tx.dtcs) EXPECT_EQ(tx.dtcsCode, c.tx.dtcsCode);
        if (!c.tx.dtcs && c.tx.on) EXPECT_EQ(tx.ctcssIndex, c.tx.ctcssIndex);
    }
    // Receive DTCS 023 inverted, transmit off: t0 = 0x60, t1 = 0x13; s0 = 0x80, s1 = 0.
    uint8_t p[3];
    EncodeTonePair(dtcs, off, p);
    EXPECT_EQ(p[0], 0x61);
    EXPECT_EQ(p[1], 0x38);
    EXPECT_EQ(p[2], 0x00);
}

TEST(RecordKinds, RowTableByModel) {
    struct Case {
        int kind;
        ModelType model;
        int first, last;
        bool clearable;
    };
    for (const Case& c : {Case{1, ModelType::Lmr128, 0, 127, true}, Case{1, ModelType::Lmr256, 0, 255, true},
                          Case{2, ModelType::Pmr128, 0, 127, true}, Case{2, ModelType::Pmr256, 0, 255, true},
                          Case{3, ModelType::NurvLmr, 0, 255, true}, Case{5, ModelType::Lmr128, 0, 15, true},
                          Case{6, ModelType::Lmr128, 0, 9, false}, Case{8, ModelType::Pmr256, 0, 8, true},
                          Case{9, ModelType::Lmr256, 1, 3, false}, Case{10, ModelType::Pmr256, 1, 8, false},
                          Case{11, ModelType::Pmr256, 0, 31, false}, Case{16, ModelType::NurvPmr, 0, 22, false},
                          Case{17, ModelType::NurvPmr, 0, 3, false}}) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(FirstRow(c.kind), c.first);
        EXPECT_EQ(LastRow(c.kind, c.model), c.last);
        EXPECT_EQ(IsClearable(c.kind), c.clearable);
    }
}

TEST(RecordKinds, BankBitsFollowTheImageModel) {
    EepromImage image = Blank();
    SetModelBits(image, ModelType::Lmr128);
    ChannelRecord rec(&image);
    EXPECT_TRUE(rec.BankValid(7));
    EXPECT_FALSE(rec.BankValid(8));
    rec.SetBankBit(8, true);  // not a bank of this model: nothing written
    EXPECT_EQ(image.GetByte(0x337), 0);
    rec.SetBankBit(1, true);
    EXPECT_EQ(image.GetByte(0x336), 0x40);
    EXPECT_TRUE(rec.BankBit(1));
    SetModelBits(image, ModelType::Pmr256);
    rec.SetBankBit(15, true);
    EXPECT_EQ(image.GetByte(0x337), 0x01);
    EXPECT_FALSE(rec.BankValid(16));
    EXPECT_FALSE(rec.BankBit(-1));
}

TEST(RecordKinds, UserToneFormulas) {
    EepromImage image = Blank();
    ChannelRecord rec(&image);
    rec.LoadRecord(kind::UserTone, 4);
    // 1000 Hz: period 4032 = 3 * 1024 + 240 * 4.
    rec.encodeFrequency = 1000;
    rec.decodeLow[0] = 980;
    rec.decodeHigh[0] = 1021;
    rec.StoreRecord(0, 4);
    EXPECT_EQ(image.GetByte(0x0130 + 8), 3);
    EXPECT_EQ(image.GetByte(0x0131 + 8), 240);
    rec.LoadRecord(kind::UserTone, 4);
    EXPECT_EQ(rec.encodeFrequency, 1000);
    EXPECT_NEAR(rec.decodeLow[0], 980, 10);
    EXPECT_NEAR(rec.decodeHigh[0], 1021, 10);
    // Both period bytes 0 read as e = 2.
    image.SetByte(0x0130, 0);
    image.SetByte(0x0131, 0);
    rec.LoadRecord(kind::UserTone, 0);
    EXPECT_EQ(rec.encodeFrequency, 1969);  // 4032000 / 2048 = 1968.75
    rec.LoadRecord(kind::TwoToneTx, 0);
    EXPECT_DOUBLE_EQ(rec.toneFrequency, 1968.75);
    // A period fraction that rounds up to 256 carries into e.
    rec.LoadRecord(kind::TwoToneTx, 1);
    rec.toneFrequency = 4032000.0 / 2047.0;  // 1 * 1024 + 1023
    rec.StoreRecord(0, 1);
    EXPECT_EQ(image.GetByte(0x0132), 2);
    EXPECT_EQ(image.GetByte(0x0133), 0);
}

TEST(RecordKinds, TwoToneDecodeRanges) {
    EepromImage image = Blank();
    ChannelRecord rec(&image);
    struct Case {
        int low1, high1, low2, high2;
        bool range1, range2;  // 14000 Hz range chosen
    };
    for (const Case& c : {Case{990, 1010, 1485, 1515, false, false}, Case{500, 510, 700, 710, true, true},
                          Case{500, 510, 1600, 1700, true, false}, Case{700, 710, 400, 410, false, true}}) {
        SCOPED_TRACE(c.low1);
        rec.LoadRecord(kind::TwoToneCode, 2);
        rec.decodeLow[0] = c.low1;
        rec.decodeHigh[0] = c.high1;
        rec.decodeLow[1] = c.low2;
        rec.decodeHigh[1] = c.high2;
        rec.StoreRecord(0, 2);
        const uint8_t* p = image.Data() + 0x0146 + 16;
        EXPECT_EQ((p[0] & 0x80) != 0, c.range1);
        EXPECT_EQ((p[2] & 0x80) != 0, c.range1);
        EXPECT_EQ((p[4] & 0x80) != 0, c.range2);
        EXPECT_EQ((p[6] & 0x80) != 0, c.range2);
        rec.LoadRecord(kind::TwoToneCode, 2);
        EXPECT_NEAR(rec.decodeLow[0], c.low1, 8);
        EXPECT_NEAR(rec.decodeHigh[0], c.high1, 8);
        EXPECT_NEAR(rec.decodeLow[1], c.low2, 8);
        EXPECT_NEAR(rec.decodeHigh[1], c.high2, 8);
    }
    // Group call with FF in the three code bytes after it.
    rec.LoadRecord(kind::TwoToneCode, 1);
    rec.groupCall = 5;
    rec.StoreRecord(0, 1);
    EXPECT_EQ(image.GetByte(0x01AC + 9), 5);
    EXPECT_EQ(image.GetByte(0x01AC + 10), 0xFF);
}

TEST(RecordKinds, NameFlagsFollowTheName) {
    struct Case {
        int kind;
        int address;  // byte holding the flag for row 1
        uint8_t bit;
        bool setWhenNamed;
    };
    for (const Case& c : {Case{1, 0x0400 + 20 + 10, 0x04, false}, Case{9, 0x01AC + 9 + 7, 0x04, true},
                          Case{10, 0x01AC + 9 + 7, 0x04, true}, Case{11, 0x0340 + 6 + 5, 0x20, true},
                          Case{15, 0x3400 + 6 + 5, 0x20, true}}) {
        SCOPED_TRACE(c.kind);
        EepromImage image = Blank();
        ChannelRecord rec(&image);
        rec.LoadRecord(c.kind, 1);
        rec.SetName("NAMED");
        rec.StoreRecord(0, 1);
        EXPECT_EQ((image.GetByte(c.address) & c.bit) != 0, c.setWhenNamed);
        rec.SetName("");
        rec.StoreRecord(0, 1);
        EXPECT_EQ((image.GetByte(c.address) & c.bit) != 0, !c.setWhenNamed);
    }
}

TEST(RecordKinds, CallListAddressesAreBcd) {
    EepromImage image = Blank();
    ChannelRecord rec(&image);
    rec.LoadRecord(kind::MskCallList, 2);
    rec.address = 4095;
    rec.StoreRecord(0, 2);
    EXPECT_EQ(image.GetByte(0x3400 + 12), 0x40);
    EXPECT_EQ(image.GetByte(0x3400 + 13), 0x95);
    EXPECT_EQ(image.GetByte(0x3400 + 14), 0xFF);
    EXPECT_EQ(image.GetByte(0x3400 + 15), 0xFF);
    image.SetByte(0x3400 + 13, 0x9A);  // not a decimal digit
    rec.LoadRecord(kind::MskCallList, 2);
    EXPECT_EQ(rec.address, 0xFFFF);
}

TEST(RecordLoaderDeathTest, RowsOutsideTheListStop) {
    EepromImage image = Blank();
    ChannelRecord rec(&image);
    EXPECT_EXIT(rec.LoadRecord(kind::Dtmf, 10), testing::ExitedWithCode(3), "Illegal record row");
    EXPECT_EXIT(rec.LoadRecord(kind::ChannelLmr, 256), testing::ExitedWithCode(3), "Illegal record row");
    EXPECT_EXIT(rec.StoreRecord(18, 0), testing::ExitedWithCode(3), "Illegal record kind");
}

TEST(ChannelStorage, NurvLongToneSummaryBit) {
    EepromImage image = Blank();
    ChannelRecord rec(&image);
    rec.LoadRecord(kind::ChannelNurvLmr, 40);
    MakeChannel(rec, 145500000, "");
    rec.optionC = 0x01;
    rec.StoreRecord(0, 40);
    EXPECT_EQ(image.GetByte(0x64) & 0x08, 0x08);
    EXPECT_EQ(image.GetByte(0x0400 + 20 * 40 + 12) & 0x40, 0x40);
    // Kinds 1 and 2 neither write the long-tone bits nor the summary.
    rec.LoadRecord(kind::ChannelLmr, 40);
    rec.optionC = 0;
    rec.StoreRecord(0, 40);
    EXPECT_EQ(image.GetByte(0x0400 + 20 * 40 + 12) & 0x40, 0x40);
    // The summary counts used rows only.
    rec.LoadRecord(kind::ChannelNurvLmr, 40);
    rec.used = false;
    rec.StoreRecord(0, 40);
    EXPECT_EQ(image.GetByte(0x64) & 0x08, 0);
}
