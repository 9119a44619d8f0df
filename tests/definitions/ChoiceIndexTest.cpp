#include "definitions/ChoiceIndex.h"
#include "support/LineStore.h"

#include <gtest/gtest.h>

namespace {

// Two columns: visual order runs down column 0 (High, Low2), then column 1
// (Low1, Mid); by index the order is 0 Low1, 1 Low2, 2 High, 5 Mid.
const std::vector<std::string> kLines = {
    "#GI_Sheet_Sel_Pwr_Cells",
    "{S(%CT_Mch.CL_Mch_RfPo[2])}High|{S(%CL_Mch_RfPo[0]:Low 1)}x",
    "{S(%CL_Mch_RfPo[1])}Low2|{S(%CL_Mch_RfPo[5])}Mid|{S(%CL_Mch_Nar[1])}Narrow",
    "#",
    "#GI_Sheet_Sel_One_Cells",
    "{(%CL_Mch_Tot[7])}Seven",
    "#",
    // Cells are parsed without a model into one reused description, so a
    // binding without "[n]" keeps the index of the cell parsed before it.
    "#GI_Sheet_Sel_Carry_Cells",
    "{(%CL_Mch_Tot[7])}Seven|{(%CL_Mch_Nar[3])}x",
    "{(%CL_Mch_Tot)}Three|plain",
    "#",
    "#GI_Sheet_Sel_None_Cells",
    "nothing here",
    "#",
};

class Choices : public testing::Test {
protected:
    LineStore store_{kLines, true};
    ChoiceIndex index_;
    const int rfpo_ = LabelId("CL_Mch_RfPo");
};

TEST_F(Choices, TextByValueFromParameterOrDisplayText) {
    EXPECT_EQ(index_.ChoiceText("GI_Sheet_Sel_Pwr", rfpo_, 2), "High");
    EXPECT_EQ(index_.ChoiceText("GI_Sheet_Sel_Pwr", rfpo_, 0), "Low 1");
    EXPECT_EQ(index_.ChoiceText("GI_Sheet_Sel_Pwr", rfpo_, 5), "Mid");
    EXPECT_EQ(index_.ChoiceText("GI_Sheet_Sel_Pwr", rfpo_, 3), "error");
    EXPECT_EQ(index_.ChoiceText("GI_Sheet_Sel_Pwr", rfpo_, -1), "error");
    // Another label of the same sheet is its own list.
    EXPECT_EQ(index_.ChoiceText("GI_Sheet_Sel_Pwr", LabelId("CL_Mch_Nar"), 1), "Narrow");
    EXPECT_EQ(index_.ChoiceText("GI_Sheet_Sel_Pwr", LabelId("CL_Mch_Nar"), 2), "error");
}

TEST_F(Choices, StepsFollowTheVisualOrderAndWrap) {
    struct Case {
        int value, step, expected;
    };
    const Case cases[] = {
        {2, 1, 1},   // High -> Low2 (down the first column)
        {1, 1, 0},   // Low2 -> Low1 (top of the next column)
        {0, 1, 5},   // Low1 -> Mid
        {5, 1, 2},   // past the end: the first entry
        {2, -1, 5},  // before the start: the last entry
        {0, -1, 1},
        {2, 3, 5},
        {2, 9, 2},   // far past the end is still the first entry
        {3, 1, 2},   // unlisted values step to the first entry either way
        {3, -1, 2},
        {3, -2, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(index_.StepChoice("GI_Sheet_Sel_Pwr", rfpo_, c.value, c.step), c.expected)
            << c.value << " step " << c.step;
    }
    EXPECT_EQ(index_.StepChoice("GI_Sheet_Sel_One", LabelId("CL_Mch_Tot"), 7, 1), 7);
}

TEST_F(Choices, BindingsWithoutAnIndexCarryThePreviousCellsIndex) {
    const int tot = LabelId("CL_Mch_Tot");
    EXPECT_EQ(index_.ChoiceText("GI_Sheet_Sel_Carry", tot, 3), "Three");
    EXPECT_EQ(index_.ChoiceText("GI_Sheet_Sel_Carry", tot, 0), "error");
    EXPECT_EQ(index_.StepChoice("GI_Sheet_Sel_Carry", tot, 7, 1), 3);
}

TEST_F(Choices, AListWithoutEntriesAnswersSafely) {
    EXPECT_EQ(index_.ChoiceText("GI_Sheet_Sel_None", rfpo_, 0), "error");
    EXPECT_EQ(index_.StepChoice("GI_Sheet_Sel_None", rfpo_, 4, 1), 4);
}

TEST_F(Choices, MissingSheetStops) {
    EXPECT_EXIT(index_.ChoiceText("GI_Sheet_Missing", rfpo_, 0), testing::ExitedWithCode(3),
                "The index 'GI_Sheet_Missing_Cells' was not found.");
}

TEST(ChoiceHash, SecondTableNamesItsOverlap) {
    EXPECT_EXIT(
        {
            NameHashTable t(1031, "Overlapped Hash2 table.");
            t.Insert("GI_Sheet_Sel#95", 0);
            t.Insert("GI_Sheet_Sel#95", 1);
        },
        testing::ExitedWithCode(3), "Overlapped Hash2 table.");
}

}  // namespace
