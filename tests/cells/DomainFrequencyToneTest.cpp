// Channel frequencies, tones, the IF frequency, user CTCSS, beeps and user
// tone lengths: bytes to text and typed text to bytes.
#include "cells/CellTestSupport.h"
#include "cells/DomainCodecs.h"
#include "cells/DomainRows.h"
#include "cells/DomainText.h"
#include "cells/LabelTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// List identifiers handed to Choose. kFlex0 picks from the tone names of the overlay, where item
// 52 stores Off. kFlexDtcs picks from a DTCS code list, where item 19 comes back as "023N".
constexpr int kFlex0 = 1;
constexpr int kFlexDtcs = 4;
// Label rows for the receive and transmit frequency cells. Serve looks them up with FindLabelRow.
constexpr int kLabelFreqR = 88;
constexpr int kLabelFreqT = 89;
constexpr int kRow = 5;
// Image address of row kRow's record, taking 20-byte LMR records from 0x0400: 0x0400 + 20 * 5 =
// 0x0464. Channel and the unused-channel test write 0xFF bytes here.
constexpr int kRecordAddress = 0x0400 + 20 * kRow;

// 53 tone names across several lines: item 12 is "100.0", 52 is "Off".
std::vector<std::string> ToneOverlay() {
    // The first section names Flex0 list items for the tone cell. The second lists the CTCSS tones
    // ten to a line, so items 0-49 are numbers and Burst, User and Off are items 50-52. The padded
    // " Burst " entry is still shown and matched as "Burst" in
    // TypedTonesAreDtcsCodesOrNamesOfTheList.
    return {
        "#GI_Sheet_Sel_Mch_CTone_Cells",
        "{(%Flex0[0])}67.0",
        "{(%Flex0[1])}69.3",
        "{(%Flex0[2])}71.9",
        "{(%Flex0[12])}100.0",
        "{(%Flex0[50])}Burst",
        "{(%Flex0[52])}Off",
        "#",
        "#GI_AppItem_Ctcss",
        "67.0,69.3,71.9,74.4,77.0,79.7,82.5,85.4,88.5,91.5",
        "94.8,97.4,100.0,103.5,107.2,110.9,114.8,118.8,123.0,127.3",
        "131.8,136.5,141.3,146.2,151.4,156.7,159.8,162.2,165.5,167.9",
        "171.3,173.8,177.3,179.9,183.5,186.2,189.9,192.8,196.6,199.5",
        "203.5,206.5,210.7,218.1,225.7,229.1,233.6,241.8,250.3,254.1",
        " Burst , User, Off",
        "#",
    };
}

// Each test gets a fresh bench built from ToneOverlay. refusals_ is declared first, so it is built
// before the bench and outlives it. ctx_ binds to bench_.ctx, so it must stay declared after
// bench_.
class Domain : public testing::Test {
protected:
    RefusalCatcher refusals_;
    CellBench bench_{ToneOverlay()};
    CellContext& ctx_ = bench_.ctx;

    // Channel kRow of an LMR image: used with the frequencies given, or
    // erased (not used) when rx is 0.
    void Channel(int rx, int tx) {
        // The erase path only overwrites the first six record bytes with 0xFF and reloads. It does
        // not set resultIndex.
        if (rx == 0) {
            for (int i = 0; i < 6; ++i) bench_.image.SetByte(kRecordAddress + i, 0xFF);
            bench_.record.LoadRecord(kind::ChannelLmr, kRow);
            return;
        }
        // Storing and reloading puts rx and tx into the image bytes. This way, later loads in
        // Serve see them rather than unsaved record fields.
        bench_.record.LoadRecord(kind::ChannelLmr, kRow);
        bench_.record.used = true;
        bench_.record.rxFrequency = rx;
        bench_.record.txFrequency = tx;
        bench_.record.StoreAndReload();
        // Points the context's result index at the row the cells are served for.
        bench_.ctx.resultIndex = kRow;
    }
    // Serves the label row as the dispatcher does, on a fresh load of the record.
    CellCall& Serve(int label, bool interactive = true) {
        // Reloading before every serve drops any record edits not yet stored, so each call starts
        // from what the image holds.
        bench_.record.LoadRecord(kind::ChannelLmr, kRow);
        // The call lives in call_, so the returned reference stays valid until the next Serve
        // replaces it. FindLabelRow is dereferenced unchecked, so the label must exist.
        call_ = std::make_unique<CellCall>(bench_.Call(interactive));
        EXPECT_TRUE(ServeDomainRow(*call_, *FindLabelRow(label)));
        return *call_;
    }
    // Bits 2-3 of the cell definition's options. In these tests 1 goes with the "<-" arrow and 2
    // with a shown value; for example, options 0x08 gives 2.
    int DisplayMode() const { return (bench_.definition.options >> 2) & 3; }
    // Copies n image bytes starting at a. Tests snapshot 0x4000 bytes from 0 to prove a refusal
    // wrote nothing.
    std::vector<uint8_t> Bytes(int a, int n) const {
        std::vector<uint8_t> v(static_cast<size_t>(n));
        bench_.image.ReadBlock(a, v.data(), n);
        return v;
    }
    std::unique_ptr<CellCall> call_;
};

// ------------------------------------------------------------ raster

TEST(FrequencyRaster, TypedFrequenciesSnapWithinTheirResolution) {
    // expected -1 means SnapFrequency must return an empty optional.
    struct Case {
        int typed;
        int expected;  // -1: no raster frequency there
    } cases[] = {
        {145500000, 145500000},  // 5 kHz
        {145503000, -1},         // 1 kHz resolution, nothing at 145.503
        {145506250, 145506250},  // 6.25 kHz
        {145507500, 145507500},  // 7.5 kHz
        {145012500, 145012500},  // 12.5 kHz channel
        {145025000, 145025000},  // 25 kHz channel
        {446006200, 446006250},  // .5 of a 100 Hz step up to the raster
        {145501200, -1},         // 145.50125 lies beyond the typed 100 Hz
        {145501000, -1},         // 145.50125 is no 5 / 6.25 / 7.5 kHz multiple
        {0, 0},
        {799995000, 799995000},  // highest storable
        {799999999, -1},
        {800000000, -1},
    };
    // A typed value snaps only to a raster point inside half of its last typed digit. For
    // 446006200 the last digit is 100 Hz, so ±50 Hz reaches 446006250. For 145503000 the window
    // 145.5025-145.5035 MHz holds no 5, 6.25 or 7.5 kHz point.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto snapped = domain::SnapFrequency(c.typed);
        // value_or(-1) makes an unexpected empty result fail as -1 instead of throwing.
        if (c.expected < 0) EXPECT_FALSE(snapped.has_value());
        else EXPECT_EQ(snapped.value_or(-1), c.expected);
    }
}

// ------------------------------------------------------------ frequency cells

TEST_F(Domain, TypedReceiveFrequenciesAreStoredOrRefusedWithTheImageUntouched) {
    // shown is the value served back, always five decimals; a stored of 0 marks an entry that must
    // be refused.
    struct Case {
        const char* typed;
        int stored;  // 0: refused
        const char* shown;
    } cases[] = {
        {"145.5", 145500000, "145.50000"},
        {"145.50625", 145506250, "145.50625"},
        {"446.0062", 446006250, "446.00625"},
        {" 146.0125 MHz", 146012500, "146.01250"},
        {"146.025", 146025000, "146.02500"},
        {"799.995", 799995000, "799.99500"},
        {"0.005", 5000, "0.00500"},
        {"145.503", 0, nullptr},
        {"800", 0, nullptr},
        {"1.2.3", 0, nullptr},
        {"abc", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Every case restarts from a duplex 150/155 MHz channel and snapshots the image. A refusal
        // can then be proved as no changed byte and an unchanged receive frequency.
        Channel(150000000, 155000000);
        refusals_.messages.clear();
        const std::vector<uint8_t> before = Bytes(0, 0x4000);
        // Commit only sets the typed text; the following Serve applies it to the receive row.
        bench_.Commit(c.typed);
        Serve(kLabelFreqR);
        bench_.record.LoadRecord(kind::ChannelLmr, kRow);
        if (c.stored == 0) {
            EXPECT_EQ(Bytes(0, 0x4000), before);
            ASSERT_EQ(refusals_.messages.size(), 1u);
            EXPECT_EQ(bench_.record.rxFrequency, 150000000);
        } else {
            EXPECT_TRUE(refusals_.messages.empty());
            EXPECT_EQ(bench_.record.rxFrequency, c.stored);
            EXPECT_EQ(bench_.record.txFrequency, 155000000);  // duplex: transmit stays
            // With no key and a display-only call, the cell just renders the stored value, e.g. "
            // 146.0125 MHz" comes back as "146.01250".
            bench_.Key(kKeyNone);
            Serve(kLabelFreqR, false);
            EXPECT_EQ(ctx_.displayText, c.shown);
        }
    }
}

// The message repeats the typed text and names the three rasters it fell outside.
TEST_F(Domain, RefusalsSayWhy) {
    Channel(150000000, 150000000);
    bench_.Commit("145.503");
    Serve(kLabelFreqR);
    ASSERT_EQ(refusals_.messages.size(), 1u);
    EXPECT_EQ(refusals_.messages[0], "145.503 MHz is not on a 5, 6.25 or 7.5 kHz raster.");
}

// Channel(0, 0) erases the row, so its first bytes read as 0xFF.
TEST_F(Domain, AFrequencyOnAnUnusedChannelMakesItAnOpenSimplexChannel) {
    Channel(0, 0);
    // An erased row: its 0xFF bytes read as channel and transmit inhibit.
    bench_.image.SetByte(kRecordAddress, 0xFF);
    bench_.image.SetByte(kRecordAddress + 3, 0xFF);
    bench_.Key(kKeyNone);
    Serve(kLabelFreqR, false);
    // An unused channel shows an empty receive cell.
    EXPECT_EQ(ctx_.displayText, "");

    // Typing a receive frequency marks the row used, copies it to transmit, and clears flag bits
    // 0-1.
    bench_.Commit("145.5");
    Serve(kLabelFreqR);
    bench_.record.LoadRecord(kind::ChannelLmr, kRow);
    EXPECT_TRUE(bench_.record.used);
    EXPECT_EQ(bench_.record.rxFrequency, 145500000);
    EXPECT_EQ(bench_.record.txFrequency, 145500000);
    EXPECT_EQ(bench_.record.flags & 0x03, 0) << "a new channel must receive and transmit";

    bench_.Key(kKeyNone);
    // With transmit equal to receive, the transmit cell shows the arrow in display mode 1, while
    // receive shows the number in mode 2.
    Serve(kLabelFreqT, false);
    EXPECT_EQ(ctx_.displayText, "<-");
    EXPECT_EQ(DisplayMode(), 1);
    Serve(kLabelFreqR, false);
    EXPECT_EQ(ctx_.displayText, "145.50000");
    EXPECT_EQ(DisplayMode(), 2);
}

// On a simplex channel, the receive edit to 146 drags transmit along. Typing a different transmit
// (146.6) then leaves receive alone and shows its own value in mode 2.
TEST_F(Domain, TransmitFollowsReceiveOnlyOnSimplexChannels) {
    Channel(145500000, 145500000);
    bench_.Commit("146");
    Serve(kLabelFreqR);
    bench_.record.LoadRecord(kind::ChannelLmr, kRow);
    EXPECT_EQ(bench_.record.txFrequency, 146000000);

    bench_.Commit("146.6");
    Serve(kLabelFreqT);
    bench_.record.LoadRecord(kind::ChannelLmr, kRow);
    EXPECT_EQ(bench_.record.rxFrequency, 146000000);
    EXPECT_EQ(bench_.record.txFrequency, 146600000);
    bench_.Key(kKeyNone);
    Serve(kLabelFreqT, false);
    EXPECT_EQ(ctx_.displayText, "146.60000");
    EXPECT_EQ(DisplayMode(), 2);
}

// Enter, Space and '=' seed the whole value selected; caret 0 with length 9 covers "145.50000".
// '.' keeps the value with the caret after its dot, at 4. A digit replaces the text with itself.
// '=' on transmit seeds the receive value 145.50000 rather than transmit's 146.10000.
TEST_F(Domain, FrequencyKeysOpenTheEditor) {
    struct Case {
        int label;
        int key;
        const char* seed;
        int caretStart;
        int caretLength;
    } cases[] = {
        {kLabelFreqR, kKeyEnter, "145.50000", 0, 9},
        {kLabelFreqR, kKeySpace, "145.50000", 0, 9},
        {kLabelFreqR, '.', "145.50000", 4, 0},
        {kLabelFreqR, '4', "4", 1, 0},
        {kLabelFreqT, '=', "145.50000", 0, 9},
        {kLabelFreqT, kKeyEnter, "146.10000", 0, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Channel(145500000, 146100000);
        bench_.Key(c.key);
        CellCall& call = Serve(c.label);
        EXPECT_EQ(call.result, kResultEditor);
        EXPECT_EQ(ctx_.displayText, c.seed);
        EXPECT_EQ(ctx_.caretStart, c.caretStart);
        EXPECT_EQ(ctx_.caretLength, c.caretLength);
    }
    // A display-only call never opens anything.
    bench_.Key('4');
    // Without interactive, even a digit key yields kResultNone.
    EXPECT_EQ(Serve(kLabelFreqR, false).result, kResultNone);
}

// ------------------------------------------------------------ tones

struct ToneCase {
    const char* typed;
    bool accepted;
    ToneSetting tone;
    const char* shown;
};

TEST_F(Domain, TypedTonesAreDtcsCodesOrNamesOfTheList) {
    const ToneCase cases[] = {
        {"023i", true, {.on = true, .dtcs = true, .inverted = true, .dtcsCode = 19}, "023I"},
        {"023", true, {.on = true, .dtcs = true, .dtcsCode = 19}, "023N"},
        {" 023n ", true, {.on = true, .dtcs = true, .dtcsCode = 19}, "023N"},
        {"754I", true, {.on = true, .dtcs = true, .inverted = true, .dtcsCode = 492}, "754I"},
        {"100", true, {.on = true, .dtcs = true, .dtcsCode = 64}, "100N"},  // three octal digits: DTCS first
        {"100.", true, {.on = true, .ctcssIndex = 12}, "100.0"},
        {"b", true, {.on = true, .ctcssIndex = 50}, "Burst"},  // one character, one match
        {"6", false, {}, nullptr},      // one character, several matches (67.0, 69.3)
        {"71", true, {.on = true, .ctcssIndex = 2}, "71.9"},
        {"of", true, {.on = false, .ctcssIndex = 0}, "Off"},
        {"089", false, {}, nullptr},    // 8 is no octal digit, and no tone is called so
        {"023X", false, {}, nullptr},
        {"100.1", false, {}, nullptr},  // a number that is not in the list
        {"0234", false, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Receive starts at index 1 and transmit at index 2. Since they differ, transmit must
        // never follow, which the last check of each case asserts.
        bench_.record.LoadRecord(kind::ToneTable, 0);
        bench_.record.rxTone = {.on = true, .ctcssIndex = 1};
        bench_.record.txTone = {.on = true, .ctcssIndex = 2};
        refusals_.messages.clear();
        bench_.Commit(c.typed);
        CellCall call = bench_.Call();
        // The false argument serves the receive tone; the result is 1 when a tone was stored and 0
        // when refused.
        EXPECT_EQ(ToneCell(call, false), c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_EQ(bench_.record.rxTone, c.tone);
            EXPECT_TRUE(refusals_.messages.empty());
            bench_.Key(kKeyNone);
            CellCall show = bench_.Call(false);
            ToneCell(show, false);
            EXPECT_EQ(ctx_.displayText, c.shown);
        } else {
            // A refusal leaves the receive tone as it was and adds exactly one message.
            EXPECT_EQ(bench_.record.rxTone, (ToneSetting{.on = true, .ctcssIndex = 1}));
            EXPECT_EQ(refusals_.messages.size(), 1u);
        }
        EXPECT_EQ(bench_.record.txTone, (ToneSetting{.on = true, .ctcssIndex = 2}));
    }
}

// These run on the transmit tone (true), through StoreAndReload. They cover both polarities, code
// 0 ("000N") and the highest three-octal-digit code ("777I" = 511).
TEST_F(Domain, TonesSurviveTheImageForEveryPolarity) {
    for (const char* typed : {"023N", "023I", "777I", "000N"}) {
        SCOPED_TRACE(typed);
        bench_.record.LoadRecord(kind::ToneTable, 3);
        bench_.Commit(typed);
        CellCall call = bench_.Call();
        ASSERT_EQ(ToneCell(call, true), 1);
        bench_.record.StoreAndReload();
        bench_.Key(kKeyNone);
        CellCall show = bench_.Call(false);
        ToneCell(show, true);
        EXPECT_EQ(ctx_.displayText, typed);
    }
}

TEST_F(Domain, SpaceTogglesDtcsPolarityAndStepsCtcss) {
    bench_.record.LoadRecord(kind::ToneTable, 0);
    bench_.record.rxTone = {.on = true, .dtcs = true, .dtcsCode = 19};
    bench_.record.txTone = bench_.record.rxTone;
    for (const char* expected : {"023I", "023N"}) {
        bench_.Key(kKeySpace);
        CellCall call = bench_.Call();
        EXPECT_EQ(ToneCell(call, false), 1);
        EXPECT_EQ(ctx_.displayText, expected);
    }
    // Receive and transmit were equal, so transmit followed every change.
    EXPECT_EQ(bench_.record.txTone, bench_.record.rxTone);

    // On a CTCSS tone, Space moves index 2 (71.9) to index 12 (100.0). Transmit held another tone,
    // so it stays at index 0.
    bench_.record.rxTone = {.on = true, .ctcssIndex = 2};
    bench_.record.txTone = {.on = true, .ctcssIndex = 0};
    bench_.Key(kKeySpace);
    CellCall call = bench_.Call();
    EXPECT_EQ(ToneCell(call, false), 1);
    EXPECT_EQ(bench_.record.rxTone, (ToneSetting{.on = true, .ctcssIndex = 12}));
    EXPECT_EQ(bench_.record.txTone, (ToneSetting{.on = true, .ctcssIndex = 0}));
}

// The arrow needs transmit on and equal to receive in every field. Two off tones show "Off", and
// the same DTCS code with another polarity shows its own value, both in mode 2.
TEST_F(Domain, TransmitToneShowsAnArrowOnlyWhenOnAndEqual) {
    struct Case {
        ToneSetting rx, tx;
        const char* shown;
        int mode;
    } cases[] = {
        {{.on = true, .ctcssIndex = 12}, {.on = true, .ctcssIndex = 12}, "<-", 1},
        {{.on = true, .ctcssIndex = 12}, {.on = true, .ctcssIndex = 0}, "67.0", 2},
        {{}, {}, "Off", 2},
        {{.on = true, .dtcs = true, .dtcsCode = 19}, {.on = true, .dtcs = true, .inverted = true, .dtcsCode = 19}, "023I", 2},
    };
    for (const auto& c : cases) {
        bench_.record.LoadRecord(kind::ToneTable, 0);
        bench_.record.rxTone = c.rx;
        bench_.record.txTone = c.tx;
        bench_.Key(kKeyNone);
        CellCall call = bench_.Call(false);
        ToneCell(call, true);
        EXPECT_EQ(ctx_.displayText, c.shown);
        EXPECT_EQ(DisplayMode(), c.mode);
    }
}

// The feedback hook is a captureless lambda plus a void* to fed. The cell hands it the text and
// selection it wants in the editor.
TEST_F(Domain, ACodeFromTheDtcsListGoesBackToTheEditor) {
    struct Fed {
        std::string text;
        int start = -1, length = -1;
    } fed;
    ctx_.editorFeedback = {[](void* d, const std::string& t, int s, int l, int) {
                               auto* f = static_cast<Fed*>(d);
                               f->text = t;
                               f->start = s;
                               f->length = l;
                           },
                           &fed};
    bench_.record.LoadRecord(kind::ToneTable, 0);
    bench_.record.rxTone = {.on = true, .ctcssIndex = 1};
    bench_.Choose(kFlexDtcs, 19);
    CellCall call = bench_.Call();
    // Picking DTCS item 19 stores nothing and returns 0. It sends "023N" fully selected (start 0,
    // length 4) to the editor and keeps the receive tone.
    EXPECT_EQ(ToneCell(call, false), 0);
    EXPECT_EQ(fed.text, "023N");
    EXPECT_EQ(fed.start, 0);
    EXPECT_EQ(fed.length, 4);
    EXPECT_EQ(bench_.record.rxTone, (ToneSetting{.on = true, .ctcssIndex = 1}));
}

// Choosing item 52 from the name list turns the tone off (a default ToneSetting) and shows "Off".
// A typed '1' opens the editor with "1" and returns 0.
TEST_F(Domain, ToneListChoiceAndTypedCharacters) {
    bench_.record.LoadRecord(kind::ToneTable, 0);
    bench_.record.rxTone = {.on = true, .dtcs = true, .dtcsCode = 19};
    bench_.Choose(kFlex0, 52);
    CellCall call = bench_.Call();
    EXPECT_EQ(ToneCell(call, false), 1);
    EXPECT_EQ(bench_.record.rxTone, ToneSetting{});
    EXPECT_EQ(ctx_.displayText, "Off");

    bench_.Key('1');
    CellCall typed = bench_.Call();
    EXPECT_EQ(ToneCell(typed, false), 0);
    EXPECT_EQ(typed.result, kResultEditor);
    EXPECT_EQ(ctx_.displayText, "1");
}

// ------------------------------------------------------------ IF, user CTCSS, beeps, lengths

TEST_F(Domain, IfFrequencyBytesAndText) {
    // The expected bytes carry the MHz digits one per nibble, and a minus sets the top bit of the
    // first byte (0x81 for -10.7). Shown text is padded to nine characters, and 150 clamps to
    // 99.975.
    struct Case {
        const char* typed;
        uint8_t bytes[3];
        const char* shown;
        bool refused;
    } cases[] = {
        {"21.7", {0x02, 0x17, 0x00}, " 21.70000", false},
        {"-10.7", {0x81, 0x07, 0x00}, "-10.70000", false},
        {"0.45", {0x00, 0x04, 0x50}, "  0.45000", false},
        {"150", {0x09, 0x99, 0x75}, " 99.97500", false},  // limited to 99.975
        {"21.71", {0x05, 0x55, 0x55}, nullptr, true},     // not on 25 kHz: bytes kept
        {"x", {0x05, 0x55, 0x55}, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Resetting the three bytes each case lets a refusal be checked as the start bytes
        // surviving.
        const uint8_t start[3] = {0x05, 0x55, 0x55};
        bench_.image.WriteBlock(0x12, start, 3);
        refusals_.messages.clear();
        bench_.Commit(c.typed);
        CellCall call = bench_.Call();
        EXPECT_EQ(IfFrequencyCell(call), c.refused ? 0 : 1);
        EXPECT_EQ(Bytes(0x12, 3), std::vector<uint8_t>(c.bytes, c.bytes + 3));
        EXPECT_EQ(refusals_.messages.size(), c.refused ? 1u : 0u);
        // Refused cases leave the display text unchecked.
        if (c.shown) {
            EXPECT_EQ(ctx_.displayText, c.shown);
        }
    }
}

// Bytes 0x1A6 and 0x1A7 hold k and e. Every case fits shown = 38400 / (k * 2^(2-e)). For 100 Hz, e
// = 1 gives k = 38400 / 200 = 192, while e = 2 would need 384, beyond a byte.
TEST_F(Domain, UserCtcssPicksTheFinestDividerThatFits) {
    struct Case {
        const char* typed;
        int k, e;
        const char* shown;
    } cases[] = {
        {"100", 192, 1, "100.0"},  // e = 2 would need k = 384
        {"67", 143, 0, " 67.1"},
        {"250", 154, 2, "249.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        bench_.Commit(c.typed);
        CellCall call = bench_.Call();
        EXPECT_EQ(UserCtcssCell(call), 1);
        EXPECT_EQ(bench_.image.GetByte(0x1A6), c.k);
        EXPECT_EQ(bench_.image.GetByte(0x1A7), c.e);
        bench_.Key(kKeyNone);
        CellCall show = bench_.Call(false);
        UserCtcssCell(show);
        EXPECT_EQ(ctx_.displayText, c.shown);
    }
    // A divider of 0 reads as 1 and an exponent above 2 as 2 (no division by zero).
    bench_.image.SetByte(0x1A6, 0);
    // Clamped to k = 1 and e = 2, the formula gives 38400 / 1 = 38400.0.
    bench_.image.SetByte(0x1A7, 9);
    bench_.Key(kKeyNone);
    CellCall show = bench_.Call(false);
    UserCtcssCell(show);
    EXPECT_EQ(ctx_.displayText, "38400.0");
}

// Byte 191 shows 400 Hz and typing 400 stores 191 back. Here a smaller byte means a higher tone:
// 26 is 2844 Hz and 25 is 2954 Hz.
TEST_F(Domain, BeepFrequencyBytes) {
    bench_.image.SetByte(0x45, 191);
    bench_.Key(kKeyNone);
    CellCall show = bench_.Call(false);
    BeepFrequencyCell(show, 0x45);
    EXPECT_EQ(ctx_.displayText, "400");

    bench_.image.SetByte(0x45, 0);
    bench_.Commit("400");
    CellCall call = bench_.Call();
    EXPECT_EQ(BeepFrequencyCell(call, 0x45), 1);
    EXPECT_EQ(bench_.image.GetByte(0x45), 191);

    // Near the top one Hz does not move the byte; a step keeps going until it does.
    bench_.image.SetByte(0x45, 26);  // 2844 Hz
    // Space from byte 26 lands on 25, so the step grows until the byte changes.
    bench_.Key(kKeySpace);
    CellCall step = bench_.Call();
    EXPECT_EQ(BeepFrequencyCell(step, 0x45), 1);
    EXPECT_EQ(bench_.image.GetByte(0x45), 25);
    EXPECT_EQ(ctx_.displayText, "2954");
}

// Storing an encode tone also rewrites decode window 0 and reports kChangedOthers. The stored tone
// may miss the typed value by 1 %.
TEST_F(Domain, UserToneEncodeRewritesTheDecodeWindowAroundIt) {
    for (const char* typed : {"1000", "400", "3000", "1750"}) {
        SCOPED_TRACE(typed);
        bench_.record.LoadRecord(kind::UserTone, 4);
        bench_.Commit(typed);
        CellCall call = bench_.Call();
        EXPECT_EQ(UserToneEncodeCell(call), 1);
        EXPECT_TRUE(call.resultFlags & kChangedOthers);
        bench_.record.LoadRecord(kind::UserTone, 4);
        const int f = bench_.record.encodeFrequency;
        EXPECT_NEAR(f, std::atoi(typed), std::atoi(typed) / 100);
        // The window reaches at least 2 % either side (inside 400-3000), and
        // not more than the stored resolution beyond it.
        const int low = std::max(400, static_cast<int>(0.98 * f));
        // For f = 1000: low = 980 and high = min(3000, 1021) = 1021. decodeLow must lie in 930-980
        // and decodeHigh in 1021-1071, f / 20 being the allowed overshoot.
        const int high = std::min(3000, static_cast<int>(1.02 * f + 1));
        EXPECT_LE(bench_.record.decodeLow[0], low);
        EXPECT_GE(bench_.record.decodeLow[0], low - f / 20);
        EXPECT_GE(bench_.record.decodeHigh[0], high);
        EXPECT_LE(bench_.record.decodeHigh[0], high + f / 20);
    }
    // A step always moves the stored tone, though the period is coarse.
    bench_.record.LoadRecord(kind::UserTone, 4);
    const int before = bench_.record.encodeFrequency;
    bench_.Key(kKeySpace);
    CellCall step = bench_.Call();
    EXPECT_EQ(UserToneEncodeCell(step), 1);
    bench_.record.LoadRecord(kind::UserTone, 4);
    EXPECT_GT(bench_.record.encodeFrequency, before);
}

// The bool picks the high bound (true) or low bound (false). Flags are cleared before each high
// edit, so only that call's conflict is seen. 1100 above a low of 1000 is fine; 900 below it is
// stored anyway but raises kFlagConflict.
TEST_F(Domain, UserToneDecodeBoundsMarkAConflictWhenCrossed) {
    bench_.record.LoadRecord(kind::UserTone, 1);
    bench_.Commit("1000");
    CellCall low = bench_.Call();
    EXPECT_EQ(UserToneDecodeCell(low, false), 1);
    bench_.Commit("1100");
    ctx_.flags = 0;
    CellCall wide = bench_.Call();
    EXPECT_EQ(UserToneDecodeCell(wide, true), 1);
    EXPECT_FALSE(ctx_.flags & kFlagConflict);
    bench_.Commit("900");
    ctx_.flags = 0;
    CellCall high = bench_.Call();
    EXPECT_EQ(UserToneDecodeCell(high, true), 1);
    EXPECT_TRUE(ctx_.flags & kFlagConflict);
    bench_.record.LoadRecord(kind::UserTone, 1);
    EXPECT_NEAR(bench_.record.decodeLow[0], 1000, 10);
    EXPECT_NEAR(bench_.record.decodeHigh[0], 900, 10);
}

// Byte 2 shows "  0.018" seconds. The cases fit about 9.1 ms per step: 0.1 s gives 11, 2.327 s is
// the top byte 255, 9 clamps to 255 and 0 stores 0.
TEST_F(Domain, UserToneLengthInMilliseconds) {
    bench_.image.SetByte(0x19C, 2);
    bench_.Key(kKeyNone);
    CellCall show = bench_.Call(false);
    UserToneLengthCell(show, 0x19C);
    EXPECT_EQ(ctx_.displayText, "  0.018");

    struct Case {
        const char* typed;
        int n;
    } cases[] = {{"0.018", 2}, {"0.1", 11}, {"2.327", 255}, {"9", 255}, {"0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        bench_.Commit(c.typed);
        CellCall call = bench_.Call();
        EXPECT_EQ(UserToneLengthCell(call, 0x19C), 1);
        EXPECT_EQ(bench_.image.GetByte(0x19C), c.n);
    }
}

}  // namespace
