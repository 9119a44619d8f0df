// Record loader: channel storage, tones, frequencies, the per-kind storage
// of the code lists, and stores that keep to their own bytes.
#include "radio/ChannelRecord.h"

#include "radio/EepromImage.h"
#include "support/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {
// A byte range from address up to address + length - 1; length 0 owns nothing.
struct Block {
    int address;
    int length;
};

// The bytes a row of a kind may touch, written down from the memory map.
std::vector<Block> OwnedBytes(int k, int i) {
    // Channel kinds own a 20-byte record and a 16-byte name, both in a lower area for rows 0-127
    // and an upper area from row 128. They also own the shared bytes at 0x48, 0x64 and 0x336, and
    // one scan-bitmap byte in each of ten lists at row / 8. Row 200 in list 3 is 0x3200 + 16 * 3 +
    // 72 / 8 = 0x3239. Kinds not listed own nothing, so any byte they change fails the round trip.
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
    // Kind 6 owns a 9-byte block and a 32-byte name per row.
    case 6: return {{0x0220 + 9 * i, 9}, {0x1920 + 32 * i, 32}};
    // Kind 7 owns one byte per row, 18 apart, plus a 32-byte name.
    case 7: return {{0x0290 + 18 * i, 1}, {0x1A60 + 32 * i, 32}};
    case 8: return {{0x0200 + 3 * i, 3}};
    // Row 0 of kind 9 gets length 0 in its first block, so it owns no byte at 0x0146.
    case 9: return {{0x0146 + 8 * i, i == 0 ? 0 : 8}, {0x01AC + 9 * i, 9}, {0x1800 + 32 * i, 32}};
    case 10: return {{0x01AC + 9 * i, 9}, {0x1800 + 32 * i, 32}};
    case 11: return {{0x0340 + 6 * i, 6}, {0x1600 + 16 * i, 16}};
    case 12: return {{0x0130 + 2 * i, 2}, {0x014E + 4 * i, 4}};
    case 13: return {{0x0130 + 2 * i, 2}};
    // Kind 14 owns two 2-byte parts 6 bytes apart in a 9-byte stride, plus a 16-byte name.
    case 14: return {{0x3A24 + 9 * i, 2}, {0x3A2A + 9 * i, 2}, {0x3A6C + 16 * i, 16}};
    case 15: return {{0x3400 + 6 * i, 6}, {0x34C0 + 16 * i, 16}};
    // Kind 16 owns one byte per row and a name split into two 16-byte halves.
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

// Sized to the full map with the model bits of an Lmr256; the tests read its other bytes as zero.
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
    // Each kind runs on three random images, and the seed mixes in the kind so that different
    // kinds see different bytes. Rows run to the Pmr256 limit, which matches the model bits that
    // Random256 writes.
    for (int k = 1; k < kind::Count; ++k) {
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            const EepromImage original = Random256(seed * 100 + static_cast<uint32_t>(k));
            // TwoToneCode and FiveToneRx start at row 0 although FirstRow puts their first row
            // later, so their row 0 is checked as well.
            const int first = k == kind::TwoToneCode || k == kind::FiveToneRx ? 0 : FirstRow(k);
            for (int row = first; row <= LastRow(k, ModelType::Pmr256); ++row) {
                SCOPED_TRACE(testing::Message() << "kind " << k << " row " << row << " seed " << seed);
                EepromImage image = original;
                ChannelRecord rec(&image);
                rec.LoadRecord(k, row);
                // Writes the loaded fields straight back; afterwards only bytes listed in
                // OwnedBytes may differ from the original.
                rec.StoreRecord(0, row);

                std::set<int> owned;
                for (const Block& b : OwnedBytes(k, row))
                    for (int a = b.address; a < b.address + b.length; ++a) owned.insert(a);
                for (int a = 0; a < image.Size(); ++a)
                    if (image.GetByte(a) != original.GetByte(a) && !owned.count(a))
                        ADD_FAILURE() << "byte 0x" << std::hex << a << " outside the record changed";

                // The reloaded fields must match the first load. A second store must leave the
                // image as it is; StoreRecord returns false when it changes nothing.
                ChannelRecord again(&image);
                again.LoadRecord(k, row);
                std::string what;
                if (k == kind::TwoToneCode || k == kind::UserTone) {
                    // Decode bounds are quantised: a random byte pair comes back as
                    // the nearest value the store can express. 2-tone windows are
                    // compared only where they are plausible windows (random bytes
                    // also give windows with the high bound below the low one).
                    auto plausible = [&](int t) {
                        // A window is plausible only between 626 and 3300 Hz, with its low bound
                        // not above its high bound.
                        return rec.decodeLow[t] >= 626 && rec.decodeLow[t] <= rec.decodeHigh[t] &&
                               rec.decodeHigh[t] <= 3300;
                    };
                    for (int t = 0; t < 2; ++t) {
                        // A user tone has one window, so only t = 0 is compared; a 2-tone window t
                        // is compared only when window 0 and window t are both plausible.
                        const bool check = k == kind::UserTone ? t == 0 : plausible(0) && plausible(t);
                        if (check) {
                            // The tolerance is 1 Hz plus 2 %; for 1000 Hz that is 21.
                            EXPECT_NEAR(again.decodeLow[t], rec.decodeLow[t], 1 + rec.decodeLow[t] / 50) << t;
                            EXPECT_NEAR(again.decodeHigh[t], rec.decodeHigh[t], 1 + rec.decodeHigh[t] / 50) << t;
                        }
                        // Copying rec's windows and range flags into again leaves SameFields to
                        // judge every other field.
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

// FF in the first six bytes of row 7 loads as unused, with rx frequency 0.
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
        // Row 3 of the PMR kind starts at 0x0400 + 60. Byte 0 is FF whatever flags holds; byte 3
        // keeps bit 7 only while flags bit 1 is set, giving FF, and is 0x7F otherwise.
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
    // Row 200 is upper row 72: its record is at 0x2000 + 1440 and its name at 0x2A00 + 1152, and
    // list 3's scan byte is 0x3200 + 48 + 72 / 8 at bit 7 - 72 % 8 = 7. Row 5 lands in byte 0 of
    // the lower list at bit 2, row 127 in byte 15 at bit 0, and row 128 at the start of each upper
    // area.
    for (const Case& c : {Case{200, 0x2000 + 20 * 72, 0x2A00 + 16 * 72, 0x3200 + 16 * 3 + 9, 7},
                          Case{5, 0x0400 + 100, 0x0E00 + 80, 0x0280 + 18 * 3 + 0, 2},
                          Case{127, 0x0400 + 20 * 127, 0x0E00 + 16 * 127, 0x0280 + 18 * 3 + 15, 0},
                          Case{128, 0x2000, 0x2A00, 0x3200 + 16 * 3, 7}}) {
        SCOPED_TRACE(c.row);
        EepromImage image = Blank();
        ChannelRecord rec(&image);
        rec.LoadRecord(kind::ChannelLmr, c.row);
        MakeChannel(rec, 145500000, "REPEATER");
        // List n is scanLists bit 9 - n, so list 3 is bit 6.
        rec.scanLists = 1u << (9 - 3);
        // The blank row changes on this store, so StoreRecord reports a change.
        EXPECT_TRUE(rec.StoreRecord(0, c.row));
        const uint8_t* d = image.Data();
        // 145500000 Hz is stored as 0x14 0x55 0x00, and the name is padded with spaces to 16
        // bytes.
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

// For row 37 each mark byte holds the row number 37, and 0x64 bit 4 is set unless attribute 0x08
// is. 0x336 bit 5 stands for bank 2. The image starts with 0x336 all ones except bit 5 and with
// 0x64 = 0x04, so each case shows only its own bit moving.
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
    // 0x48 is set to 9 so that row 9 carries the mark. With 0x64 bit 4 clear its 0x0C attribute
    // bits read 0x08; with bit 4 set they read 0x04.
    image.SetByte(0x48, 9);
    ChannelRecord rec(&image);
    rec.LoadRecord(kind::ChannelLmr, 9);
    EXPECT_EQ(rec.attribute & 0x0C, 0x08);
    image.SetByte(0x64, 0x10);
    rec.LoadRecord(kind::ChannelLmr, 9);
    EXPECT_EQ(rec.attribute & 0x0C, 0x04);
}

// 136007500 reads back as 136007000, and 850000000 is held at the top value 799995000; the other
// cases come back unchanged.
TEST(ChannelStorage, FrequenciesOnTheRaster) {
    struct Case {
        int stored;  // Hz written
        int loaded;  // Hz read back
    };
    for (const Case& c : {Case{446006250, 446006250}, Case{145500000, 145500000}, Case{150012500, 150012500},
                          Case{162118750, 162118750}, Case{136007500, 136007000}, Case{0, 0},
                          Case{799995000, 799995000}, Case{850000000, 799995000},
                          Case{145507500, 145507500},    // 7.5 kHz raster only
                          Case{145001000, 145001000},    // no raster point within the kHz
                          Case{145005000, 145005000}}) { // already on the raster
        SCOPED_TRACE(c.stored);
        EepromImage image = Blank();
        ChannelRecord rec(&image);
        rec.LoadRecord(kind::ChannelPmr, 0);
        MakeChannel(rec, c.stored, "");
        // flags is cleared, so a set bit 0 after the reload can only come from the frequency
        // bytes.
        rec.flags = 0;
        rec.StoreRecord(0, 0);
        rec.LoadRecord(kind::ChannelPmr, 0);
        EXPECT_EQ(rec.rxFrequency, c.loaded);
        EXPECT_EQ(rec.flags & 1, 0) << "frequency spilled into the inhibit bit";
    }
    const uint8_t digits[3] = {0x44, 0x60, 0x06};
    EXPECT_EQ(LoadFrequency(digits), 446006250);
    const uint8_t flagged[3] = {0xC4, 0x60, 0x06};  // bit 7 is the inhibit flag
    // Bit 7 of the first byte is left out when the frequency is read, so the flag does not change
    // the value.
    EXPECT_EQ(LoadFrequency(flagged), 446006250);
    // The raster search near the top of the int range neither overflows nor
    // returns a point above it.
    EXPECT_EQ(RestoreRaster(INT_MAX - 2000), 2147482500);  // a multiple of 7500
    EXPECT_EQ(RestoreRaster(INT_MAX), INT_MAX);
}

TEST(ChannelStorage, TonesPackIntoThreeBytes) {
    // The fields in brace order are on, dtcs, inverted, ctcssIndex and dtcsCode.
    ToneSetting ctcss{true, false, false, 12, 0};
    ToneSetting dtcs{true, true, true, 0, 0x13};      // 023 inverted
    ToneSetting high{true, true, false, 0, 0x1FF};    // 777 normal
    ToneSetting off{};
    struct Case {
        ToneSetting rx, tx;
    };
    // The round trip compares only the fields each mode uses: the code and inversion for DTCS, the
    // index for CTCSS, and on and dtcs always.
    for (const Case& c : {Case{ctcss, off}, Case{dtcs, ctcss}, Case{off, high}, Case{high, dtcs}}) {
        uint8_t p[3];
        EncodeTonePair(c.rx, c.tx, p);
        ToneSetting rx, tx;
        DecodeTonePair(p, rx, tx);
        EXPECT_EQ(rx.on, c.rx.on);
        EXPECT_EQ(rx.dtcs, c.rx.dtcs);
        EXPECT_EQ(tx.on, c.tx.on);
        EXPECT_EQ(tx.dtcs, c.tx.dtcs);
        if (c.rx.dtcs) {
            EXPECT_EQ(rx.dtcsCode, c.rx.dtcsCode);
        }
        if (c.rx.dtcs) {
            EXPECT_EQ(rx.inverted, c.rx.inverted);
        }
        if (!c.rx.dtcs && c.rx.on) {
            EXPECT_EQ(rx.ctcssIndex, c.rx.ctcssIndex);
        }
        if (c.tx.dtcs) {
            EXPECT_EQ(tx.dtcsCode, c.tx.dtcsCode);
        }
        if (!c.tx.dtcs && c.tx.on) {
            EXPECT_EQ(tx.ctcssIndex, c.tx.ctcssIndex);
        }
    }
    // Receive DTCS 023 inverted, transmit off: t0 = 0x60, t1 = 0x13; s0 = 0x80, s1 = 0.
    uint8_t p[3];
    EncodeTonePair(dtcs, off, p);
    // By the packing written out in TonePairsHandPacked: p0 = 0x60 | 0 | 0x13 >> 4 = 0x61; p1 =
    // (0x13 << 4 & 0xFF) | 0x80 >> 4 | 0 = 0x38; p2 = s1 = 0.
    EXPECT_EQ(p[0], 0x61);
    EXPECT_EQ(p[1], 0x38);
    EXPECT_EQ(p[2], 0x00);
}

// Kinds 9 and 10 start at row 1. The last row of the channel kinds follows the model, 127 or 255.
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

// Banks 0-7 live in 0x336 and banks 8-15 in 0x337, bank n at bit 7 - n % 8, so bank 1 gives 0x40
// and bank 15 gives 0x01. A 128-channel model has only banks 0-7, so setting bank 8 writes
// nothing. After the model bits change, bank 15 becomes valid.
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
    // User tone 4 keeps its two period bytes at 0x0130 + 2 * 4.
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
    // TwoToneTx row 0 reads the same two bytes but keeps the unrounded frequency.
    rec.LoadRecord(kind::TwoToneTx, 0);
    EXPECT_DOUBLE_EQ(rec.toneFrequency, 1968.75);
    // A period fraction that rounds up to 256 carries into e.
    rec.LoadRecord(kind::TwoToneTx, 1);
    rec.toneFrequency = 4032000.0 / 2047.0;  // 1 * 1024 + 1023
    // 4032000 / 2047 Hz gives period 2047 = 1 * 1024 + 1023. Since 1023 / 4 = 255.75 rounds to
    // 256, the carry gives e = 2 and f = 0.
    rec.StoreRecord(0, 1);
    EXPECT_EQ(image.GetByte(0x0132), 2);
    EXPECT_EQ(image.GetByte(0x0133), 0);
    // A tone too low for the period bytes takes the longest period they hold.
    for (double low : {15.0, 1e-3, 1e-300}) {
        // The longest period the bytes hold is 255 * 1024 + 255 * 4 = 262140, about 15.4 Hz. 15 Hz
        // needs 268800, and far smaller values give the same maximum bytes.
        rec.toneFrequency = low;
        rec.StoreRecord(0, 1);
        EXPECT_EQ(image.GetByte(0x0132), 255) << low;
        EXPECT_EQ(image.GetByte(0x0133), 255) << low;
    }
}

TEST(RecordKinds, TwoToneDecodeRanges) {
    EepromImage image = Blank();
    ChannelRecord rec(&image);
    struct Case {
        int low1, high1, low2, high2;
        bool range1, range2;  // 14000 Hz range chosen
    };
    // Row 2's bounds start at 0x0146 + 16. Each window has two bound pairs, each with the range
    // flag in bit 7 of its first byte. The four cases pin the flag of both windows, and the same
    // 700-710 Hz window is flagged in one pair and not in another.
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
    // The group call goes into the row's first code byte, and the following code bytes are FF.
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
    // Kind 1 sets its flag for a row without a name and the other kinds for a named row. Storing
    // "" must flip it back, so each case checks both states.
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
    // 4095 is written as the digits 4 0 9 5, two per byte (0x40, 0x95), followed by two FF bytes.
    EXPECT_EQ(image.GetByte(0x3400 + 12), 0x40);
    EXPECT_EQ(image.GetByte(0x3400 + 13), 0x95);
    EXPECT_EQ(image.GetByte(0x3400 + 14), 0xFF);
    EXPECT_EQ(image.GetByte(0x3400 + 15), 0xFF);
    image.SetByte(0x3400 + 13, 0x9A);  // not a decimal digit
    rec.LoadRecord(kind::MskCallList, 2);
    // A nibble above 9 makes the whole address load as 0xFFFF.
    EXPECT_EQ(rec.address, 0xFFFF);
}

// A row past LastRow or a kind past the last one ends the process with exit code 3 and a message;
// kind 6 stops at row 9.
TEST(RecordLoaderDeathTest, RowsOutsideTheListStop) {
    EepromImage image = Blank();
    ChannelRecord rec(&image);
    EXPECT_EXIT(rec.LoadRecord(kind::Dtmf, 10), testing::ExitedWithCode(3), "Illegal record row");
    EXPECT_EXIT(rec.LoadRecord(kind::ChannelLmr, 256), testing::ExitedWithCode(3), "Illegal record row");
    EXPECT_EXIT(rec.StoreRecord(18, 0), testing::ExitedWithCode(3), "Illegal record kind");
}

// optionC bit 0 on a Nurv kind writes record byte 12 bit 6 and the summary bit 0x64 bit 3. Once
// row 40, the only used row of the blank image, is stored as unused, the summary bit goes back to
// 0.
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

// ---------------------------------------------------------------- layout
// Every field's bits, written down by hand from the memory map: setting the
// image bits must decode to exactly that field value (no other field moves),
// and storing that field value must change exactly those image bits.
namespace {
// decltype of an element such as r.digits[0] is a reference type, so Plain strips references and
// cv before the setter's cast.
template <typename T>
using Plain = std::remove_cv_t<std::remove_reference_t<T>>;
// Expands to a captureless getter and setter lambda, which convert to the get and set pointers of
// FieldBits; values pass through as long.
#define FIELD(expr)                                                                 \
    [](const ChannelRecord& r) -> long { return static_cast<long>(r.expr); },      \
        [](ChannelRecord& r, long v) { r.expr = static_cast<Plain<decltype(r.expr)>>(v); }

struct FieldBits {
    // Shown by SCOPED_TRACE when an entry fails.
    const char* what;
    int kind;
    int row;
    int address;    // image byte holding the bits
    uint8_t bits;   // set in a zero byte
    long value;     // the field value they stand for
    // Reads the field widened to long.
    long (*get)(const ChannelRecord&);
    // Writes a long back, cast to the field's own type.
    void (*set)(ChannelRecord&, long);
    // For kind 2's long tones and the common byte, a store changes no byte, so StoreRecord must
    // return false.
    bool stored = true;  // false: loaded only
    int alsoAddress = -1;  // a second byte the store changes with it
    // The bits the store flips in alsoAddress, here the summary bit 0x64 bit 3.
    uint8_t alsoBits = 0;
};

// Row 37: record at 0x0400 + 20 * 37 = 0x06E4; scan bitmaps byte 37 / 8 = 4,
// bit 7 - 37 % 8 = 2; bank 2 (0x336 bit 5).
constexpr int R37 = 0x06E4;
// Row 200: record at 0x2000 + 20 * 72 = 0x25A0.
constexpr int R200 = 0x25A0;

// Example: scan list 0 of row 37 is 0x0280 + 18 * 0 + 37 / 8 = 0x0284 at bit 7 - 37 % 8 = 2, and
// list n is scanLists bit 9 - n, hence 0x200. Row 200 list 9 is 0x3200 + 16 * 9 + 72 / 8 = 0x3299,
// bit 7. The attribute values include 0x08 because 0x64 bit 4 is clear. A mark alone therefore
// reads 0x09 and a bank bit 0x18, while setting bit 4 leaves 0.
const FieldBits kFieldBits[] = {
    // Channel record, PMR kind.
    {"inhibit", 2, 37, R37 + 0, 0x80, 0x01, FIELD(flags)},
    {"tx inhibit", 2, 37, R37 + 3, 0x80, 0x02, FIELD(flags)},
    {"rx tone off", 2, 37, R37 + 6, 0x80, 0, FIELD(rxTone.on)},
    {"rx tone dtcs", 2, 37, R37 + 6, 0x40, 1, FIELD(rxTone.dtcs)},
    {"tx tone off", 2, 37, R37 + 7, 0x08, 0, FIELD(txTone.on)},
    {"tx tone dtcs", 2, 37, R37 + 7, 0x04, 1, FIELD(txTone.dtcs)},
    {"tx ctcss", 2, 37, R37 + 8, 0x2C, 0x2C, FIELD(txTone.ctcssIndex)},
    {"power low bit", 2, 37, R37 + 9, 0x01, 0x04, FIELD(optionA)},
    {"power high bit", 2, 37, R37 + 9, 0x02, 0x08, FIELD(optionA)},
    {"lockout low bit", 2, 37, R37 + 9, 0x04, 0x10, FIELD(optionA)},
    {"lockout high bit", 2, 37, R37 + 9, 0x08, 0x20, FIELD(optionA)},
    {"time-out timer", 2, 37, R37 + 9, 0x10, 0x02, FIELD(optionA)},
    {"narrow", 2, 37, R37 + 12, 0x80, 0x01, FIELD(optionA)},
    {"monitor b7", 2, 37, R37 + 9, 0x40, 0x0080, FIELD(optionB)},
    {"channel mute", 2, 37, R37 + 10, 0x01, 0x8000, FIELD(optionB)},
    {"scan increment", 2, 37, R37 + 10, 0x02, 0x0001, FIELD(optionB)},
    {"monitor b8", 2, 37, R37 + 10, 0x08, 0x0100, FIELD(optionB)},
    {"log low bit", 2, 37, R37 + 10, 0x10, 0x0008, FIELD(optionB)},
    {"log high bit", 2, 37, R37 + 10, 0x80, 0x0040, FIELD(optionB)},
    {"auto reset b2", 2, 37, R37 + 11, 0x01, 0x0004, FIELD(optionB)},
    {"auto reset b1", 2, 37, R37 + 11, 0x02, 0x0002, FIELD(optionB)},
    {"PTT", 2, 37, R37 + 11, 0x04, 0x4000, FIELD(optionB)},
    {"call", 2, 37, R37 + 11, 0x08, 0x2000, FIELD(optionB)},
    {"monitor b9", 2, 37, R37 + 11, 0x10, 0x0200, FIELD(optionB)},
    {"monitor b10", 2, 37, R37 + 11, 0x20, 0x0400, FIELD(optionB)},
    {"select b11", 2, 37, R37 + 11, 0x40, 0x0800, FIELD(optionB)},
    {"select b12", 2, 37, R37 + 11, 0x80, 0x1000, FIELD(optionB)},
    {"repeater long tone", 2, 37, R37 + 12, 0x40, 0x01, FIELD(optionC), false},
    {"station long tone", 2, 37, R37 + 12, 0x10, 0x02, FIELD(optionC), false},
    {"ID long tone", 2, 37, R37 + 12, 0x20, 0x04, FIELD(optionC), false},
    {"position low bit", 2, 37, R37 + 13, 0x20, 0x08, FIELD(optionC)},
    {"position high bit", 2, 37, R37 + 13, 0x40, 0x10, FIELD(optionC)},
    {"2-tone code", 2, 37, R37 + 14, 0xA5, 0xA5, FIELD(twoToneCode)},
    {"signal form", 2, 37, R37 + 15, 0x0B, 11, FIELD(signalForm)},
    {"scrambler low bit", 2, 37, R37 + 15, 0x40, 0x08, FIELD(signalFlags)},
    {"scrambler high bit", 2, 37, R37 + 15, 0x80, 0x10, FIELD(signalFlags)},
    {"digital", 2, 37, R37 + 16, 0x80, 0x01, FIELD(signalFlags)},
    {"send status", 2, 37, R37 + 17, 0x80, 0x02, FIELD(signalFlags)},
    {"repeater flag", 2, 37, R37 + 18, 0x80, 0x04, FIELD(signalFlags)},
    {"repeater code", 2, 37, R37 + 16, 0x55, 0x55, FIELD(repeaterCode)},
    {"station code", 2, 37, R37 + 17, 0x2A, 0x2A, FIELD(stationCode)},
    {"ID code", 2, 37, R37 + 18, 0x7F, 0x7F, FIELD(idCode)},
    {"PMR code set", 2, 37, R37 + 19, 0xC3, 0xC3, FIELD(rxCodeSetPmr)},
    {"LMR code set", 1, 37, R37 + 19, 0x3C, 0x3C, FIELD(rxCodeSetLmr)},
    {"Nurv LMR code set", 3, 37, R37 + 19, 0x3C, 0x3C, FIELD(rxCodeSetLmr)},
    {"Nurv PMR code set", 4, 37, R37 + 19, 0xC3, 0xC3, FIELD(rxCodeSetPmr)},
    {"LMR auto reset b1", 1, 37, R37 + 11, 0x02, 0x0002, FIELD(optionB)},
    {"LMR 2-tone code", 1, 37, R37 + 14, 0x11, 0x11, FIELD(twoToneCode)},
    // Long tones are stored by the Nurv kinds; the repeater one also sets
    // the image's summary bit 0x64 bit 3.
    {"Nurv repeater long tone", 4, 37, R37 + 12, 0x40, 0x01, FIELD(optionC), true, 0x64, 0x08},
    {"Nurv station long tone", 4, 37, R37 + 12, 0x10, 0x02, FIELD(optionC)},
    {"Nurv ID long tone", 3, 37, R37 + 12, 0x20, 0x04, FIELD(optionC)},
    // Scan lists: list 0 is bit 9, list 9 bit 0; rows 128-255 in 0x3200.
    {"scan list 0", 2, 37, 0x0284, 0x04, 0x200, FIELD(scanLists)},
    {"scan list 9", 2, 37, 0x0326, 0x04, 0x001, FIELD(scanLists)},
    {"scan list 9, row 200", 2, 200, 0x3299, 0x80, 0x001, FIELD(scanLists)},
    {"scan list 4, row 135", 1, 135, 0x3240, 0x01, 0x020, FIELD(scanLists)},
    // Marks and place bits (the zero image has 0x64 bit 4 clear: bit 3 set).
    {"first mark", 2, 37, 0x49, 37, 0x09, FIELD(attribute)},
    {"second mark", 2, 37, 0x4A, 37, 0x0A, FIELD(attribute)},
    {"global mode bit", 2, 37, 0x64, 0x10, 0x00, FIELD(attribute)},
    {"SmarTrunk bank 2", 2, 37, 0x336, 0x20, 0x18, FIELD(attribute)},
    {"SmarTrunk bank 12", 2, 200, 0x337, 0x08, 0x18, FIELD(attribute)},
    {"rx, row 200", 2, 200, R200 + 0, 0x80, 0x01, FIELD(flags)},
    {"station code, row 200", 2, 200, R200 + 17, 0x13, 0x13, FIELD(stationCode)},
    // Kind 5: character pattern 3 at 0x00EF.
    {"pattern column 0", 5, 3, 0x00EF, 0x01, 0x00000001, FIELD(patternWord)},
    {"pattern column 3", 5, 3, 0x00F2, 0x80, 0x80000000L, FIELD(patternWord)},
    {"pattern column 4", 5, 3, 0x00F3, 0x42, 0x42, FIELD(patternByte)},
    // Kind 6: DTMF code 2 at 0x0232.
    {"DTMF digit 0", 6, 2, 0x0232, 0xA0, 10, FIELD(digits[0])},
    {"DTMF digit 1", 6, 2, 0x0232, 0x0B, 11, FIELD(digits[1])},
    {"DTMF digit 15", 6, 2, 0x0239, 0x0E, 14, FIELD(digits[15])},
    {"DTMF count", 6, 2, 0x023A, 0x10, 16, FIELD(digitCount)},
    // Kind 7: scan list 4, byte 16 of its block at 0x02D8.
    {"scan mode", 7, 4, 0x02D8, 0x03, 3, FIELD(scanMode)},
    {"display text", 7, 4, 0x02D8, 0x80, 1, FIELD(dispText)},
    // Kind 8: tone pair 5 at 0x020F.
    {"pair rx off", 8, 5, 0x020F, 0x80, 0, FIELD(rxTone.on)},
    {"pair tx ctcss", 8, 5, 0x0211, 0x33, 0x33, FIELD(txTone.ctcssIndex)},
    // Kind 9: code block of row 2 at 0x01BE.
    {"group call", 9, 2, 0x01BE, 0x07, 7, FIELD(groupCall)},
    {"answer back", 9, 2, 0x01C3, 0x01, 1, FIELD(answerBack)},
    {"2-tone beep", 9, 2, 0x01C4, 0x05, 5, FIELD(beep)},
    {"2-tone scan", 9, 2, 0x01C4, 0x30, 3, FIELD(scan)},
    {"2-tone bell", 9, 2, 0x01C5, 0x03, 3, FIELD(bell)},
    {"2-tone stun", 9, 2, 0x01C5, 0x18, 3, FIELD(stun)},
    {"2-tone auto tx", 9, 2, 0x01C5, 0x20, 1, FIELD(autoTx)},
    {"2-tone EXO", 9, 2, 0x01C5, 0x80, 1, FIELD(exo)},
    {"2-tone row 0 EXO", 9, 0, 0x01B3, 0x80, 1, FIELD(exo)},
    // Kind 10: the same block.
    {"5-tone code byte 0", 10, 2, 0x01BE, 0x12, 0x12, FIELD(code[0])},
    {"5-tone code byte 3", 10, 2, 0x01C1, 0xF0, 0xF0, FIELD(code[3])},
    {"5-tone flag byte", 10, 2, 0x01C2, 0x80, 0x80, FIELD(codeByte)},
    {"5-tone row 0 flag byte", 10, 0, 0x01B0, 0x40, 0x40, FIELD(codeByte)},
    {"ABC code", 10, 2, 0x01C3, 0x20, 0x20, FIELD(abcCode)},
    {"5-tone beep", 10, 2, 0x01C4, 0x06, 6, FIELD(beep)},
    {"5-tone scan", 10, 2, 0x01C4, 0x20, 2, FIELD(scan)},
    {"5-tone audio", 10, 2, 0x01C4, 0xC0, 3, FIELD(audio)},
    {"5-tone bell", 10, 2, 0x01C5, 0x02, 2, FIELD(bell)},
    {"5-tone stun", 10, 2, 0x01C5, 0x10, 2, FIELD(stun)},
    {"5-tone auto tx", 10, 2, 0x01C5, 0x20, 1, FIELD(autoTx)},
    {"ID decode", 10, 2, 0x01C5, 0x40, 1, FIELD(idDecode)},
    {"5-tone EXO", 10, 2, 0x01C5, 0x80, 1, FIELD(exo)},
    {"emergency cancel", 10, 2, 0x01C6, 0x80, 1, FIELD(emergencyCancel)},
    {"common byte", 10, 2, 0x004D, 0x5A, 0x5A, FIELD(commonByte), false},
    // Kind 11: transmit code 3 at 0x0352.
    {"tx code byte 0", 11, 3, 0x0352, 0x12, 0x12, FIELD(code[0])},
    {"tx code byte 3", 11, 3, 0x0355, 0x9F, 0x9F, FIELD(code[3])},
    {"input digits", 11, 3, 0x0356, 0xE0, 0xE0, FIELD(inputDigit)},
    {"ABC decode", 11, 3, 0x0357, 0x80, 1, FIELD(abcDecode)},
    {"ABC audio", 11, 3, 0x0357, 0x40, 1, FIELD(abcAudio)},
    {"tx select", 11, 3, 0x0357, 0x10, 0, FIELD(select)},
    {"tx common byte", 11, 3, 0x004D, 0x21, 0x21, FIELD(commonByte), false},
    // Kind 14: ID group 2.
    {"ID group address high", 14, 2, 0x3A36, 0x0F, 0x0F00, FIELD(address)},
    {"ID group address low", 14, 2, 0x3A37, 0xFF, 0x00FF, FIELD(address)},
    {"ID group alert", 14, 2, 0x3A3C, 0x05, 5, FIELD(alert)},
    {"ID group bell", 14, 2, 0x3A3D, 0x02, 2, FIELD(bell)},
    // Kind 15: call list entry 3 at 0x3412 (bytes 2-3 are FF once stored).
    {"call address thousands", 15, 3, 0x3412, 0x12, 1200, FIELD(address)},
    {"call address units", 15, 3, 0x3413, 0x34, 34, FIELD(address)},
    {"call digits", 15, 3, 0x3416, 0xF0, 0xF0, FIELD(inputDigit)},
    {"call select", 15, 3, 0x3417, 0x10, 0, FIELD(select)},
    // Kind 16: status message 5.
    {"status beep", 16, 5, 0x3AF1, 0xA0, 10, FIELD(beep)},
    {"status horn", 16, 5, 0x3AF1, 0x04, 1, FIELD(horn)},
    {"status priority", 16, 5, 0x3AF1, 0x01, 1, FIELD(priority)},
    {"status selection", 16, 5, 0x3AF1, 0x02, 1, FIELD(selection)},
};
#undef FIELD

// A zero image of a 256-channel model; channel rows used at 145.5 MHz.
EepromImage LayoutBase(const FieldBits& c) {
    // Pmr256 model bits make rows up to 255 and banks 8-15 valid. Channel rows get 145.5 MHz in
    // both three-byte frequency groups, the bytes RowsAboveAndBelow128 expects, so the row loads
    // with a frequency rather than zero.
    EepromImage image = Blank();
    SetModelBits(image, ModelType::Pmr256);
    if (IsChannelKind(c.kind)) {
        const int a = c.row <= 127 ? 0x0400 + 20 * c.row : 0x2000 + 20 * (c.row - 128);
        const uint8_t freq[6] = {0x14, 0x55, 0x00, 0x14, 0x55, 0x00};
        std::memcpy(image.Data() + a, freq, 6);
    }
    return image;
}
}  // namespace

// plain is loaded from the untouched image and rec after the bits are ORed in. rec must show the
// table's value and plain must not, so the bits matter. Setting rec's field back to plain's value
// must make the records equal, which shows no other field moved.
TEST(RecordLayout, ImageBitsDecodeToTheirField) {
    for (const FieldBits& c : kFieldBits) {
        SCOPED_TRACE(c.what);
        EepromImage base = LayoutBase(c);
        ChannelRecord plain(&base);
        plain.LoadRecord(c.kind, c.row);

        EepromImage image = base;
        image.Data()[c.address] |= c.bits;
        ChannelRecord rec(&image);
        rec.LoadRecord(c.kind, c.row);
        EXPECT_EQ(c.get(rec), c.value);
        EXPECT_NE(c.get(plain), c.value);
        c.set(rec, c.get(plain));
        std::string what;
        EXPECT_TRUE(SameFields(rec, plain, &what)) << "also changed: " << what;
    }
}

// The first store applies the store's normalisation to base, so later differences come only from
// the field. rec then points at a copy and is stored with the table value. The return must match
// stored, and each byte's XOR with base must be the bits at address, alsoBits at alsoAddress, and
// 0 elsewhere.
TEST(RecordLayout, FieldStoresToItsImageBits) {
    for (const FieldBits& c : kFieldBits) {
        SCOPED_TRACE(c.what);
        EepromImage base = LayoutBase(c);
        ChannelRecord rec(&base);
        rec.LoadRecord(c.kind, c.row);
        rec.StoreRecord(0, c.row);  // the store's own normalisation first

        EepromImage image = base;
        rec.image = &image;
        c.set(rec, c.value);
        EXPECT_EQ(rec.StoreRecord(0, c.row), c.stored);
        for (int a = 0; a < image.Size(); ++a) {
            uint8_t expected = 0;
            if (c.stored && a == c.address) expected = c.bits;
            if (c.stored && a == c.alsoAddress) expected = static_cast<uint8_t>(expected | c.alsoBits);
            EXPECT_EQ(image.GetByte(a) ^ base.GetByte(a), expected) << "byte 0x" << std::hex << a;
        }
    }
}

// The LMR kinds read neither the signalling form, the scrambler, the PMR
// auto-reset bit nor the bit 7 flags of bytes 16-18; they show form 0,
// station code 1 and "send status".
TEST(RecordLayout, LmrKindsIgnoreThePmrBits) {
    // The record holds only a frequency, giving the plain LMR load that the bit-filled image must
    // match.
    EepromImage image = Blank();
    const uint8_t freq[6] = {0x14, 0x55, 0x00, 0x14, 0x55, 0x00};
    std::memcpy(image.Data() + R37, freq, 6);
    ChannelRecord plain(&image);
    plain.LoadRecord(kind::ChannelLmr, 37);
    EXPECT_EQ(plain.signalForm, 0);
    EXPECT_EQ(plain.stationCode, 1);
    EXPECT_EQ(plain.signalFlags, 0x02);
    EXPECT_EQ(plain.optionB, 0);

    // These bytes set the PMR-only bits: byte 11 bit 0, form and scrambler in byte 15, and bit 7
    // of bytes 16-18. Both LMR kinds must still load plain's fields; only the kind is copied over
    // first.
    image.Data()[R37 + 11] = 0x01;
    image.Data()[R37 + 15] = 0xCF;
    image.Data()[R37 + 16] = 0x80;
    image.Data()[R37 + 17] = 0xA2;
    image.Data()[R37 + 18] = 0x80;
    for (int k : {kind::ChannelLmr, kind::ChannelNurvLmr}) {
        ChannelRecord rec(&image);
        rec.LoadRecord(k, 37);
        plain.kind = static_cast<uint8_t>(k);
        std::string what;
        EXPECT_TRUE(SameFields(rec, plain, &what)) << k << " read " << what;
    }
    // Stored back, form and scrambler bits become 0 and byte 17 holds
    // station code 1 with the send-status bit; byte 11 bit 0 is left.
    ChannelRecord rec(&image);
    rec.LoadRecord(kind::ChannelLmr, 37);
    rec.StoreRecord(0, 37);
    EXPECT_EQ(image.GetByte(R37 + 11), 0x01);
    EXPECT_EQ(image.GetByte(R37 + 15), 0x00);
    EXPECT_EQ(image.GetByte(R37 + 16), 0x00);
    // 0x81 is the send-status bit 0x80 together with station code 1.
    EXPECT_EQ(image.GetByte(R37 + 17), 0x81);
    EXPECT_EQ(image.GetByte(R37 + 18), 0x00);
}

// Kind 1 row 37 lies at 0x0E00 + 16 * 37 = 0x1050 and kind 4 row 200 at 0x2A00 + 16 * 72 = 0x2E80;
// kind 16 splits its 32 characters over two halves. The store goes to a second blank image and
// compares only the kind's own name length, so 16-byte kinds keep the first 16 characters.
TEST(RecordLayout, NamesOfEveryKind) {
    struct Case {
        int kind, row;
        int address;   // first (or only) part
        int length;
        int address2;  // second 16 characters of kind 16
    };
    for (const Case& c : {Case{1, 37, 0x1050, 16, -1}, Case{4, 200, 0x2E80, 16, -1}, Case{6, 2, 0x1960, 32, -1},
                          Case{7, 4, 0x1AE0, 32, -1}, Case{9, 2, 0x1840, 32, -1}, Case{10, 8, 0x1900, 32, -1},
                          Case{11, 3, 0x1630, 16, -1}, Case{14, 2, 0x3A8C, 16, -1}, Case{15, 3, 0x34F0, 16, -1},
                          Case{16, 5, 0x3710, 16, 0x3890}, Case{17, 3, 0x39F0, 16, -1}}) {
        SCOPED_TRACE(c.kind);
        const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
        const int total = c.address2 < 0 ? c.length : 32;
        EepromImage image = Blank();
        std::memcpy(image.Data() + c.address, text.data(), static_cast<size_t>(c.length));
        if (c.address2 >= 0) std::memcpy(image.Data() + c.address2, text.data() + 16, 16);
        ChannelRecord rec(&image);
        rec.LoadRecord(c.kind, c.row);
        EXPECT_EQ(rec.TrimmedName(), text.substr(0, static_cast<size_t>(total)));

        EepromImage other = Blank();
        rec.image = &other;
        rec.SetName("zyxwvutsrqponmlkjihgfedcba987654");
        rec.StoreRecord(0, c.row);
        EXPECT_EQ(std::memcmp(other.Data() + c.address, "zyxwvutsrqponmlkjihgfedcba987654",
                              static_cast<size_t>(c.length)),
                  0);
        if (c.address2 >= 0) {
            // The second half holds characters 16 to 31 of the stored name.
            EXPECT_EQ(std::memcmp(other.Data() + c.address2, "jihgfedcba987654", 16), 0);
        }
    }
}

// Example: for the first case, an off transmit tone packs as s0 = 0x80 and rx CTCSS 0xA5 as r0 =
// 0, r1 = 0xA5, so p0 = 0xA5 >> 4 = 0x0A and p1 = 0x50 | 0x80 >> 4 = 0x58. Decoding compares whole
// settings, so unused fields must come back as the zeros given.
TEST(RecordLayout, TonePairsHandPacked) {
    struct Case {
        ToneSetting rx, tx;
        uint8_t p0, p1, p2;
    };
    // r0 r1 s0 s1 -> p0 = r0 b7-5 | r0 b0 << 4 | r1 >> 4; p1 = r1 << 4 | s0 b7-5 >> 4 | s0 b0; p2 = s1.
    for (const Case& c : {Case{{true, false, false, 0xA5, 0}, {false, false, false, 0, 0}, 0x0A, 0x58, 0x00},
                          Case{{true, true, false, 0, 0x1FF}, {true, true, true, 0, 0x13}, 0x5F, 0xF6, 0x13},
                          Case{{false, false, false, 0, 0}, {true, true, true, 0, 0x100}, 0x80, 0x07, 0x00},
                          Case{{true, false, false, 0x0C, 0}, {true, false, false, 0x33, 0}, 0x00, 0xC0, 0x33}}) {
        uint8_t p[3];
        EncodeTonePair(c.rx, c.tx, p);
        EXPECT_EQ(p[0], c.p0);
        EXPECT_EQ(p[1], c.p1);
        EXPECT_EQ(p[2], c.p2);
        const uint8_t bytes[3] = {c.p0, c.p1, c.p2};
        ToneSetting rx, tx;
        DecodeTonePair(bytes, rx, tx);
        EXPECT_EQ(rx, c.rx);
        EXPECT_EQ(tx, c.tx);
    }
}

// Tone periods and decode bounds with hand-worked values, including the
// exact halves that tell the rounding rules apart.
TEST(RecordLayout, ToneFormulasHandWorked) {
    // Loading gives period = e * 1024 + f * 4 and frequency 4032000 / period. e = 3, f = 0 gives
    // 3072 and 1312.5, which the user tone rounds to the even 1312. e = 5 gives 5120 and 787.5,
    // rounded to 788.
    struct Period {
        uint8_t e, f;
        int userTone;      // kind 12, half to even
        double txTone;     // kind 13, real
    };
    for (const Period& c : {Period{3, 240, 1000, 1000.0}, Period{3, 0, 1312, 1312.5}, Period{5, 0, 788, 787.5},
                            Period{0, 0, 1969, 1968.75}}) {
        EepromImage image = Blank();
        image.SetByte(0x0132, c.e);
        image.SetByte(0x0133, c.f);
        ChannelRecord rec(&image);
        rec.LoadRecord(kind::UserTone, 1);
        EXPECT_EQ(rec.encodeFrequency, c.userTone) << int(c.e) << "," << int(c.f);
        rec.LoadRecord(kind::TwoToneTx, 1);
        EXPECT_DOUBLE_EQ(rec.toneFrequency, c.txTone);
    }
    // Storing: period 4032000 / f; e = period / 1024; f = rest / 4, half to even.
    struct Store {
        int hz;
        uint8_t e, f;
    };
    // 1792 Hz gives period 2250 = 2 * 1024 + 202, and 202 / 4 = 50.5 rounds to the even 50. 1280
    // Hz gives 3150 = 3 * 1024 + 78, and 78 / 4 = 19.5 rounds to 20. Row 6 is at 0x0130 + 12.
    for (const Store& c : {Store{1000, 3, 240}, Store{1792, 2, 50}, Store{1280, 3, 20}}) {
        EepromImage image = Blank();
        ChannelRecord rec(&image);
        rec.LoadRecord(kind::UserTone, 6);
        rec.encodeFrequency = c.hz;
        rec.StoreRecord(0, 6);
        EXPECT_EQ(image.GetByte(0x013C), c.e) << c.hz;
        EXPECT_EQ(image.GetByte(0x013D), c.f) << c.hz;
    }

    // Bound bytes 0x8D 0x3F: 13 * 28000 / 448 = 812.5 (lower, low 7 bits)
    // and 141 * 28000 / 448 = 8812.5 (upper, whole byte).
    EepromImage image = Blank();
    const uint8_t bounds[4] = {0x8D, 0x3F, 0x8D, 0x3F};
    std::memcpy(image.Data() + 0x0152, bounds, 4);  // user tone 1
    ChannelRecord rec(&image);
    rec.LoadRecord(kind::UserTone, 1);
    // The integer bounds read 812 and 8812, while TwoToneTx below keeps the halves.
    EXPECT_EQ(rec.decodeLow[0], 812);
    EXPECT_EQ(rec.decodeHigh[0], 8812);
    rec.LoadRecord(kind::TwoToneTx, 1);
    EXPECT_DOUBLE_EQ(rec.decodeLowReal, 812.5);
    EXPECT_DOUBLE_EQ(rec.decodeHighReal, 8812.5);
    // User tone bounds stored: 980 -> n 17, m 511 - 486; 1021 -> n 18, m 511 - 494;
    // bit 7 of the lower bound's first byte stays.
    rec.LoadRecord(kind::UserTone, 1);
    rec.decodeLow[0] = 980;
    rec.decodeHigh[0] = 1021;
    rec.StoreRecord(0, 1);
    EXPECT_EQ(image.GetByte(0x0152), 0x80 | 17);
    EXPECT_EQ(image.GetByte(0x0153), 25);
    EXPECT_EQ(image.GetByte(0x0154), 18);
    EXPECT_EQ(image.GetByte(0x0155), 17);
}

TEST(RecordLayout, TwoToneBoundsHandWorked) {
    // Loading 2-tone code 1 (bounds at 0x014E): 28000 range rounds halves up;
    // the 14000 range is flagged in bit 7; values out of their range read 0.
    struct Load {
        uint8_t n, m;
        int hz;
    };
    for (const Load& c : {Load{0x0D, 0x3F, 813},    // 812.5 rounded up
                          Load{0x24, 0x00, 1973},   // 1972.60
                          Load{0xA4, 0x00, 986},    // 36 * 14000 / 511 = 986.30
                          Load{0x0B, 0x00, 0},      // 602.7: not above 625
                          Load{0xFF, 0x00, 0}}) {   // 3479.45 on the 14000 range: not below 1500
        EepromImage image = Blank();
        image.SetByte(0x014E, c.n);
        image.SetByte(0x014F, c.m);
        ChannelRecord rec(&image);
        rec.LoadRecord(kind::TwoToneCode, 1);
        EXPECT_EQ(rec.decodeLow[0], c.hz) << int(c.n) << "," << int(c.m);
        // The range flag follows bit 7 of the first bound byte.
        EXPECT_EQ(rec.rangeFlag[0], (c.n & 0x80) != 0);
    }
    // Storing: n = value * 511 / M, m = 511 - round(n * M / value).
    struct Store {
        int low1, high1, low2, high2;
        uint8_t bytes[8];
    };
    // Example: 990 Hz on the 28000 range gives n = 990 * 511 / 28000 = 18.07, kept as 18 = 0x12,
    // and m = 511 - round(504000 / 990 = 509.09) = 2. 500 Hz takes the 14000 range: n = 18.25
    // gives 18 | 0x80 = 0x92, and m = 511 - 504 = 7.
    for (const Store& c : {Store{990, 1010, 1485, 1515, {0x12, 0x02, 0x12, 0x0C, 0x1B, 0x02, 0x1B, 0x0C}},
                           Store{500, 510, 700, 710, {0x92, 0x07, 0x92, 0x11, 0x99, 0x0B, 0x99, 0x12}}}) {
        EepromImage image = Blank();
        ChannelRecord rec(&image);
        rec.LoadRecord(kind::TwoToneCode, 3);
        rec.decodeLow[0] = c.low1;
        rec.decodeHigh[0] = c.high1;
        rec.decodeLow[1] = c.low2;
        rec.decodeHigh[1] = c.high2;
        rec.StoreRecord(0, 3);
        // Row 3's bounds start at 0x014E + 16 = 0x015E, eight bytes for its two windows.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(image.GetByte(0x015E + i), c.bytes[i]) << c.low1 << " byte " << i;
        rec.LoadRecord(kind::TwoToneCode, 3);
        EXPECT_EQ(rec.decodeLow[0], c.low1);
        EXPECT_EQ(rec.decodeHigh[0], c.high1);
        EXPECT_EQ(rec.decodeLow[1], c.low2);
        EXPECT_EQ(rec.decodeHigh[1], c.high2);
    }
}
