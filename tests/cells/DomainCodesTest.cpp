// Names, comments, patterns, debug bytes and the signalling codecs: DTMF,
// 5-tone, number sets, digit strings, special digits, code lists, key
// assignments, channel attributes, the MSK individual range and 2-tone.
#include "cells/CellTestSupport.h"
#include "cells/DomainCodecs.h"
#include "definitions/DisplayPreview.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// List kinds used as link labels; they match the %Flex0, %Flex1 and %FlexKeyOpt entries of the
// overlay.
constexpr int kFlex0 = 1;
constexpr int kFlex1 = 2;
constexpr int kFlexKeyOpt = 5;

// Each section opens with #Key_Cells and closes with a lone #; entries read {(%Kind[value])}Text,
// with several on one line when split by |. Cells name a section by its key without the _Cells
// suffix.
std::vector<std::string> Overlay() {
    return {
        "#GI_Sheet_Sel_Keys_Lmr_Cells",
        "{(%Flex0[0])}Off",
        "{(%Flex0[29])}Power",
        "{(%Flex0[30])}Monitor",
        "{(%Flex0[5])}Scan",
        "#",
        "#GI_Sheet_Sel_Keys_Pmr_Cells",
        "{(%Flex0[30])}PMR monitor",
        "#",
        "#GI_Sheet_Sel_KeyDisp_KeyOpt_HL_Cells",
        "{(%FlexKeyOpt[0])}Low|{(%FlexKeyOpt[1])}High",
        "#",
        "#GI_Sheet_Sel_RxC_AbcSel_Cells",
        "{(%Flex0[0])}Off",
        "{(%Flex0[1])}Code...",
        "{(%Flex0[33])}All",
        "#",
        "#GI_Sheet_Sel_RxC_AbcCode_Cells",
        "{(%Flex1[1])}1|{(%Flex1[2])}2|{(%Flex1[3])}3",
        "#",
        "#GI_Sheet_Sel_Mch_2Tone_Cells",
        "{(%Flex0[0])}Off",
        "{(%Flex0[1])}100|{(%Flex0[2])}250|{(%Flex0[3])}300",
        "#",
        "#GI_Sheet_Sel_Rpt1_Cells",
        "{(%Flex0[0])}Off|{(%Flex0[255])}Flag",
        "{(%Flex0[10])}Code...",
        "#",
        "#GI_Sheet_Sel_Rpt2_Cells",
        "{(%Flex1[10])}10|{(%Flex1[20])}20|{(%Flex1[15])}15",
        "#",
        "#GI_Sheet_Sel_2T_Code_Type_Cells",
        "{(%Flex0[0])}Single|{(%Flex0[1])}Double",
        "#",
    };
}

class Codes : public testing::Test {
protected:
    // Declared before the bench, so its hub is in place for every call the bench makes.
    RefusalCatcher refusals_;
    CellBench bench_{Overlay()};
    // Alias of the bench context, where cells leave displayText and their other outputs.
    CellContext& ctx_ = bench_.ctx;

    // Reads n bytes of the bench image starting at address a.
    std::vector<uint8_t> Bytes(int a, int n) const {
        std::vector<uint8_t> v(static_cast<size_t>(n));
        bench_.image.ReadBlock(a, v.data(), n);
        return v;
    }
};

// ------------------------------------------------------------ names and comments

TEST_F(Codes, TextFieldsArePaddedShownTrimmedAndEditedInTheTextEntry) {
    std::string field(16, ' ');
    // The committed text is padded with spaces to fill the 16-byte field, while the shown text is
    // trimmed.
    bench_.Commit("CH 1");
    CellCall call = bench_.Call();
    EXPECT_EQ(TextCell(call, field, 16), 1);
    EXPECT_EQ(field, "CH 1            ");
    EXPECT_EQ(ctx_.displayText, "CH 1");

    bench_.Choose(kFlex0, 0);
    bench_.link.inputText = std::string(40, 'x');  // longer than the field: cut
    CellCall chosen = bench_.Call();
    EXPECT_EQ(TextCell(chosen, field, 32), 1);
    EXPECT_EQ(field, std::string(32, 'x'));

    // Enter and BackSpace seed the entry with the trimmed field, and a printable key or space
    // seeds it with that character alone; the dialog's kind is the field length, 16.
    struct Case {
        int key;
        const char* seed;
    } cases[] = {{kKeyEnter, "CH 1"}, {kKeyBackSpace, "CH 1"}, {'Q', "Q"}, {kKeySpace, " "}};
    for (const auto& c : cases) {
        field = "CH 1            ";
        bench_.dialogs.opened.clear();
        bench_.Key(c.key);
        CellCall keyed = bench_.Call();
        // A key returns 0 because nothing is stored until the entry is committed.
        EXPECT_EQ(TextCell(keyed, field, 16), 0);
        EXPECT_EQ(keyed.result, kResultDialog);
        ASSERT_EQ(bench_.dialogs.opened.size(), 1u);
        EXPECT_EQ(bench_.dialogs.opened[0].what, "text");
        EXPECT_EQ(bench_.dialogs.opened[0].key, c.seed);
        EXPECT_EQ(bench_.dialogs.opened[0].kind, 16);
    }
}

TEST_F(Codes, ATextCellPaintsItsCharactersAsTheDisplayDoes) {
    // User character 16 is a full column at the left; the name starts with it.
    const uint8_t pattern[5] = {0xFE, 0, 0, 0, 0};
    // Bit r of a column byte is dot row r, so 0xFE blackens rows 1-7 of the first column; user
    // character 16 takes the five bytes at 0xE0.
    bench_.image.WriteBlock(0xE0, pattern, 5);
    std::string field = std::string("\x10" "A") + std::string(14, ' ');
    // A white canvas wide enough for all 16 characters of the field.
    QImage canvas(7 * 16 + 1, 9, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setPen(Qt::black);
    ctx_.canvas = &painter;
    ctx_.cellRect = canvas.rect();
    bench_.Key(kKeyNone);
    // Non-interactive, with a canvas set: the cell draws the characters itself and leaves
    // displayText empty.
    CellCall call = bench_.Call(false);
    TextCell(call, field, 16);
    painter.end();
    EXPECT_TRUE(ctx_.drawnByServer);
    EXPECT_EQ(ctx_.displayText, "");
    // Dot size 1: character 0 starts at x 1, character 1 at x 7.
    for (int r = 0; r < 8; ++r) EXPECT_EQ(canvas.pixelColor(1, r) == Qt::black, r >= 1) << "row " << r;
    EXPECT_EQ(canvas.pixelColor(7, 1), Qt::white);  // "A" column 0 = FC: rows 2-7
    EXPECT_EQ(canvas.pixelColor(7, 2), Qt::black);
}

TEST_F(Codes, CommentsKeepOnlyPrintableAscii) {
    // 0x00, 0x7F, 0xE9 and 0x1F lie outside printable ASCII and become spaces, both in the shown
    // text and in the bytes written back; only the end of the shown text is trimmed.
    const uint8_t bytes[16] = {'H', 'i', 0x00, 0x7F, 0xE9, ' ', '!', 0x1F, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    bench_.image.WriteBlock(0xC0, bytes, 16);
    bench_.Key(kKeyNone);
    CellCall show = bench_.Call(false);
    EXPECT_EQ(CommentCell(show, 0xC0), 0);
    EXPECT_EQ(ctx_.displayText, "Hi    !");
    EXPECT_EQ(Bytes(0xC0, 16), std::vector<uint8_t>({'H', 'i', ' ', ' ', ' ', ' ', '!', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}));

    bench_.Commit("A much longer comment than fits");
    CellCall call = bench_.Call();
    // Commit returns 1 and keeps only the first 16 characters.
    EXPECT_EQ(CommentCell(call, 0xC0), 1);
    EXPECT_EQ(ctx_.displayText, "A much longer co");
    EXPECT_EQ(bench_.image.GetByte(0xD0), 0);  // the next field is untouched
}

TEST_F(Codes, PatternsAreFortyDotsRowByRow) {
    // "A" of the built-in font as the user's character 3.
    std::string dots;
    // Builds the 40-character dots string row by row: for row r, dot c is bit r of column byte c.
    const uint8_t* a = BuiltInGlyph('A');
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 5; ++c) dots.push_back((a[c] >> r) & 1 ? '1' : '0');
    bench_.Choose(kFlex0, 0);
    bench_.link.inputText = dots;
    CellCall call = bench_.Call();
    // Pattern 3 takes the five bytes 3*5 = 15 past 0xE0, and each byte holds one column of the
    // glyph.
    EXPECT_EQ(PatternCell(call, 3), 1);
    EXPECT_EQ(Bytes(0xE0 + 15, 5), std::vector<uint8_t>({0xFC, 0x22, 0x22, 0x22, 0xFC}));

    // Enter opens the dot editor, seeded with the stored pattern as a dots string.
    bench_.Key(kKeyEnter);
    CellCall enter = bench_.Call();
    PatternCell(enter, 3);
    ASSERT_EQ(bench_.dialogs.opened.size(), 1u);
    EXPECT_EQ(bench_.dialogs.opened[0].what, "dots");
    EXPECT_EQ(bench_.dialogs.opened[0].key, dots);

    // A short string, 40 non-dot characters and a digit other than 0 or 1 are each refused with
    // one message, and the stored bytes stay as they were.
    for (const char* bad : {"0101", "", "2"}) {
        refusals_.messages.clear();
        bench_.Commit(std::string(bad) + (std::string(bad).empty() ? std::string(40, 'x') : std::string()));
        CellCall c = bench_.Call();
        EXPECT_EQ(PatternCell(c, 3), 0);
        EXPECT_EQ(refusals_.messages.size(), 1u);
        EXPECT_EQ(Bytes(0xE0 + 15, 5), std::vector<uint8_t>({0xFC, 0x22, 0x22, 0x22, 0xFC}));
    }
}

TEST_F(Codes, DebugBytesInHexRedWhenTheyDiffer) {
    EepromImage reference;
    // The reference is all zero, so the 0x0A in the image differs and is shown red (textColour
    // 255).
    reference.Resize(0x4001);
    bench_.image.SetByte(0x123, 0x0A);
    bench_.Key(kKeyNone);
    CellCall show = bench_.Call(false);
    DebugByteCell(show, 0x123, &reference);
    EXPECT_EQ(ctx_.displayText, "0A");
    EXPECT_EQ(ctx_.textColour, 255u);

    // Typed hex skips non-hex characters and keeps at most two digits: "0x1c" gives 0x01, "ABC"
    // gives 0xAB and a single "f" gives 0x0F.
    struct Case {
        const char* typed;
        int value;
    } cases[] = {{"f", 0x0F}, {"7e", 0x7E}, {"0x1c", 0x01}, {"ABC", 0xAB}};
    for (const auto& c : cases) {
        bench_.Commit(c.typed);
        CellCall call = bench_.Call();
        EXPECT_EQ(DebugByteCell(call, 0x123, nullptr), 1);
        EXPECT_EQ(bench_.image.GetByte(0x123), c.value) << c.typed;
    }
    bench_.Choose(kFlex0, 0);
    // From the bit dialog the byte arrives shifted left by 18, in bits 25..18.
    bench_.link.inputText = std::to_string(0x5Au << 18);
    CellCall bits = bench_.Call();
    EXPECT_EQ(DebugByteCell(bits, 0x123, nullptr), 1);
    EXPECT_EQ(bench_.image.GetByte(0x123), 0x5A);
}

// ------------------------------------------------------------ DTMF and 5-tone

TEST_F(Codes, DtmfDigitsIncludingAtoDStarAndHash) {
    // Letters are upper-cased, separators are dropped and E and F read as * and #; a code longer
    // than 16 digits is cut.
    struct Case {
        const char* typed;
        const char* shown;
        int count;
    } cases[] = {
        {"12*#", "12*#", 4},
        {"abcd", "ABCD", 4},
        {"0123456789ABCD*#", "0123456789ABCD*#", 16},
        {"0123456789ABCD*#99", "0123456789ABCD*#", 16},  // longest: cut at 16
        {"1-2 3", "123", 3},
        {"", "", 0},                                     // empty code
        {"ef", "*#", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Reloaded for each case so every commit starts from stored row 2.
        bench_.record.LoadRecord(kind::Dtmf, 2);
        bench_.Commit(c.typed);
        CellCall call = bench_.Call();
        EXPECT_EQ(DtmfCodeCell(call), 1);
        // StoreAndReload goes through the image, so digitCount is the count as stored.
        bench_.record.StoreAndReload();
        EXPECT_EQ(bench_.record.digitCount, c.count);
        bench_.Key(kKeyNone);
        CellCall show = bench_.Call(false);
        DtmfCodeCell(show);
        EXPECT_EQ(ctx_.displayText, c.shown);
    }
    bench_.record.LoadRecord(kind::Dtmf, 2);
    bench_.Commit("12*#");
    CellCall call = bench_.Call();
    DtmfCodeCell(call);
    bench_.record.StoreAndReload();
    // Two digits per byte with the first in the high nibble, so "12*#" packs to 0x12 0xEF; the
    // digit count sits eight bytes further on.
    EXPECT_EQ(Bytes(0x220 + 18, 2), std::vector<uint8_t>({0x12, 0xEF}));
    EXPECT_EQ(bench_.image.GetByte(0x220 + 18 + 8), 4);
}

TEST_F(Codes, FiveToneCodesWithPlusAndRepeatDigits) {
    bench_.image.SetByte(0x4D, 14);  // the repeat tone is E
    // On receive a '+' keeps a 0 nibble and sets a bit in codeByte (0x40 for "1+3"), '*', 'g' and
    // 'e' all store as E and show as *, 'f' is dropped, seven digits at most are kept and unused
    // nibbles are F; transmit drops the '+'.
    struct Case {
        bool receive;
        const char* typed;
        uint8_t code[4];
        uint8_t plusBits;
        const char* shown;
    } cases[] = {
        {true, "1+3", {0x10, 0x3F, 0xFF, 0xFF}, 0x40, "1+3"},
        {true, "12*45g7", {0x12, 0xE4, 0x5E, 0x7F}, 0x00, "12*45*7"},
        {true, "1f2", {0x12, 0xFF, 0xFF, 0xFF}, 0x00, "12"},
        {true, "123456789", {0x12, 0x34, 0x56, 0x7F}, 0x00, "1234567"},
        {false, "1+3", {0x13, 0xFF, 0xFF, 0xFF}, 0x00, "13"},
        {false, "abcde", {0xAB, 0xCD, 0xEF, 0xFF}, 0x00, "ABCD*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        bench_.record.LoadRecord(c.receive ? kind::FiveToneRx : kind::FiveToneTx, 1);
        bench_.Commit(c.typed);
        CellCall call = bench_.Call();
        EXPECT_EQ(FiveToneCodeCell(call, c.receive), 1);
        bench_.record.StoreAndReload();
        EXPECT_EQ(std::vector<uint8_t>(bench_.record.code, bench_.record.code + 4), std::vector<uint8_t>(c.code, c.code + 4));
        if (c.receive) {
            // Bit 0 of codeByte is left out of the comparison.
            EXPECT_EQ(bench_.record.codeByte & 0xFE, c.plusBits);
        }
        bench_.Key(kKeyNone);
        CellCall show = bench_.Call(false);
        FiveToneCodeCell(show, c.receive);
        EXPECT_EQ(ctx_.displayText, c.shown);
    }
    // Text with no usable digit is refused with one message.
    bench_.Commit("xyz");
    CellCall bad = bench_.Call();
    EXPECT_EQ(FiveToneCodeCell(bad, true), 0);
    EXPECT_EQ(refusals_.messages.size(), 1u);
}

// ------------------------------------------------------------ sets, strings, digits

TEST_F(Codes, NumberSetKeysAndText) {
    // BackSpace inverts the set, a digit key adds its number, and the caret always covers one
    // place.
    struct Step {
        int key;
        const char* shown;
    } steps[] = {
        {kKeySpace, "1234567890\n"},  // none set: all
        {kKeyBackSpace, "__________\n"},
        {'3', "__3_______\n"},
        {'0', "__3______0\n"},        // "0" is the number 10
        {kKeyBackSpace, "12_456789_\n"},
        {kKeySpace, "__________\n"},  // some set: none
    };
    int set = 0;
    for (const auto& s : steps) {
        bench_.Key(s.key);
        CellCall call = bench_.Call();
        EXPECT_EQ(NumberSetCell(call, set, 1, 10, 2), 1);
        EXPECT_EQ(ctx_.displayText, s.shown);
        EXPECT_EQ(ctx_.caretLength, 1);
    }
    // Up to 8 numbers live in bits 7 down; more in bits n-1 down.
    set = 0;
    bench_.Key('1');
    CellCall seven = bench_.Call();
    NumberSetCell(seven, set, 1, 7, 0);
    EXPECT_EQ(set, 0x80);
    set = 0;
    CellCall ten = bench_.Call();
    NumberSetCell(ten, set, 1, 10, 2);
    EXPECT_EQ(set, 0x200);
    bench_.Key('9');  // not a member of 1-4
    set = 0;
    CellCall four = bench_.Call();
    // A key outside the set's range returns 0.
    EXPECT_EQ(NumberSetCell(four, set, 1, 4, 0), 0);
}

TEST_F(Codes, NumberSetThroughTheBitDialogAndTyped) {
    int set = 0xA0 | 0x01;  // 1 and 3 set, bit 0 outside the 1-7 set
    bench_.Key(kKeyEnter);
    CellCall enter = bench_.Call();
    NumberSetCell(enter, set, 1, 7, 0);
    ASSERT_EQ(bench_.dialogs.opened.size(), 1u);
    // The dialog gets members as bits counting down from 25: member n is bit 26-n, so members 1
    // and 3 give bits 25 and 23.
    EXPECT_EQ(bench_.dialogs.opened[0].value, (1 << 25) | (1 << 23));  // members 1 and 3

    bench_.Choose(kFlex0, 0);
    bench_.link.inputText = std::to_string((1 << 24) | (1 << 19));  // members 2 and 7
    CellCall chosen = bench_.Call();
    EXPECT_EQ(NumberSetCell(chosen, set, 1, 7, 0), 1);
    // Members 2 and 7 map back to 0x40 and 0x02; bit 0, outside the set, is kept.
    EXPECT_EQ(set, 0x40 | 0x02 | 0x01);

    // A comma list ("1,4" gives 0x80|0x10) or one place per member ("1_3____") is accepted, and
    // empty text clears the set; a digit out of place, an out-of-range digit or an overlong number
    // is refused and leaves 0x0F.
    struct Case {
        const char* typed;
        int set;  // -1: refused
    } cases[] = {{"1,4", 0x90}, {"1_3____", 0xA0}, {"", 0}, {"9", -1}, {"1_4____", -1}, {"99999999999999999999", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        refusals_.messages.clear();
        int s = 0x0F;
        bench_.Commit(c.typed);
        CellCall call = bench_.Call();
        EXPECT_EQ(NumberSetCell(call, s, 1, 7, 0), c.set < 0 ? 0 : 1);
        EXPECT_EQ(s, c.set < 0 ? 0x0F : (c.set | 0x01));
    }
}

TEST_F(Codes, DigitStringsArePaddedAndCut) {
    // Decimal input keeps only digits, pads on the left and keeps the first N, while hex input
    // also reads A-F; the value holds one digit per nibble, so "42" becomes 0x0042, and "zz" is
    // refused with value and text unchanged.
    struct Case {
        const char* typed;
        int digits;
        bool hex;
        uint32_t value;  // starts at 0x1234
        const char* shown;
        bool refused;
    } cases[] = {
        {"0042", 4, false, 0x0042, "0042", false},
        {"42", 4, false, 0x0042, "0042", false},
        {"12345", 4, false, 0x1234, "1234", false},
        {"4a2", 4, false, 0x0042, "0042", false},
        {"beef", 4, true, 0xBEEF, "BEEF", false},
        {"123456", 6, false, 0x123456, "123456", false},
        {"zz", 4, false, 0x1234, "1234", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        refusals_.messages.clear();
        uint32_t v = 0x1234;
        bench_.Commit(c.typed);
        CellCall call = bench_.Call();
        EXPECT_EQ(DigitStringCell(call, v, c.digits, c.hex), c.refused ? 0 : 1);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(ctx_.displayText, c.shown);
        EXPECT_EQ(refusals_.messages.size(), c.refused ? 1u : 0u);
    }
}

TEST_F(Codes, SpecialToneDigitsUpToTheirLimit) {
    // Only the first character counts, as a hex digit no higher than the limit: "F" passes at
    // limit 15 but not at 14, and a refusal leaves the value at 3.
    struct Case {
        const char* typed;
        int limit;
        int value;  // starts at 3
    } cases[] = {{"7", 14, 7}, {"e", 14, 14}, {"F", 14, 3}, {"F", 15, 15}, {"G", 15, 3}, {"12", 15, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        int v = 3;
        bench_.Commit(c.typed);
        CellCall call = bench_.Call();
        SpecialToneDigitCell(call, v, c.limit);
        EXPECT_EQ(v, c.value);
    }
    int v = 15;
    bench_.Key('f');
    CellCall key = bench_.Call();
    SpecialToneDigitCell(key, v, 14);
    EXPECT_EQ(key.result, kResultNone);  // "F" does not open the editor where E is the limit
}

// ------------------------------------------------------------ code lists

TEST_F(Codes, CommonCodesAreNumbersOrListEntries) {
    // "of" and "OFF" match the Off entry, "40" becomes 32 and 0 shows as Off.
    struct Case {
        const char* typed;
        int value;
        const char* shown;
    } cases[] = {{"of", 0, "Off"}, {"OFF", 0, "Off"}, {"12", 12, "12"}, {"40", 32, "32"}, {"0", 0, "Off"}};
    for (const auto& c : cases) {
        int v = 5;
        bench_.Commit(c.typed);
        CellCall call = bench_.Call();
        EXPECT_EQ(CommonCodeCell(call, v), 1);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(ctx_.displayText, c.shown);
    }
    // 33 is the list's All entry.
    int v = 33;
    bench_.Key(kKeyNone);
    CellCall show = bench_.Call(false);
    CommonCodeCell(show, v);
    EXPECT_EQ(ctx_.displayText, "All");

    // Entry 1 of the first list asks for the code in the second list.
    bench_.Choose(kFlex0, 1);
    CellCall first = bench_.Call();
    // The first choice returns 0 and opens the code list by its key.
    EXPECT_EQ(CommonCodeCell(first, v), 0);
    ASSERT_EQ(bench_.dialogs.opened.size(), 1u);
    EXPECT_EQ(bench_.dialogs.opened[0].key, "GI_Sheet_Sel_RxC_AbcCode");
    bench_.Choose(kFlex1, 3);
    CellCall second = bench_.Call();
    EXPECT_EQ(CommonCodeCell(second, v), 1);
    EXPECT_EQ(v, 3);

    // Stepping passes over entry 1.
    v = 0;
    bench_.Key(kKeySpace);
    CellCall step = bench_.Call();
    CommonCodeCell(step, v);
    EXPECT_EQ(v, 33);
}

TEST_F(Codes, TwoLevelCodesTakeTheirRangeFromTheLists) {
    // Typed numbers are held within the second list's lowest and highest values, 10 and 20, so "5"
    // gives 10 and "99" gives 20.
    const std::string first = "GI_Sheet_Sel_Rpt1";
    const std::string second = "GI_Sheet_Sel_Rpt2";
    struct Case {
        const char* typed;
        int value;
        const char* shown;
    } cases[] = {{"5", 10, "10"}, {"15", 15, "15"}, {"99", 20, "20"}, {"off", 0, "Off"}};
    for (const auto& c : cases) {
        int v = 255;
        bench_.Commit(c.typed);
        CellCall call = bench_.Call();
        EXPECT_EQ(TwoLevelCodeCell(call, v, first, second), 1);
        EXPECT_EQ(v, c.value) << c.typed;
        EXPECT_EQ(ctx_.displayText, c.shown);
    }
    // 255 is shown by its entry in the first list, Flag.
    int v = 255;
    bench_.Key(kKeyNone);
    CellCall show = bench_.Call(false);
    TwoLevelCodeCell(show, v, first, second);
    EXPECT_EQ(ctx_.displayText, "Flag");
}

TEST_F(Codes, CellListsMatchTheNearestNumber) {
    // Typed numbers pick the entry with the nearest value among 100, 250 and 300: 275 lies 25 from
    // both 250 and 300 and takes entry 2, while 276 takes 3; mixed text such as "o5" is refused.
    struct Case {
        const char* typed;
        int value;  // starts at 3; -1: refused
    } cases[] = {{"240", 2}, {"275", 2}, {"276", 3}, {"of", 0}, {"0", 0}, {"o5", -1}, {"x", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        refusals_.messages.clear();
        int v = 3;
        bench_.Commit(c.typed);
        CellCall call = bench_.Call();
        EXPECT_EQ(CellListCell(call, v, "GI_Sheet_Sel_Mch_2Tone", 1), c.value < 0 ? 0 : 1);
        EXPECT_EQ(v, c.value < 0 ? 3 : c.value);
        EXPECT_EQ(refusals_.messages.size(), c.value < 0 ? 1u : 0u);
    }
}

TEST_F(Codes, CellListEditorTakesAtMostTenCharacters) {
    // A digit or letter key opens the inline editor seeded with that key and limited to 10
    // characters; nothing is stored yet.
    for (int key : {'7', 'o', 'O'}) {
        int v = 3;
        bench_.Key(key);
        CellCall call = bench_.Call();
        EXPECT_EQ(CellListCell(call, v, "GI_Sheet_Sel_Mch_2Tone", 1), 0);
        EXPECT_EQ(call.result, kResultEditor) << static_cast<char>(key);
        EXPECT_EQ(ctx_.displayText, std::string(1, static_cast<char>(key)));
        EXPECT_EQ(ctx_.editorMaxLength, 10);
    }
}

// ------------------------------------------------------------ keys, attributes, MSK, 2-tone

TEST_F(Codes, KeyAssignmentsShowTheirHighLowOption) {
    // The code is at 0x54 and its options are in byte 0x60: code 29 reads bit 5, code 30 reads bit
    // 6, and code 5 shows no option.
    struct Case {
        ModelType model;
        int code;
        uint8_t options;
        const char* shown;
    } cases[] = {
        {ModelType::Lmr256, 30, 0x40, "Monitor /H"},
        {ModelType::Lmr256, 30, 0x20, "Monitor /L"},  // type 2 reads bit 6 only
        {ModelType::Lmr256, 29, 0x20, "Power /H"},
        {ModelType::Lmr256, 5, 0xE0, "Scan"},
        {ModelType::Pmr256, 30, 0x40, "PMR monitor /H"},
    };
    for (const auto& c : cases) {
        // The model picks the key sheet, so Pmr256 shows its name from the Pmr list.
        bench_.facts.model = c.model;
        bench_.image.SetByte(0x54, static_cast<uint8_t>(c.code));
        bench_.image.SetByte(0x60, c.options);
        bench_.Key(kKeyNone);
        CellCall call = bench_.Call(false);
        KeyAssignCell(call, 0x54);
        EXPECT_EQ(ctx_.displayText, c.shown);
    }
}

TEST_F(Codes, AKeyFunctionWithAnOptionAsksForIt) {
    bench_.facts.model = ModelType::Lmr256;
    bench_.image.SetByte(0x60, 0x00);
    // Choosing function 29 stores it at 0x55 and asks for its High/Low option in a further dialog.
    bench_.Choose(kFlex0, 29);
    CellCall call = bench_.Call();
    EXPECT_EQ(KeyAssignCell(call, 0x55), 1);
    EXPECT_EQ(bench_.image.GetByte(0x55), 29);
    EXPECT_EQ(call.result, kResultDialog);
    ASSERT_EQ(bench_.dialogs.opened.size(), 1u);
    EXPECT_EQ(bench_.dialogs.opened[0].key, "GI_Sheet_Sel_KeyDisp_KeyOpt_HL");
    EXPECT_EQ(bench_.dialogs.opened[0].kind, kFlexKeyOpt);

    bench_.Choose(kFlexKeyOpt, 1);
    CellCall option = bench_.Call();
    EXPECT_EQ(KeyAssignCell(option, 0x55), 1);
    // High (entry 1) sets bit 5 of 0x60, a byte outside the cell, which is flagged as
    // kChangedOthers.
    EXPECT_EQ(bench_.image.GetByte(0x60), 0x20);
    EXPECT_TRUE(option.resultFlags & kChangedOthers);
    EXPECT_EQ(ctx_.displayText, "Power /H");

    // A function without an option asks nothing more.
    bench_.dialogs.opened.clear();
    bench_.Choose(kFlex0, 5);
    CellCall plain = bench_.Call();
    EXPECT_EQ(KeyAssignCell(plain, 0x55), 1);
    EXPECT_TRUE(bench_.dialogs.opened.empty());
}

TEST_F(Codes, ChannelAttributeAnswers) {
    // Answers 1-5 each change the attribute bits as listed, answer 9 changes nothing and returns
    // 0, and kChangedAttribute is set exactly when a change is reported.
    bench_.record.LoadRecord(kind::ChannelLmr, 0);
    bench_.record.attribute = 0;
    const struct {
        int answer;
        const char* shown;
        uint8_t bits;
    } steps[] = {{1, "A", 0x01}, {2, "AB", 0x03}, {3, "ABE", 0x07}, {4, "AB", 0x0B}, {5, "AB", 0x1B}, {9, "AB", 0x1B}};
    for (const auto& s : steps) {
        bench_.Choose(kFlex0, s.answer);
        CellCall call = bench_.Call();
        const int changed = ChannelAttributeCell(call);
        EXPECT_EQ(changed, s.answer == 9 ? 0 : 1);
        EXPECT_EQ(ctx_.displayText, s.shown);
        EXPECT_EQ(bench_.record.attribute, s.bits);
        EXPECT_EQ((call.resultFlags & kChangedAttribute) != 0, changed == 1);
    }
    // In bank mode Enter opens the bank variant of the attribute list.
    bench_.facts.bankMode = true;
    bench_.Key(kKeyEnter);
    CellCall enter = bench_.Call();
    ChannelAttributeCell(enter);
    ASSERT_FALSE(bench_.dialogs.opened.empty());
    EXPECT_EQ(bench_.dialogs.opened.back().key, "GI_Sheet_Sel_Mch_Atr_Bank");
}

TEST_F(Codes, MskIndividualRangeFollowsTheGroupStart) {
    // Group start 0 shows dashes; otherwise row 0 shows 0000 and row 1 shows the start minus one
    // (100 gives 0099, 4095 gives 4094), and row 2 shows error.
    struct Case {
        int g;
        int row;
        const char* shown;
    } cases[] = {
        {0, 0, "----"}, {0, 1, "----"}, {100, 0, "0000 (No Edit)"}, {100, 1, "0099 (No Edit)"},
        {1, 1, "0000 (No Edit)"}, {4095, 1, "4094 (No Edit)"}, {100, 2, "error"},
    };
    for (const auto& c : cases) {
        bench_.plan.SetGroupStart(c.g);
        bench_.definition.index = c.row;
        bench_.Key(kKeyNone);
        CellCall call = bench_.Call(false);
        MskIndividualCell(call);
        EXPECT_EQ(ctx_.displayText, c.shown) << c.g << " row " << c.row;
    }
}

TEST_F(Codes, TwoToneWindowsCentreOnTheTypedFrequency) {
    // Each typed frequency, whole or decimal, must fall strictly inside the stored low..high
    // window, whose centre stays within 0.5% plus 1 of it.
    for (const char* typed : {"1000", "288.5", "2000.3", "3299.5", "250"}) {
        SCOPED_TRACE(typed);
        bench_.record.LoadRecord(kind::TwoToneCode, 2);
        bench_.Commit(typed);
        CellCall call = bench_.Call();
        EXPECT_EQ(TwoToneDecodeCell(call, 1), 1);
        bench_.record.Reload();
        const double f = std::atof(typed);
        const double centre = (bench_.record.decodeLow[1] + bench_.record.decodeHigh[1]) / 2.0;
        EXPECT_LT(bench_.record.decodeLow[1], f);
        EXPECT_GT(bench_.record.decodeHigh[1], f);
        EXPECT_LE(std::fabs(centre - f), 0.005 * f + 1) << centre;
    }
    // A step always moves the stored window.
    bench_.record.LoadRecord(kind::TwoToneCode, 2);
    const int low = bench_.record.decodeLow[1];
    const int high = bench_.record.decodeHigh[1];
    // Space steps the window, and the sum of low and high must not drop.
    bench_.Key(kKeySpace);
    CellCall step = bench_.Call();
    EXPECT_EQ(TwoToneDecodeCell(step, 1), 1);
    bench_.record.Reload();
    EXPECT_TRUE(bench_.record.decodeLow[1] != low || bench_.record.decodeHigh[1] != high);
    EXPECT_GE(bench_.record.decodeLow[1] + bench_.record.decodeHigh[1], low + high);
}

TEST_F(Codes, TwoToneCodeTypeRestartsTheTable) {
    bench_.image.SetByte(0x340, 0x0F);
    // Choosing Double writes type byte 1 followed by four 0xFF and flags the other bytes as
    // changed.
    bench_.Choose(kFlex0, 1);
    CellCall call = bench_.Call();
    EXPECT_EQ(TwoToneCodeTypeCell(call), 1);
    EXPECT_EQ(Bytes(0x340, 5), std::vector<uint8_t>({0x01, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(call.resultFlags & kChangedOthers);
    EXPECT_EQ(ctx_.displayText, "Double");
    // After switching back to Single, the test expects byte 0x340 to read 0x0F.
    bench_.Choose(kFlex0, 0);
    CellCall back = bench_.Call();
    EXPECT_EQ(TwoToneCodeTypeCell(back), 1);
    EXPECT_EQ(bench_.image.GetByte(0x340), 0x0F);
}

}  // namespace
