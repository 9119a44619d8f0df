/*
 * Tests the generic cell codecs by driving each one as the grid would and checking what it leaves
 * behind. Every case arms the bench with a key, a committed text or a dialog answer, then takes a
 * CellCall. It hands that call to the codec with the value and its limits. It then checks the
 * return (1 only when the value changed), the value itself, the text and caret in the shared
 * context, the call's result code and whether a refusal message was raised. Calls made with
 * Call(false) have no grid, so they only display.
 */
#include "cells/CellTestSupport.h"
#include "cells/GenericCodecs.h"
#include "definitions/NameTables.h"

#include <gtest/gtest.h>

namespace {

// Link labels carried by a dialog answer; a list of kind 1 accepts kFlex0 and one of kind 3
// accepts kFlexMark, as the dialog cases below check.
constexpr int kFlex0 = 1;
constexpr int kFlexMark = 3;

// A kind-1 list in visual order Off(0), Low(1), High(3); a kind-3 list
// with the same values; a list listing nothing.
std::vector<std::string> Overlay() {
    // Each "#Key" entry runs to the next "#"; list items pair a value in %Flex0[n] or %FlexMark[n]
    // with its text, one per line or joined by '|'. The codecs are given the key without the
    // "_Cells" suffix. The "OFF" entry is the text TimerCell shows for an off value.
    return {
        "#GI_AppInd_TimerOff",
        "OFF",
        "#GI_Sheet_Sel_T_Cells",
        "{(%Flex0[0])}Off",
        "{(%Flex0[1])}Low",
        "{(%Flex0[3])}High",
        "#",
        "#GI_Sheet_Sel_M_Cells",
        "{(%FlexMark[4])}Four|{(%FlexMark[9])}Nine",
        "#",
        "#GI_Sheet_Sel_Empty_Cells",
        "nothing",
        "#",
    };
}

// Members are initialised in declaration order, so ctx_ must stay below bench_ to bind to a
// constructed context.
class Codec : public testing::Test {
protected:
    // Collects refusal messages across a whole test, so table-driven tests clear it before each
    // case.
    RefusalCatcher refusals_;
    CellBench bench_{Overlay()};
    CellContext& ctx_ = bench_.ctx;
};

// ------------------------------------------------------------ ChoiceCell

struct ChoiceStep {
    int value;
    int key;
    int expected;
    const char* text;
};

// Space moves to the next listed value and BackSpace to the previous one, in list order rather
// than numeric order: 0→1→3→0 and 3→1. A value the list does not hold, such as 2, goes to the
// first entry for either key.
TEST_F(Codec, ChoiceSpaceAndBackSpaceStepInListOrderAndWrap) {
    const ChoiceStep cases[] = {
        {0, kKeySpace, 1, "Low"},     {1, kKeySpace, 3, "High"},   {3, kKeySpace, 0, "Off"},
        {0, kKeyBackSpace, 3, "High"}, {3, kKeyBackSpace, 1, "Low"},
        {2, kKeySpace, 0, "Off"},     {2, kKeyBackSpace, 0, "Off"},  // not listed: first entry
    };
    for (const auto& c : cases) {
        // Names the failing case, since one test runs the whole table.
        SCOPED_TRACE(testing::Message() << "value " << c.value << " key " << c.key);
        int value = c.value;
        // The key must be armed before Call() so the call carries it.
        bench_.Key(c.key);
        CellCall call = bench_.Call();
        EXPECT_EQ(ChoiceCell(call, "GI_Sheet_Sel_T", 1, value), 1);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(ctx_.displayText, c.text);
        EXPECT_EQ(call.result, kResultNone);
    }
}

// Without a grid, a Space key neither changes the value nor counts as a change (return 0). A value
// missing from the list is shown as an empty text, not as a number.
TEST_F(Codec, ChoiceDisplayOnlyCallsIgnoreKeysAndUnlistedValuesShowEmpty) {
    int value = 1;
    bench_.Key(kKeySpace);
    CellCall call = bench_.Call(false);
    EXPECT_EQ(ChoiceCell(call, "GI_Sheet_Sel_T", 1, value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(ctx_.displayText, "Low");

    value = 2;
    CellCall again = bench_.Call(false);
    EXPECT_EQ(ChoiceCell(again, "GI_Sheet_Sel_T", 1, value), 0);
    EXPECT_EQ(ctx_.displayText, "");
}

// Enter only records a list dialog with the list key, its kind and the current value as the
// preselection; the value stays until an answer arrives.
TEST_F(Codec, ChoiceEnterOpensTheListOnTheCurrentValue) {
    int value = 3;
    bench_.Key(kKeyEnter);
    CellCall call = bench_.Call();
    EXPECT_EQ(ChoiceCell(call, "GI_Sheet_Sel_M", kFlexMark, value), 0);
    EXPECT_EQ(call.result, kResultDialog);
    ASSERT_EQ(bench_.dialogs.opened.size(), 1u);
    EXPECT_EQ(bench_.dialogs.opened[0].what, "list");
    EXPECT_EQ(bench_.dialogs.opened[0].key, "GI_Sheet_Sel_M");
    EXPECT_EQ(bench_.dialogs.opened[0].kind, kFlexMark);
    EXPECT_EQ(bench_.dialogs.opened[0].value, 3);
    EXPECT_EQ(value, 3);
}

// The answer is taken only when its link label matches the list's kind. A mismatched label is
// ignored without a refusal, as an answer meant for another list. A value outside the list, or any
// value for a list with no items, is refused and the starting 4 stays.
TEST_F(Codec, ChoiceFromTheDialogIsTakenOnlyWithTheListsLabelAndAListedValue) {
    struct Case {
        const char* list;
        int kind;
        int linkLabel;
        int chosen;
        int changed;
        int value;
        bool refused;
    } cases[] = {
        {"GI_Sheet_Sel_T", 1, kFlex0, 3, 1, 3, false},
        {"GI_Sheet_Sel_M", 3, kFlexMark, 9, 1, 9, false},
        {"GI_Sheet_Sel_M", 3, kFlex0, 9, 0, 4, false},   // answer of another kind of list
        {"GI_Sheet_Sel_T", 1, kFlex0, 2, 0, 4, true},    // value the list does not offer
        {"GI_Sheet_Sel_Empty", 1, kFlex0, 0, 0, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list + std::string(" chosen ") + std::to_string(c.chosen));
        refusals_.messages.clear();
        int value = 4;
        bench_.Choose(c.linkLabel, c.chosen);
        CellCall call = bench_.Call();
        EXPECT_EQ(ChoiceCell(call, c.list, c.kind, value), c.changed);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(!refusals_.messages.empty(), c.refused);
    }
}

// ------------------------------------------------------------ IntegerCell

struct IntegerCommit {
    const char* typed;
    int min, max;
    IntegerOptions options;
    int changed;
    int value;  // starts at 7
};

// A commit reads a leading number after spaces, ignores trailing text, rounds halves away from
// zero (12.5→13, -12.5→-13) and clamps to [min,max] (150→100). It subtracts the bias (5 with bias
// 1 stores 4) and rounds to the nearest step multiple (12→10, 13→15). Only the first nine
// characters are read. Input with no digits, a stray sign or point, or a second point is refused
// and leaves 7.
TEST_F(Codec, IntegerCommitParsesRoundsAndClampsOrRefuses) {
    const IntegerCommit cases[] = {
        {"42", 0, 100, {}, 1, 42},
        {" 42 steps", 0, 100, {}, 1, 42},
        {"150", 0, 100, {}, 1, 100},
        {"-5", 0, 100, {}, 1, 0},
        {"12.5", 0, 100, {}, 1, 13},
        {"-12.5", -100, 100, {}, 1, -13},
        {"5", 0, 100, {.bias = 1}, 1, 4},
        {"12", 0, 100, {.step = 5}, 1, 10},
        {"13", 0, 100, {.step = 5}, 1, 15},
        {"1234567890", 0, 2000000000, {}, 1, 123456789},  // the first nine characters count
        {"", 0, 100, {}, 0, 7},
        {"abc", 0, 100, {}, 0, 7},
        {"-", 0, 100, {}, 0, 7},
        {".", 0, 100, {}, 0, 7},
        {"1-2", -100, 100, {}, 0, 7},
        {"1.2.3", 0, 100, {}, 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        refusals_.messages.clear();
        int value = 7;
        bench_.Commit(c.typed);
        CellCall call = bench_.Call();
        EXPECT_EQ(IntegerCell(call, value, c.min, c.max, c.options), c.changed);
        EXPECT_EQ(value, c.value);
        // A change and a refusal never come together: exactly one of the two happens per commit.
        EXPECT_EQ(refusals_.messages.empty(), c.changed == 1);
        // The display always shows stored value plus bias, also after a refusal (7 shown as "7").
        EXPECT_EQ(ctx_.displayText, std::to_string(c.value + c.options.bias));
    }
}

// Keys move by one step and wrap at both ends: 10+1 with max 10 gives 0, and 0-1 gives 10. With
// step 5 the result lands on a multiple: 7 goes up to 10, not 12; 98 would pass 100 and wraps to
// 0. BackSpace from 0 with max 99 wraps to 95, the highest multiple not above max.
TEST_F(Codec, IntegerSpaceStepsWrapAndLandOnMultiplesOfTheStep) {
    struct Case {
        int value, key, min, max, step, expected;
    } cases[] = {
        {5, kKeySpace, 0, 10, 1, 6},   {10, kKeySpace, 0, 10, 1, 0},  {0, kKeyBackSpace, 0, 10, 1, 10},
        {3, kKeyBackSpace, 0, 10, 1, 2}, {20, kKeySpace, 0, 100, 5, 25}, {98, kKeySpace, 0, 100, 5, 0},
        {7, kKeySpace, 0, 100, 5, 10},  {0, kKeyBackSpace, 0, 99, 5, 95},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " key " << c.key << " step " << c.step);
        int value = c.value;
        bench_.Key(c.key);
        CellCall call = bench_.Call();
        EXPECT_EQ(IntegerCell(call, value, c.min, c.max, {.step = c.step}), 1);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(call.result, kResultNone);
    }
}

// A digit, or '-' only when min is below zero, opens the editor seeded with that character and the
// caret after it. Any other key leaves the value shown with all of it selected (caret 0, length 2
// for "12"). Enter opens an empty editor.
TEST_F(Codec, IntegerKeysOpenTheEditor) {
    struct Case {
        int key;
        int min;
        uint8_t result;
        const char* seed;
        int caretStart, caretLength;
    } cases[] = {
        {'7', 0, kResultEditor, "7", 1, 0},
        {'-', -5, kResultEditor, "-", 1, 0},
        {'-', 0, kResultNone, "12", 0, 2},  // no sign where none is allowed
        {'x', 0, kResultNone, "12", 0, 2},
        {kKeyEnter, 0, kResultEditor, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key);
        int value = 12;
        bench_.Key(c.key);
        CellCall call = bench_.Call();
        EXPECT_EQ(IntegerCell(call, value, c.min, 99), 0);
        EXPECT_EQ(call.result, c.result);
        EXPECT_EQ(ctx_.displayText, c.seed);
        EXPECT_EQ(ctx_.caretStart, c.caretStart);
        EXPECT_EQ(ctx_.caretLength, c.caretLength);
    }
    // Without a grid the cell only shows its value.
    int value = 12;
    bench_.Key('7');
    // The same digit on a display-only call opens nothing.
    CellCall display = bench_.Call(false);
    EXPECT_EQ(IntegerCell(display, value, 0, 99), 0);
    EXPECT_EQ(display.result, kResultNone);
    EXPECT_EQ(ctx_.displayText, "12");
}

// fixedText replaces the shown number. With clamp set, even a display-only call pulls 300 down to
// 255 and reports a change; the second call returns 0 because the value is already in range.
TEST_F(Codec, IntegerFixedTextAndClampOption) {
    int value = 300;
    bench_.Key(kKeyNone);
    CellCall call = bench_.Call(false);
    EXPECT_EQ(IntegerCell(call, value, 0, 255, {.fixedText = "4095 (No Edit)", .clamp = true}), 1);
    EXPECT_EQ(value, 255);
    EXPECT_EQ(ctx_.displayText, "4095 (No Edit)");
    CellCall again = bench_.Call(false);
    EXPECT_EQ(IntegerCell(again, value, 0, 255, {.clamp = true}), 0);
}

// ------------------------------------------------------------ DecimalCell

TEST_F(Codec, DecimalDisplayKeepsWidthTrimsZerosAndKeepsTheSignOfSmallNegatives) {
    // Stored integers carry storedDecimals places and are shown with shownDecimals, right-aligned
    // in a fixed width. For example, 123 with two stored places is 1.23 and shows as "  1.2".
    // trimZeros drops up to that many trailing zero and point characters: 50 is "  5.0", trimmed
    // by two to "  5". 1500 is " 15.00", trimmed by one to " 15.0". The sign of -0.5 survives
    // although its whole part is zero.
    struct Case {
        int value;
        DecimalOptions options;
        const char* text;
    } cases[] = {
        {1, {.storedDecimals = 2, .shownDecimals = 2, .min = 0.01, .max = 2.55}, "  0.01"},
        {255, {.storedDecimals = 2, .shownDecimals = 2, .min = 0.01, .max = 2.55}, "  2.55"},
        {50, {.storedDecimals = 1, .shownDecimals = 1, .max = 25, .trimZeros = 2}, "  5"},
        {55, {.storedDecimals = 1, .shownDecimals = 1, .max = 25, .trimZeros = 2}, "  5.5"},
        {123, {.storedDecimals = 2, .shownDecimals = 1, .max = 9}, "  1.2"},
        {15, {.storedDecimals = 1, .shownDecimals = 3, .max = 9}, "  1.500"},
        {1500, {.storedDecimals = 2, .shownDecimals = 2, .max = 99, .trimZeros = 1}, " 15.0"},
        {-5, {.storedDecimals = 1, .shownDecimals = 1, .min = -9, .max = 9}, " -0.5"},
        {-25, {.storedDecimals = 1, .shownDecimals = 1, .min = -9, .max = 9}, " -2.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int value = c.value;
        bench_.Key(kKeyNone);
        CellCall call = bench_.Call(false);
        EXPECT_EQ(DecimalCell(call, value, c.options), 0);
        EXPECT_EQ(ctx_.displayText, c.text);
    }
}

// Typed text is scaled by the stored places and rounded: 1.236 gives 123.6, stored as 124. It is
// clamped to the real limits, so 3 gives 255 and 0 gives the 0.01 minimum, stored as 1. A step
// applies to the stored integer: 3.7 gives 37, and the nearest multiple of 5 is 35.
TEST_F(Codec, DecimalCommitScalesRoundsStepsClampsOrRefuses) {
    const DecimalOptions volts{.storedDecimals = 2, .shownDecimals = 2, .min = 0.01, .max = 2.55};
    const DecimalOptions stepped{.storedDecimals = 1, .shownDecimals = 1, .min = 0, .max = 50, .step = 5};
    struct Case {
        const char* typed;
        DecimalOptions options;
        int changed, value;  // starts at 20
    } cases[] = {
        {"1.5", volts, 1, 150},   {"1.234", volts, 1, 123}, {"1.236", volts, 1, 124},
        {"3", volts, 1, 255},     {"0", volts, 1, 1},       {"2.55 V", volts, 1, 255},
        {"3.7", stepped, 1, 35},  {"", volts, 0, 20},       {"V", volts, 0, 20},
        {"-", volts, 0, 20},      {"1..2", volts, 0, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        refusals_.messages.clear();
        int value = 20;
        bench_.Commit(c.typed);
        CellCall call = bench_.Call();
        EXPECT_EQ(DecimalCell(call, value, c.options), c.changed);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(refusals_.messages.empty(), c.changed == 1);
    }
}

// '.' seeds the editor with the current text and the caret after its point (index 4 in "  1.50").
// Enter and Space select the whole text unless clearOnEnter empties it, and a digit starts a fresh
// entry. With cycle set, Space and BackSpace step the stored value by one instead of opening the
// editor.
TEST_F(Codec, DecimalKeys) {
    const DecimalOptions plain{.storedDecimals = 2, .shownDecimals = 2, .min = 0, .max = 2.55};
    DecimalOptions cycling = plain;
    cycling.cycle = true;
    DecimalOptions clearing = plain;
    clearing.clearOnEnter = true;
    struct Case {
        int key;
        DecimalOptions options;
        int value;  // afterwards; starts at 150
        uint8_t result;
        const char* text;
        int caretStart, caretLength;
    } cases[] = {
        {'.', plain, 150, kResultEditor, "  1.50", 4, 0},
        {kKeyEnter, plain, 150, kResultEditor, "  1.50", 0, 6},
        {kKeySpace, plain, 150, kResultEditor, "  1.50", 0, 6},
        {kKeyEnter, clearing, 150, kResultEditor, "", 0, 0},
        {'3', plain, 150, kResultEditor, "3", 1, 0},
        {kKeySpace, cycling, 151, kResultNone, "  1.51", 0, 6},
        {kKeyBackSpace, cycling, 149, kResultNone, "  1.49", 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key);
        int value = 150;
        bench_.Key(c.key);
        CellCall call = bench_.Call();
        // The return is not checked here; the wrap case below checks it.
        DecimalCell(call, value, c.options);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(call.result, c.result);
        EXPECT_EQ(ctx_.displayText, c.text);
        EXPECT_EQ(ctx_.caretStart, c.caretStart);
        EXPECT_EQ(ctx_.caretLength, c.caretLength);
    }
    // With cycle set, stepping up from the maximum wraps to 0 and counts as a change.
    int top = 255;
    bench_.Key(kKeySpace);
    CellCall wrap = bench_.Call();
    EXPECT_EQ(DecimalCell(wrap, top, cycling), 1);
    EXPECT_EQ(top, 0);
}

// ------------------------------------------------------------ TimerCell

TEST_F(Codec, TimerDisplay) {
    // The shown time is value divided by units, in seconds with three decimals: 5 at 100 units is
    // 0.050, and 15 at 10 units is 1.500. Zero reads "OFF" only when off is allowed. The trim
    // argument works like trimZeros, so 2.000 trimmed by three gives "  2".
    struct Case {
        int value, units;
        bool off;
        int trim;
        const char* text;
    } cases[] = {
        {5, 100, false, 0, "  0.050"}, {0, 10, true, 0, "OFF"},     {0, 10, false, 0, "  0.000"},
        {15, 10, true, 0, "  1.500"},  {15, 10, true, 2, "  1.5"},  {20, 10, true, 3, "  2"},
        {255, 1, false, 0, "255.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int value = c.value;
        bench_.Key(kKeyNone);
        CellCall call = bench_.Call(false);
        EXPECT_EQ(TimerCell(call, value, c.units, 0, 255, c.off, c.trim), 0);
        EXPECT_EQ(ctx_.displayText, c.text);
    }
}

// Seconds are multiplied by units and clamped: 99 s at 10 units is 990, stored as 255. When off is
// allowed, "of" in any letter case, or a longer form such as "OFF", stores 0. A lone "o", or "of"
// when off is not allowed, is refused.
TEST_F(Codec, TimerCommitReadsSecondsOrOff) {
    struct Case {
        const char* typed;
        int units;
        bool off;
        int changed, value;  // starts at 30
    } cases[] = {
        {"1.5", 10, true, 1, 15},  {"1.5 s", 10, true, 1, 15}, {".05", 100, false, 1, 5},
        {"99", 10, true, 1, 255},  {"of", 10, true, 1, 0},     {"OFF", 10, true, 1, 0},
        {"oF", 10, true, 1, 0},    {"of", 10, false, 0, 30},   {"o", 10, true, 0, 30},
        {"", 10, true, 0, 30},     {"x", 10, true, 0, 30},     {"1.2.3", 10, true, 0, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        refusals_.messages.clear();
        int value = 30;
        bench_.Commit(c.typed);
        CellCall call = bench_.Call();
        EXPECT_EQ(TimerCell(call, value, c.units, 0, 255, c.off), c.changed);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(refusals_.messages.empty(), c.changed == 1);
    }
}

// Uses units 10 and off allowed. A value reached by a key is shown as a number even when it is 0.
// 'o' and '.' can start an off word or a fraction, so they open the editor seeded with themselves;
// 'x' only redisplays 7 as 0.700.
TEST_F(Codec, TimerKeys) {
    struct Case {
        int key, value;  // value before
        int after;
        uint8_t result;
        const char* text;
    } cases[] = {
        {kKeySpace, 255, 0, kResultNone, "  0.000"},  // wraps to 0; shown as a number while a key acts
        {kKeyBackSpace, 0, 255, kResultNone, " 25.500"},
        {kKeyEnter, 0, 0, kResultEditor, "  0.000"},
        {'o', 7, 7, kResultEditor, "o"},
        {'.', 7, 7, kResultEditor, "."},
        {'x', 7, 7, kResultNone, "  0.700"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key);
        int value = c.value;
        bench_.Key(c.key);
        CellCall call = bench_.Call();
        TimerCell(call, value, 10, 0, 255, true);
        EXPECT_EQ(value, c.after);
        EXPECT_EQ(call.result, c.result);
        EXPECT_EQ(ctx_.displayText, c.text);
    }
}

// ------------------------------------------------------------ MinSecCell

TEST_F(Codec, MinSecCommitCountsStepsAndRoundsHalfAStepUp) {
    struct Case {
        const char* typed;
        int step;
        int changed, value;  // starts at 6 steps
        const char* text;
    } cases[] = {
        {"1:45", 30, 1, 4, " 2:00"},   // 1 min = 2 steps, 45 s = 1 step + 15 s = half a step
        {"1:44", 15, 1, 7, " 1:45"},
        {":30", 30, 1, 7, " 3:30"},    // the minutes stay
        {"2", 30, 1, 4, " 2:00"},
        {"2:", 30, 1, 4, " 2:00"},
        {"0:05", 1, 1, 5, " 0:05"},
        {"99:00", 30, 1, 20, "10:00"},  // clamped to 600 s
        {"123:45", 30, 0, 6, " 3:00"},  // longer than mm:ss
        {"", 30, 0, 6, " 3:00"},
        {"1:2:3", 30, 0, 6, " 3:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        refusals_.messages.clear();
        // Each start value is 180 s, 3:00, for its step.
        int value = c.step == 30 ? 6 : (c.step == 15 ? 12 : 180);
        bench_.Commit(c.typed);
        CellCall call = bench_.Call();
        EXPECT_EQ(MinSecCell(call, value, 0, 600, c.step), c.changed);
        if (c.changed) {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_EQ(refusals_.messages.empty(), c.changed == 1);
        // The expected texts are written for step 30, so other steps check only the value.
        if (c.step == 30) {
            EXPECT_EQ(ctx_.displayText, c.text);
        }
    }
}

// With min 30 s, max 600 s and step 30, 20 steps is the maximum. Space wraps to 1 step, the 30 s
// minimum shown as " 0:30", and BackSpace from there wraps back to 20. ':' opens the editor seeded
// with ":".
TEST_F(Codec, MinSecKeys) {
    int value = 20;
    bench_.Key(kKeySpace);
    CellCall up = bench_.Call();
    EXPECT_EQ(MinSecCell(up, value, 30, 600, 30), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(ctx_.displayText, " 0:30");
    bench_.Key(kKeyBackSpace);
    CellCall down = bench_.Call();
    EXPECT_EQ(MinSecCell(down, value, 30, 600, 30), 1);
    EXPECT_EQ(value, 20);
    bench_.Key(':');
    CellCall colon = bench_.Call();
    EXPECT_EQ(MinSecCell(colon, value, 30, 600, 30), 0);
    EXPECT_EQ(colon.result, kResultEditor);
    EXPECT_EQ(ctx_.displayText, ":");
}

// ------------------------------------------------------------ AddressCell

TEST_F(Codec, AddressCommitAcceptsOnlyNumbersInRange) {
    // Addresses are refused, not clamped, outside [1,4095], and shown zero-padded to the width of
    // 4.
    struct Case {
        const char* typed;
        int changed, value;  // starts at 100
        const char* text;
    } cases[] = {
        {"12", 1, 12, "0012"},   {"4095", 1, 4095, "4095"}, {"4096", 0, 100, "0100"},
        {"0", 0, 100, "0100"},   {"x", 0, 100, "0100"},     {"", 0, 100, "0100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        refusals_.messages.clear();
        int value = 100;
        bench_.Commit(c.typed);
        CellCall call = bench_.Call();
        EXPECT_EQ(AddressCell(call, value, 4, 1, 4095), c.changed);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(ctx_.displayText, c.text);
        EXPECT_EQ(refusals_.messages.empty(), c.changed == 1);
    }
}

// Space from 4095 wraps to the minimum 1.
TEST_F(Codec, AddressKeysAndPadding) {
    int value = 4095;
    bench_.Key(kKeySpace);
    CellCall up = bench_.Call();
    EXPECT_EQ(AddressCell(up, value, 4, 1, 4095), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(ctx_.displayText, "0001");
    bench_.Key(kKeyBackSpace);
    CellCall down = bench_.Call();
    AddressCell(down, value, 4, 1, 4095, true);
    EXPECT_EQ(value, 4095);
    bench_.Key('3');
    CellCall typed = bench_.Call();
    EXPECT_EQ(AddressCell(typed, value, 4, 1, 4095, true), 0);
    EXPECT_EQ(typed.result, kResultEditor);
    EXPECT_EQ(ctx_.displayText, "3");
    // With min 0 and the trailing flag set, a display-only call shows 7 as "7", not "0007".
    value = 7;
    bench_.Key(kKeyNone);
    CellCall plain = bench_.Call(false);
    AddressCell(plain, value, 4, 0, 4095, true);
    EXPECT_EQ(ctx_.displayText, "7");
}

// ------------------------------------------------------------ Dash / NoEdit

TEST_F(Codec, DashMarksTheDefinitionAndGreysOnlyWhilePainting) {
    // DashCell replaces Flag1|Flag3 with Flag0|Flag2 in the definition options and keeps
    // Selectable.
    bench_.definition.options = kOptSelectable | kOptFlag1 | kOptFlag3;
    bench_.Key(kKeyNone);
    CellCall call = bench_.Call(false);
    DashCell(call);
    EXPECT_EQ(ctx_.displayText, "----");
    EXPECT_EQ(bench_.definition.options, kOptSelectable | kOptFlag0 | kOptFlag2);
    EXPECT_EQ(ctx_.textColour, kColourOwn);

    // Only a non-null canvas matters here; the object behind it is not a painter, so DashCell must
    // only read the pointer. It is reset afterwards so the context never keeps it.
    ctx_.canvas = reinterpret_cast<QPainter*>(&bench_);  // never drawn on
    CellCall painting = bench_.Call(false);
    DashCell(painting, "---");
    ctx_.canvas = nullptr;
    EXPECT_EQ(ctx_.displayText, "---");
    // While painting, the text colour is a fixed value instead of kColourOwn.
    EXPECT_EQ(ctx_.textColour, 12632256u);
}

}  // namespace
