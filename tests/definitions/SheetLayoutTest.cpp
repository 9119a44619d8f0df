/*
 * Builds sheet definitions in memory, lays them out and checks rows, columns, cell fields, sizes,
 * selection state, titles and the exits taken on broken input. The fixture joins a style line, a
 * basic cell and cell lines under the key S, appends the common cell models, keeps them in a
 * LineStore and asks MakeSheetLayout for the layout, setting options before Load. Text widths come
 * from a measurer that gives 8 pixels a character, so sizes can be worked by hand. The last test
 * lays out the built-in bit dialog definition directly with SheetLayout.
 */
#include "definitions/BitDialogDefinition.h"
#include "definitions/SheetLayout.h"
#include "radio/EepromImage.h"
#include "support/LineStore.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// A sheet "S" with the given style and cell lines, plus the cell models.
std::vector<std::string> SheetLines(const std::string& style, const std::vector<std::string>& cells,
                                    const std::string& basic = "{($Basic)}") {
    // Section keys S_Style, S_BasicCell and S_Cells; the lone "#" ends the cells before the models
    // follow.
    std::vector<std::string> lines = {"#S_Style", style, "#S_BasicCell", basic, "#S_Cells"};
    lines.insert(lines.end(), cells.begin(), cells.end());
    lines.push_back("#");
    const std::vector<std::string> models = CommonCellModelLines();
    lines.insert(lines.end(), models.begin(), models.end());
    return lines;
}

class Layout : public testing::Test {
protected:
    // Held by the fixture so the store stays alive after Make returns; the next Make replaces it.
    std::unique_ptr<LineStore> store_;
    FixedWidthMeasurer measurer_{8};
    // Shared by every Make in a test, so a model, image or font setting made earlier carries into
    // later layouts until it is reset.
    SheetEnvironment env_;

    std::unique_ptr<SheetLayout> Make(SheetKind kind, const std::string& style, const std::vector<std::string>& cells,
                                      const std::string& options = "", const std::vector<std::string>& extra = {}) {
        store_.reset();
        auto lines = SheetLines(style, cells);
        lines.insert(lines.end(), extra.begin(), extra.end());
        store_ = std::make_unique<LineStore>(lines, true);
        env_.measurer = &measurer_;
        auto layout = MakeSheetLayout(kind, store_->Store(), "S", env_);
        // Options go in before Load, since the bank option decides the loop count while loading.
        layout->SetOptions(options);
        layout->Load();
        return layout;
    }
    std::vector<int> ColumnIndexes(const SheetLayout& l, int column) {
        std::vector<int> out;
        for (int r = 0; r < l.RowCount(); ++r) out.push_back(l.CellAt(column, r).index);
        return out;
    }
    std::vector<std::string> ColumnTexts(const SheetLayout& l, int column) {
        std::vector<std::string> out;
        for (int r = 0; r < l.RowCount(); ++r) out.push_back(l.CellAt(column, r).Text());
        return out;
    }
};

TEST_F(Layout, OneLineLoopCopiesTheRowWithIndexPlusOne) {
    auto l = Make(SheetKind::Plain, "(FixedRows=1)",
                  {"|Freq", ":(LoopFrom 16)", "|{S(%CT_Mch.CL_Mch_Freq_R[1])}f|{(@ch1++)}\\(@ch1)", ":(LoopTo)"});
    ASSERT_EQ(l->RowCount(), 17);
    EXPECT_EQ(l->ColumnCount(), 3);
    std::vector<int> expected{0};
    for (int i = 1; i <= 16; ++i) expected.push_back(i);
    // The header row keeps index 0; loop row r has index r, the body's [1] plus one for each copy
    // after the first.
    EXPECT_EQ(ColumnIndexes(*l, 1), expected);
    for (int r = 1; r <= 16; ++r) {
        EXPECT_EQ(l->CellAt(1, r).label, 88);
        EXPECT_EQ(l->CellAt(1, r).category, 2);
        EXPECT_TRUE(l->CellAt(1, r).Selectable());
        // Every copy maps back to the body, the third cell line after the header and the LoopFrom
        // command.
        EXPECT_EQ(l->RowMap()[static_cast<size_t>(r)].line, 2);
        // Copies are not parsed again: the counter stepped once.
        EXPECT_EQ(l->CellAt(2, r).Text(), "1");
        EXPECT_EQ(l->RowHeight(r), l->RowHeight(1));
    }
    EXPECT_EQ(l->Counters()[1], 1);
    // The header row and column 0 hold nothing selectable, so selection starts at (1, 1).
    EXPECT_EQ(l->FirstSelectableColumn(), 1);
    EXPECT_EQ(l->FirstSelectableRow(), 1);
}

TEST_F(Layout, TwoLineLoopParsesEveryRowAgain) {
    auto l = Make(SheetKind::Plain, "",
                  {":(LoopFrom 3)", "{(%CL_Mch_No[7])(@ch2++)}A\\(@ch2)", "B", ":(LoopTo)", "end"});
    // Both body lines are parsed on each pass, so the counter steps 1, 2, 3 and the index stays 7
    // instead of counting up.
    EXPECT_EQ(ColumnTexts(*l, 0), (std::vector<std::string>{"A1", "B", "A2", "B", "A3", "B", "end"}));
    EXPECT_EQ(ColumnIndexes(*l, 0), (std::vector<int>{7, 0, 7, 0, 7, 0, 0}));
}

TEST_F(Layout, LoopCountsBelowOneRunTheBodyOnce) {
    for (const char* count : {"0", "-4"}) {
        auto l = Make(SheetKind::Plain, "", {std::string(":(LoopFrom ") + count + ")", "x", ":(LoopTo)", "y"});
        EXPECT_EQ(ColumnTexts(*l, 0), (std::vector<std::string>{"x", "y"})) << count;
    }
    // "LoopFrom" without a count is no loop on a plain sheet.
    auto l = Make(SheetKind::Plain, "", {":(LoopFrom)", "x", ":(LoopTo)"});
    // Only x forms a row; the command lines add none.
    EXPECT_EQ(l->RowCount(), 1);
}

TEST_F(Layout, StylePropertiesAndFixedLimits) {
    auto l = Make(SheetKind::Plain,
                  "(TitleString=Channels)(TitleColor=clNavy)(FixedRows=5)(FixedCols=9)(NoPrint)(PrintFontRatio=80)"
                  "(TitleFont=,Serif,clWhite,-20,,fsBold,)",
                  {"a|b", "c", "d"});
    EXPECT_EQ(l->RowCount(), 3);
    EXPECT_EQ(l->ColumnCount(), 2);
    // FixedRows 5 and FixedCols 9 are cut to one less than the 3 rows and 2 columns.
    EXPECT_EQ(l->FixedRows(), 2);
    EXPECT_EQ(l->FixedColumns(), 1);
    ASSERT_TRUE(l->Title());
    EXPECT_EQ(*l->Title(), "Channels");
    // clNavy in the stored colour form, blue in the third byte.
    EXPECT_EQ(l->TitleColour(), 0x00800000u);
    ASSERT_TRUE(l->TitleFont());
    EXPECT_EQ(l->TitleFont()->face, "Serif");
    EXPECT_EQ(l->TitleFont()->height, -20);
    EXPECT_FALSE(l->IsPrintable());
    EXPECT_EQ(l->PrintFontRatio(), 80);

    // An empty title means no title, NoPrintX is not the NoPrint flag, and an unknown colour name
    // leaves the default kClGrayText.
    auto quiet = Make(SheetKind::Plain, "(TitleString=)(NoPrintX)(TitleColor=clNope)", {"a"});
    EXPECT_FALSE(quiet->Title());
    EXPECT_TRUE(quiet->IsPrintable());
    EXPECT_EQ(quiet->TitleColour(), kClGrayText);
    EXPECT_EQ(quiet->FixedRows(), 0);
}

TEST_F(Layout, MultiSelectModesAndSelectionAllowedRows) {
    auto off = Make(SheetKind::Plain, "(MultiSelect=cell)", {"{S}a", "{S}b"});
    // The mode name is matched with its case: "cell" is not "Cell", so multi-select stays off.
    EXPECT_EQ(off->MultiSelect(), MultiSelectMode::None);
    EXPECT_EQ(off->SlotBits(0, 0) & kSlotMultiSelect, 0);

    auto line = Make(SheetKind::Plain, "(MultiSelect=Line)",
                     {"{S}a|x", ":(SelectOFF)", "{S}b", ":(SelectON)", "{S}c"});
    EXPECT_EQ(line->MultiSelect(), MultiSelectMode::Line);
    EXPECT_EQ(line->SlotBits(0, 0) & kSlotMultiSelect, kSlotMultiSelect);
    EXPECT_EQ(line->SlotBits(0, 1) & kSlotMultiSelect, 0);
    EXPECT_FALSE(line->RowMap()[1].selectAllowed);
    EXPECT_EQ(line->SlotBits(0, 2) & kSlotMultiSelect, kSlotMultiSelect);
    EXPECT_EQ(Make(SheetKind::Plain, "(MultiSelect=Cell)", {"a"})->MultiSelect(), MultiSelectMode::Cell);

    // Repeated rows take the state in force at the loop's end, not the body's.
    auto loop = Make(SheetKind::Plain, "(MultiSelect=Cell)", {":(LoopFrom 3)", "{S}a", ":(SelectOFF)(LoopTo)", "{S}z"});
    // Three copies of a plus z; the first copy is parsed while selection is on, the other copies
    // and z take the off state set at LoopTo.
    ASSERT_EQ(loop->RowCount(), 4);
    const std::vector<bool> allowed = {true, false, false, false};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(loop->RowMap()[static_cast<size_t>(r)].selectAllowed, allowed[static_cast<size_t>(r)]) << r;
        EXPECT_EQ((loop->SlotBits(0, r) & kSlotMultiSelect) != 0, allowed[static_cast<size_t>(r)]) << r;
    }
}

TEST_F(Layout, ModelFiltersDropTheFollowingLines) {
    // Only_X n drops the next n lines unless the model matches: Only_Pmr 2 takes pmr1 and the
    // SelectOFF command with it.
    const std::vector<std::string> cells = {"top", ":(Only_Pmr 2)", "pmr1", ":(SelectOFF)", ":(Only_Lmr 1)", "lmr",
                                            ":(Only_Nurv 1)", "nurv", ":(Only_SACC 1)", "sacc", "end"};
    struct Case {
        ModelType model;
        bool sacc;
        std::vector<std::string> rows;
    };
    // NurvLmr passes both the LMR and the Nurv filters; the SACC line is kept only where the image
    // holds the byte set below.
    const Case cases[] = {
        {ModelType::Lmr128, false, {"top", "lmr", "end"}},
        {ModelType::Pmr256, false, {"top", "pmr1", "end"}},
        {ModelType::NurvLmr, true, {"top", "lmr", "nurv", "sacc", "end"}},
        {ModelType::NurvPmr, false, {"top", "pmr1", "nurv", "end"}},
    };
    for (const auto& c : cases) {
        EepromImage image;
        image.Resize(map::kMapSize);
        if (c.sacc) image.SetByte(0x10, 0x08);
        env_.model = c.model;
        env_.image = &image;
        auto l = Make(SheetKind::ModelFiltered, "", cells);
        EXPECT_EQ(ColumnTexts(*l, 0), c.rows) << ModelName(c.model);
        // image is local to the loop, so env_ must not keep pointing at it.
        env_.image = nullptr;
    }
    // The dropped command line (SelectOFF) on LMR models did not run.
    env_.model = ModelType::Lmr128;
    auto l = Make(SheetKind::ModelFiltered, "(MultiSelect=Cell)", cells);
    EXPECT_TRUE(l->RowMap().back().selectAllowed);
    // A plain sheet knows no filters and keeps every row.
    EXPECT_EQ(Make(SheetKind::Plain, "", cells)->RowCount(), 6);
}

TEST_F(Layout, BankOptionLoopsOverTheChannelsFromTheFirstNumber) {
    const std::vector<std::string> cells = {"|No.|Freq", ":(LoopFrom)",
                                            "|{(%CT_Mch.CL_Mch_No[@ch0])}\\(@ch0)|{S(%CT_Mch.CL_Mch_Freq_R[@ch0])}",
                                            ":(LoopTo)"};
    // Bank count 4, bank 2, first channel 33; spaces around the numbers are allowed, and the
    // count-less LoopFrom takes the bank count.
    auto l = Make(SheetKind::MemoryChannel, "", cells, "Bank 4, 2 ,33");
    auto* m = dynamic_cast<MemoryChannelLayout*>(l.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->BankCount(), 4);
    EXPECT_EQ(m->BankNumber(), 2);
    EXPECT_EQ(m->BankFirst(), 33);
    EXPECT_EQ(m->FirstLoopRow(), 1);
    // Column 2 holds the looped frequency cells; [@ch0] starts at the first channel 33 and the
    // copies count on to 36.
    EXPECT_EQ(ColumnIndexes(*l, 2), (std::vector<int>{0, 33, 34, 35, 36}));
    // The number text is parsed once, so every copy shows 33.
    EXPECT_EQ(ColumnTexts(*l, 1), (std::vector<std::string>{"No.", "33", "33", "33", "33"}));

    // Without the option the loop count is 0: the body stands once.
    auto once = Make(SheetKind::MemoryChannel, "", cells, "Other 4,2,33");
    EXPECT_EQ(once->RowCount(), 2);
    EXPECT_EQ(once->CellAt(2, 1).index, 0);
    // Missing parts leave their value 0.
    auto partial = Make(SheetKind::MemoryChannel, "", cells, "Bank 3");
    EXPECT_EQ(ColumnIndexes(*partial, 2), (std::vector<int>{0, 0, 1, 2}));
    // A first number at the top of the int range wraps like the repeated-row index.
    auto top = Make(SheetKind::MemoryChannel, "", cells, "Bank 3,0,2147483646");
    EXPECT_EQ(ColumnIndexes(*top, 2), (std::vector<int>{0, INT_MAX - 1, INT_MAX, INT_MIN}));
}

TEST_F(Layout, BankTitlesShowTheBankAndItsSmarTrunkMark) {
    const std::vector<std::string> texts = {"#GI_AppInd_MchSheet_Printer_Head", "Bank",
                                            "#GI_AppInd_MchSheet_Printer_SmarTrunk", "(SmarTrunk)"};
    EepromImage image;
    image.Resize(map::kMapSize);
    image.SetByte(0x337, 0x40);  // bank 9
    env_.image = &image;
    struct Case {
        const char* options;
        const char* screen;
        uint32_t colour;
        const char* print;
    };
    // Bank 9 is marked in the image and gets the SmarTrunk text and its own colour; bank 8 does
    // not; bank 16 has no bank title and the print title falls back to the sheet title.
    const Case cases[] = {
        {"Bank 16,9,145", " Bank 9 (SmarTrunk)", 0x00FFFF00u, "Bank 9 (SmarTrunk)"},
        {"Bank 16,8,129", " Bank 8 ", 0x0000FFFFu, "Bank 8 "},
        {"Bank 16,16,1", nullptr, 0, "Channels"},
    };
    for (const auto& c : cases) {
        // extra appends the two text entries the bank titles are built from.
        auto l = Make(SheetKind::MemoryChannel, "(TitleString=Channels)", {"x"}, c.options, texts);
        auto* m = dynamic_cast<MemoryChannelLayout*>(l.get());
        ASSERT_NE(m, nullptr);
        std::string text;
        uint32_t colour = 1;
        EXPECT_EQ(m->BankTitle(text, colour), c.screen != nullptr) << c.options;
        if (c.screen) {
            EXPECT_EQ(text, c.screen);
            EXPECT_EQ(colour, c.colour);
        }
        EXPECT_EQ(m->PrintTitle(), c.print) << c.options;
    }
    // Without a title there is nothing to change on screen.
    auto untitled = Make(SheetKind::MemoryChannel, "", {"x"}, "Bank 16,9,145", texts);
    std::string text;
    uint32_t colour = 0;
    EXPECT_FALSE(dynamic_cast<MemoryChannelLayout&>(*untitled).BankTitle(text, colour));
}

TEST_F(Layout, AutomaticSizesFollowTheWidestLineAndTheLineHeights) {
    auto l = Make(SheetKind::Plain, "", {"{W}abc|{H}a\\nb\\nc|plain", "{W}abcdef|{WH}|x"});
    // Widest W line "abcdef": 6 x 8 pixels plus an 8-pixel margin.
    EXPECT_EQ(l->ColumnWidth(0), 6 * 8 + 8);
    // Column 1's only W cell is empty, so just the margin.
    EXPECT_EQ(l->ColumnWidth(1), 0 + 8);
    EXPECT_EQ(l->ColumnWidth(2), 1);  // no automatic width: the one-pixel default
    // H counts lines: three of 17 pixels plus a 2-pixel margin.
    EXPECT_EQ(l->RowHeight(0), 3 * 17 + 2);
    EXPECT_EQ(l->RowHeight(1), 17 + 2);

    env_.fontPercent = 150;
    // 150 percent of 17 is 25.5, kept as 25.
    EXPECT_EQ(Make(SheetKind::Plain, "", {"{H}a"})->RowHeight(0), 25 + 2);
    env_.fontHeight = -20;
    // An explicit environment height of 20 wins over the percentage still set to 150.
    EXPECT_EQ(Make(SheetKind::Plain, "", {"{H}a"})->RowHeight(0), 20 + 2);
    // The cell's own font height 30 wins over both.
    EXPECT_EQ(Make(SheetKind::Plain, "", {"{H(Font=,,,-30,,,)}a"})->RowHeight(0), 30 + 2);
    // Absurd font heights from a damaged overlay saturate instead of overflowing.
    EXPECT_EQ(Make(SheetKind::Plain, "", {"{H(Font=,,,-2147483647,,,)}a"})->RowHeight(0), SheetLayout::kMaxCellExtent);
    EXPECT_EQ(Make(SheetKind::Plain, "", {"{H(Font=,,,-1500000000,,,)}a\\nb"})->RowHeight(0),
              SheetLayout::kMaxCellExtent);

    // Printing at 600 dpi: scale 5, print font ratio applied to the basic cell.
    env_.fontHeight = 0;
    env_.fontPercent = 100;
    env_.printerDpi = 600;
    // Scale 5 at 600 dpi multiplies the margins and the one-pixel default, while the ratio 200
    // doubles the basic font: 2 x 8 + 8 x 5 wide and 2 x 17 + 2 x 5 high.
    auto p = Make(SheetKind::Plain, "(PrintFontRatio=200)", {"{WH}ab|x"});
    EXPECT_EQ(p->PrintScale(), 5);
    EXPECT_EQ(p->ColumnWidth(0), 2 * 8 + 8 * 5);
    EXPECT_EQ(p->RowHeight(0), 34 + 2 * 5);
    EXPECT_EQ(p->ColumnWidth(1), 5);
}

TEST_F(Layout, SelectableCellsAndTheStartTarget) {
    auto l = Make(SheetKind::Plain, "",
                  {"a|b|c", "x|{S(%CL_Mch_Freq_R[2])}|{S(%CL_Mch_Freq_R[3])}", "{S(%CL_Mch_Freq_R[3])}|y"});
    // First column and first row are minima taken separately: column 0 comes from row 2, row 1
    // from row 1.
    EXPECT_EQ(l->FirstSelectableColumn(), 0);
    EXPECT_EQ(l->FirstSelectableRow(), 1);
    int c = -1, r = -1;
    // Label 88 with index 3 appears at (2, 1) and (0, 2); the row 1 match comes first.
    ASSERT_TRUE(l->FindSelectable(88, 3, c, r));
    EXPECT_EQ(c, 2);
    EXPECT_EQ(r, 1);
    EXPECT_FALSE(l->FindSelectable(88, 4, c, r));
    EXPECT_EQ(l->CellsInRow(2), 2);
    EXPECT_EQ(l->CellAt(2, 2).label, kLabelNone);  // an unfilled slot

    auto none = Make(SheetKind::Plain, "", {"a|b"});
    EXPECT_FALSE(none->AnySelectable());
    // With nothing selectable both firsts point one past the end: column 2 of 2 columns, row 1 of
    // 1 row.
    EXPECT_EQ(none->FirstSelectableColumn(), 2);
    EXPECT_EQ(none->FirstSelectableRow(), 1);
}

TEST_F(Layout, MskColumnsHideWithoutNurvSignalling) {
    const std::vector<std::string> cells = {
        "{W}No|{W}\\_|{W}Freq|{W}\\_|{W}Sig|{W}Log",
        "{S(%CL_Mch_No[1])}1||{S(%CL_Mch_Freq_R[1])}||{S(%CL_Mch_Msk_Sig[1])}|{S(%CL_Mch_Msk_Log[1])}"};
    // An LMR model without Nurv: columns holding MSK cells are hidden.
    env_.model = ModelType::Lmr256;
    auto hidden = Make(SheetKind::ProductMemoryChannel, "", cells);
    // Columns 4 and 5 hold MSK cells; column 3 is the rule before them... but
    // widened here by its header, so it stays.
    EXPECT_EQ(hidden->ColumnWidth(4), 0);
    EXPECT_EQ(hidden->ColumnWidth(5), 0);
    EXPECT_GT(hidden->ColumnWidth(3), 1);
    EXPECT_FALSE(hidden->CellAt(4, 1).Selectable());
    EXPECT_TRUE(hidden->CellAt(2, 1).Selectable());

    // Rules (width 1) before MSK columns go too, except in the first column.
    const std::vector<std::string> ruled = {
        "a|{W}Sig|b|{W}No",
        "|{S(%CL_Mch_Msk_Sig[1])}|r|{S(%CL_Mch_No[1])}|r|{S(%CL_Mch_Msk_Rpt[1])}"};
    auto r = Make(SheetKind::ProductMemoryChannel, "", ruled);
    // Column 0 is a rule before the MSK column 1 but stays as the first column; column 2's rule
    // sits before No and stays; column 4's rule goes with MSK column 5.
    const std::vector<int> widths = {1, 0, 1, 2 * 8 + 8, 0, 0};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(r->ColumnWidth(c), widths[static_cast<size_t>(c)]) << c;
    EXPECT_FALSE(r->CellAt(1, 1).Selectable());
    EXPECT_EQ(r->FirstSelectableColumn(), 3);  // the hidden column 1 no longer counts

    env_.model = ModelType::NurvPmr;
    auto shown = Make(SheetKind::ProductMemoryChannel, "", cells);
    EXPECT_GT(shown->ColumnWidth(4), 0);
    EXPECT_TRUE(shown->CellAt(4, 1).Selectable());
}

// Measured sizes stay in range whatever the font height (found under the
// undefined-behaviour checker: a saturated height plus the margin overflowed).
TEST_F(Layout, HugeFontHeightIsCapped) {
    auto l = Make(SheetKind::Plain, "", {"{WH(Font=,,,,99999999999,,)}x|{WH(Font=,,,-2147483647,,,)}a\\nb"});
    // The two-line row saturates at kMaxCellExtent, while column 0 still measures one character
    // plus the margin.
    EXPECT_EQ(l->RowHeight(0), SheetLayout::kMaxCellExtent);
    EXPECT_EQ(l->ColumnWidth(0), 8 + 8);
}

// Repeated rows count the index up and wrap past the largest value.
TEST_F(Layout, RepeatedRowIndexWraps) {
    auto l = Make(SheetKind::Plain, "", {":(LoopFrom 3)", "{(%CL_Mch_No[2147483647])}x", ":(LoopTo)"});
    ASSERT_EQ(l->RowCount(), 3);
    EXPECT_EQ(l->CellAt(0, 0).index, INT32_MAX);
    EXPECT_EQ(l->CellAt(0, 1).index, INT32_MIN);
    EXPECT_EQ(l->CellAt(0, 2).index, INT32_MIN + 1);
}

TEST_F(Layout, BrokenSheetsStop) {
    // No cell rows at all, or only a command line, is an illegal sheet.
    EXPECT_EXIT(Make(SheetKind::Plain, "", {}), testing::ExitedWithCode(3), "Illegal Cell assign");
    EXPECT_EXIT(Make(SheetKind::Plain, "", {":(SelectON)"}), testing::ExitedWithCode(3), "Illegal Cell assign");
    // A loop count no sheet can hold stops instead of exhausting memory.
    EXPECT_EXIT(Make(SheetKind::Plain, "", {":(LoopFrom 2000000000)", "a", "b", ":(LoopTo)"}),
                testing::ExitedWithCode(3), "Illegal Cell assign");
    // So does a loop over a row of a thousand cells (a damaged line of "|").
    EXPECT_EXIT(Make(SheetKind::Plain, "", {":(LoopFrom 1000)", std::string(999, '|'), ":(LoopTo)"}),
                testing::ExitedWithCode(3), "Illegal Cell assign");
    auto l = Make(SheetKind::Plain, "", {"a|b"});
    EXPECT_EXIT(l->CellAt(2, 0), testing::ExitedWithCode(3), "Illegal Cell selection");
    EXPECT_EXIT(l->CellAt(0, -1), testing::ExitedWithCode(3), "Illegal Cell selection");
    // A layout never loaded has no cells to select.
    EXPECT_EXIT(
        {
            SheetLayout unloaded(store_->Store(), "S", env_);
            unloaded.CellAt(0, 0);
        },
        testing::ExitedWithCode(3), "Illegal Cell selection");
    // Load needs the key Nope_Style and exits when it is missing.
    EXPECT_EXIT(
        {
            SheetLayout missing(store_->Store(), "Nope", env_);
            missing.Load();
        },
        testing::ExitedWithCode(3), "The index 'Nope_Style' was not found.");
}

// The bit dialog's built-in definition lays out as its description says.
TEST(BitDialog, DefinitionLaysOutHeaderAndBitRows) {
    struct Case {
        int lo, hi;
        BitNumbering numbering;
        std::vector<std::string> header;
    };
    // Hex shows 10 and 11 as A and B; TenAsZero shows only 10 as 0.
    const Case cases[] = {
        {0, 3, BitNumbering::Decimal, {"0", "1", "2", "3"}},
        {9, 11, BitNumbering::Hex, {"9", "A", "B"}},
        {9, 11, BitNumbering::TenAsZero, {"9", "0", "11"}},
    };
    for (const auto& c : cases) {
        BitDialogDefinition def(c.lo, c.hi, c.numbering);
        ASSERT_EQ(def.Lines().size(), 32u);
        // Model includes come from the global store: here the definition's own lines.
        TextStore* previous = SetAppText(&def.Store());
        FixedWidthMeasurer measurer(8);
        SheetEnvironment env;
        env.measurer = &measurer;
        SheetLayout l(def.Store(), BitDialogDefinition::kSheetKey, env);
        l.Load();
        SetAppText(previous);

        const int n = c.hi - c.lo + 1;
        // Column 0, bit columns 1, 3, ..., 2n - 1 and the n - 1 separators between them make 2n
        // columns.
        EXPECT_EQ(l.ColumnCount(), 2 * n);
        EXPECT_EQ(l.RowCount(), 6);
        EXPECT_EQ(l.FixedColumns(), 1);
        EXPECT_EQ(l.FixedRows(), 1);
        std::vector<std::string> header;
        for (int k = 0; k < n; ++k) {
            // Row 1 holds the bit numbers, row 3 the selectable bit cells with index k + 1 from
            // the left.
            header.push_back(l.CellAt(1 + 2 * k, 1).Text());
            const CellSpec& bit = l.CellAt(1 + 2 * k, 3);
            EXPECT_EQ(bit.label, 299);
            EXPECT_EQ(bit.index, k + 1);
            EXPECT_TRUE(bit.Selectable());
            EXPECT_EQ(bit.HAlign(), 1);
            EXPECT_EQ(l.CellAt(1 + 2 * k, 1).colour, 0x00808080u);
            if (k > 0) {
                // Separator at even column 2k, between bits k - 1 and k.
                EXPECT_EQ(l.CellAt(2 * k, 3).label, 78);
            }
        }
        EXPECT_EQ(header, c.header);
        EXPECT_EQ(l.FirstSelectableColumn(), 1);
        EXPECT_EQ(l.FirstSelectableRow(), 3);
        EXPECT_EQ(l.RowHeight(0), 1);  // spacer rows stay one pixel
        EXPECT_EQ(l.RowHeight(5), 1);
        EXPECT_EQ(l.BasicCell().EffectivePopupMenu(), "GI_PMenu_NoItem");
        // One-character headers here, so 8 pixels plus the 8-pixel margin.
        EXPECT_EQ(l.ColumnWidth(1), 8 + 8);  // "9" sizes the bit columns
    }
}

}  // namespace
