// Widget-free rules of a live sheet: selection steps, repaint masks and the
// "Cell" multi-selection over slot bits.
#include "definitions/SheetNavigation.h"
#include "definitions/CellContext.h"
#include "support/LineStore.h"

#include <gtest/gtest.h>

namespace {

// Sheet "N": S = selectable, . = not. Rows:
//   . S . S
//   . . . .
//   S . . .
//   . . S .
std::unique_ptr<SheetLayout> Grid(std::unique_ptr<LineStore>& store, const std::string& style = "") {
    const std::string s = "{S(%CL_Mch_No[1])}s", n = "n";
    std::vector<std::string> lines = {"#N_Style", style, "#N_BasicCell", "{($Basic)}", "#N_Cells",
                                      n + "|" + s + "|" + n + "|" + s,
                                      n + "|" + n + "|" + n + "|" + n,
                                      s + "|" + n + "|" + n + "|" + n,
                                      n + "|" + n + "|" + s + "|" + n,
                                      "#"};
    for (const auto& m : CommonCellModelLines()) lines.push_back(m);
    store = std::make_unique<LineStore>(lines, true);
    auto layout = MakeSheetLayout(SheetKind::Plain, store->Store(), "N", SheetEnvironment{});
    layout->Load();
    return layout;
}

TEST(SheetNavigation, StepsLandOnSelectableCells) {
    std::unique_ptr<LineStore> store;
    auto l = Grid(store);
    struct Case {
        GridPos from;
        int dx, dy;
        bool wrap;
        bool found;
        GridPos to;
    } const cases[] = {
        {{1, 0}, 1, 0, false, true, {3, 0}},    // skips the unselectable cell between
        {{3, 0}, 1, 0, false, false, {}},       // nothing further right
        {{1, 0}, 0, 1, false, true, {0, 2}},    // column 1 has nothing below: next row with a cell, nearest column
        {{3, 0}, 0, 1, false, true, {0, 2}},
        {{0, 2}, 0, 1, false, true, {2, 3}},
        {{2, 3}, 0, -1, false, true, {0, 2}},
        {{0, 2}, 1, 0, false, true, {1, 0}},    // next column with a cell, nearest row (lower wins a tie)
        {{3, 0}, 1, 0, true, true, {1, 0}},     // wrap-around within the row
        {{1, 0}, -1, 0, true, true, {3, 0}},
        {{2, 3}, 0, 1, true, false, {}},        // wrap comes back to the start: nothing
    };
    for (const auto& c : cases) {
        GridPos out;
        const bool found = StepSelection(*l, c.from, c.dx, c.dy, c.wrap, out);
        EXPECT_EQ(found, c.found) << c.from.col << "," << c.from.row << " " << c.dx << "," << c.dy;
        if (found && c.found) {
            EXPECT_EQ(out.col, c.to.col) << c.from.col << "," << c.from.row << " " << c.dx << "," << c.dy;
            EXPECT_EQ(out.row, c.to.row) << c.from.col << "," << c.from.row << " " << c.dx << "," << c.dy;
        }
    }
    // A page move stops at the last cell reached.
    const GridPos end = MoveSelectionFrom(*l, {1, 0}, 0, 1, 10, false);
    EXPECT_EQ(end.col, 2);
    EXPECT_EQ(end.row, 3);
}

TEST(SheetNavigation, RepaintMasks) {
    CellSpec e;
    e.category = 2;
    e.label = 88;
    e.index = 5;
    auto cell = [](int category, int label, int index) {
        CellSpec v;
        v.category = category;
        v.label = label;
        v.index = index;
        return v;
    };
    struct Case {
        int mask;
        CellSpec v;
        bool match;
    } const cases[] = {
        {kRepaintSameCell, cell(19, 88, 5), true},
        {kRepaintSameCell, cell(2, 88, 6), false},
        {kRepaintCategory, cell(2, 90, 1), true},
        {kRepaintLabel, cell(19, 88, 1), true},
        {kRepaintIndex, cell(19, 90, 5), true},
        {kRepaintIndex, cell(19, kLabelNone, 5), false},  // unbound cells never
        {kRepaintNeighbours, cell(2, 91, 4), true},
        {kRepaintNeighbours, cell(2, 91, 7), false},
        {kRepaintAllBound, cell(19, 3, 0), true},
        {kRepaintAllBound, cell(19, kLabelNone, 0), false},
        {kRepaintIndexAndUp, cell(19, 90, 9), true},
        {kRepaintIndexAndUp, cell(19, 90, 4), false},
        {kRepaintIndexAndDown, cell(19, 90, 4), true},
        {kRepaintIndexAndDown, cell(19, 90, 6), false},
    };
    for (const auto& c : cases) EXPECT_EQ(RepaintMaskMatches(c.mask, e, c.v), c.match) << c.mask << " " << c.v.index;
    CellSpec unboundEdit = e;
    unboundEdit.category = kCategoryNone;
    EXPECT_FALSE(RepaintMaskMatches(kRepaintIndex, unboundEdit, cell(2, 90, 5)));
    EXPECT_EQ(RepaintMaskForResultFlags(kResultFlagsBase), kRepaintSameCell);
    EXPECT_TRUE(RepaintMaskForResultFlags(kResultFlagsBase | kChangedRecord) & kRepaintIndex);
    EXPECT_EQ(RepaintMaskForResultFlags(kResultFlagsBase | kChangedOthers), kRepaintAllBound);
}

TEST(SheetNavigation, CellModeMarksTheRectangleFromTheAnchor) {
    std::unique_ptr<LineStore> store;
    auto l = Grid(store, "(MultiSelect=Cell)");
    MultiSelection m(*l);
    std::vector<GridPos> changed;
    m.Update({1, 0}, {1, 0}, false, changed);
    m.Update({1, 0}, {0, 2}, true, changed);
    EXPECT_TRUE(m.RangeMarked());
    EXPECT_TRUE(m.IsMarked(1, 0));
    EXPECT_TRUE(m.IsMarked(0, 2));
    EXPECT_FALSE(m.IsMarked(3, 0));  // outside the anchor's rectangle
    EXPECT_FALSE(m.IsMarked(0, 0));  // inside, but not selectable
    // Extending back shrinks the range.
    m.Update({0, 2}, {1, 0}, true, changed);
    EXPECT_FALSE(m.IsMarked(0, 2));
    // A move without extending clears the range.
    m.Update({1, 0}, {3, 0}, false, changed);
    EXPECT_FALSE(m.RangeMarked());
    EXPECT_FALSE(m.IsMarked(1, 0));
    EXPECT_TRUE(m.IsMarked(3, 0));
    EXPECT_FALSE(changed.empty());
}

}  // namespace
