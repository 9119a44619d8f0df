// The widget-free half of the navigation tree: sheet references, the
// remembered positions, which nodes a model hides, and the memory branches.
#include "radio/EepromImage.h"
#include "shell/Navigation.h"
#include "support/LineStore.h"

#include "definitions/CellSpec.h"

#include <gtest/gtest.h>

namespace {

// An optional [style] comes first, then the key, then, after the first comma, the parameters. An
// unclosed bracket leaves the whole text as the key, and empty text gives three empty parts.
TEST(SheetReference, HeadStyleKeyAndParameters) {
    struct Case {
        const char* text;
        const char* style;
        const char* key;
        const char* parameters;
    };
    const Case cases[] = {
        {"GI_Sheet_Common", "", "GI_Sheet_Common", ""},
        {"[St_Common]GI_Sheet_Scan", "St_Common", "GI_Sheet_Scan", ""},
        {"[St_ChBank]GI_Sheet_Mch_Lmr,Bank 16,2,32", "St_ChBank", "GI_Sheet_Mch_Lmr", "Bank 16,2,32"},
        // Only the first comma splits; a bracket after it belongs to the parameters.
        {"GI_Sheet_Bank16,17,[x]", "", "GI_Sheet_Bank16", "17,[x]"},
        {"[Unclosed GI_X", "", "[Unclosed GI_X", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const SheetReference r = ParseSheetReference(c.text);
        EXPECT_EQ(r.style, c.style) << c.text;
        EXPECT_EQ(r.key, c.key) << c.text;
        EXPECT_EQ(r.parameters, c.parameters) << c.text;
    }
}

// The second and third fields are the column and the row, as the Find checks read them.
TEST(SheetHistory, OneEntryPerKeyNewestFirst) {
    SheetHistory h;
    h.Put({"A", 1, 2, 0, 0});
    h.Put({"B", 3, 4, 0, 0});
    h.Put({"A", 5, 6, 1, 1});  // visiting A again replaces its entry
    ASSERT_EQ(h.Count(), 2);
    // A key put again moves to the newest place, although it was first put before B.
    EXPECT_EQ(h.Newest()->key, "A");
    EXPECT_EQ(h.Find("A")->col, 5);
    EXPECT_EQ(h.Find("B")->row, 4);
    EXPECT_EQ(h.Find("a"), nullptr);  // exact comparison
}

// Each case pairs an option flag with a model: every flag from 0 to 3 hides its node on one model
// and shows it on another. The Flag0 node stays shown on Lmr128 in maker mode. Selectable and
// continuation flags alone hide nothing.
TEST(TreeNodeHidden, FlagsAgainstModelAndMakerMode) {
    struct Case {
        int flags;
        ModelType model;
        bool maker;
        bool hidden;
    };
    const Case cases[] = {
        {0, ModelType::Lmr128, false, false},
        {kOptFlag0, ModelType::NurvPmr, false, true},  {kOptFlag0, ModelType::Lmr128, true, false},
        {kOptFlag1, ModelType::Pmr128, false, true},   {kOptFlag1, ModelType::NurvLmr, false, false},
        {kOptFlag2, ModelType::Lmr256, false, true},   {kOptFlag2, ModelType::NurvPmr, false, false},
        {kOptFlag3, ModelType::Pmr256, false, true},   {kOptFlag3, ModelType::NurvLmr, false, false},
        {kOptSelectable | kOptContinuation, ModelType::Pmr128, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TreeNodeHidden(c.flags, c.model, c.maker), c.hidden) << c.flags << " " << ModelName(c.model);
}

// %d and %s each take the next argument in order, and %% gives a single %.
TEST(FormatArgs, FillsInOrderAndNeverReadsPastTheArguments) {
    EXPECT_EQ(FormatArgs("+Bank %d{(%%CallSheet:X_%s,Bank %d)}", {"3", "Lmr", "16"}),
              "+Bank 3{(%CallSheet:X_Lmr,Bank 16)}");
    // Three fields find no argument and become empty, leaving 1 followed by the three literal
    // spaces.
    EXPECT_EQ(FormatArgs("%d %d %d %s", {"1"}), "1   ");      // a damaged definition asks for more
    EXPECT_EQ(FormatArgs("%n%x%5d 100%", {"7"}), "%n%x%5d 100%");  // other conversions stay as text
}

// The text must begin with Bank and a space, possibly after leading blanks; the second comma item
// is read as a number. An empty or missing item, Banks, or empty text all give -1.
TEST(BankOfParameters, TheSecondItemAfterBank) {
    EXPECT_EQ(BankOfParameters("Bank 16,5,80"), 5);
    EXPECT_EQ(BankOfParameters(" Bank 256,17,0"), 17);
    EXPECT_EQ(BankOfParameters("Bank 16,,0"), -1);
    EXPECT_EQ(BankOfParameters("Bank 16"), -1);
    EXPECT_EQ(BankOfParameters("Banks 16,1,16"), -1);
    EXPECT_EQ(BankOfParameters(""), -1);
}

// The store holds only the three branch templates that MemoryBranchLines fills in.
class MemoryBranches : public ::testing::Test {
protected:
    LineStore store{{
        "#GI_Tree_Branch_Mch_BankOperation", "+Banks{(%%CallSheet:B%d,%d)}",
        "#GI_Tree_Branch_Mch_Bank", "+Bank %d{(%%CallSheet:[St_ChBank]M_%s,Bank %d,%d,%d)}",
        "#GI_Tree_Branch_Mch_Free", "+All{(%%CallSheet:[St_ChBank]M_%s,Bank %d,%d,0)}",
    }};
    EepromImage image;
    void SetUp() override { image.Resize(0x4001); }
};

TEST_F(MemoryBranches, OneBranchPerBank) {
    // For Lmr128 there is one Banks line and eight bank lines. Each bank starts 16 channels after
    // the one before, so bank 7 starts at 112.
    const auto lines = MemoryBranchLines(store.Store(), ModelType::Lmr128, image);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "+Banks{(%CallSheet:B8,17)}");
    EXPECT_EQ(lines[1], "+Bank 0{(%CallSheet:[St_ChBank]M_Lmr,Bank 16,0,0)}");
    EXPECT_EQ(lines[8], "+Bank 7{(%CallSheet:[St_ChBank]M_Lmr,Bank 16,7,112)}");
}

TEST_F(MemoryBranches, OneBranchForBankFreeMemory) {
    // The same byte that ImageCompareTest writes for bank-free memory.
    image.SetByte(0x61, 0x04);
    const auto lines = MemoryBranchLines(store.Store(), ModelType::Pmr256, image);
    // Bank-free memory gives one All branch in place of the per-bank branches; the Banks line is
    // still first.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "+Banks{(%CallSheet:B16,17)}");
    EXPECT_EQ(lines[1], "+All{(%CallSheet:[St_ChBank]M_Pmr,Bank 256,17,0)}");
}

}  // namespace
