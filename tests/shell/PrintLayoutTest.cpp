// Cutting a sheet into printed pages: the printable rectangle, the frame,
// and the column and row groups.
#include "shell/PrintLayout.h"

#include <gtest/gtest.h>

namespace {

// Builds grid metrics from column widths and row heights. Every column starts out not joined in
// the fixed rows, and each index in joined marks that column as joined, so those indices must be
// below the number of widths.
GridMetrics Grid(std::vector<int> widths, std::vector<int> heights, int fixedCols, int fixedRows,
                 std::vector<int> joined = {}) {
    GridMetrics g;
    g.columnWidths = std::move(widths);
    g.rowHeights = std::move(heights);
    g.fixedColumns = fixedCols;
    g.fixedRows = fixedRows;
    g.joinedInFixedRows.assign(g.columnWidths.size(), false);
    for (int c : joined) g.joinedInFixedRows[static_cast<size_t>(c)] = true;
    return g;
}

// At 600 dots per inch, 10 mm is 10 / 25.4 x 600 = 236.2 dots, which is cut to 236 on each side.
TEST(PrintLayout, MarginsUseTheVerticalResolutionAndTruncate) {
    PrintSettings s;
    for (int& m : s.marginsMm) m = 10;
    const QRect r = PrintableRect(s, 600, 4960, 7016);
    EXPECT_EQ(r.left(), 236);
    EXPECT_EQ(r.top(), 236);
    EXPECT_EQ(r.right(), 4960 - 236);
    EXPECT_EQ(r.bottom(), 7016 - 236);
}

TEST(PrintLayout, FrameTakesTheTitleLineTheBarsAndTheirGaps) {
    // With a title line of 50 the bar is 6. The content top lies five bars (30) below the header
    // bar's top, and the content bottom lies five bars above the footer bar's bottom.
    const FrameGeometry f = FrameOf(QRect(QPoint(100, 200), QPoint(1100, 2200)), -50);
    EXPECT_EQ(f.h, 50);
    EXPECT_EQ(f.bar, 6);  // 50 x 0.1 + 1
    EXPECT_EQ(f.headerBar.top(), 200 + 50 + 6);
    EXPECT_EQ(f.content.top(), 200 + 50 + 6 + 5 * 6);
    EXPECT_EQ(f.footerBar.bottom(), 2200 - 56);
    EXPECT_EQ(f.content.bottom(), 2200 - 56 - 30);
    EXPECT_EQ(f.makerTop, 2200 - 50 - 1);
    EXPECT_EQ(f.content.left(), 100);
    EXPECT_EQ(f.content.right(), 1100);
}

TEST(PrintLayout, ColumnAndRowGroupsFitTheContentWithTheFixedPartsRepeated) {
    struct Case {
        const char* name;
        GridMetrics grid;
        int width, height;
        std::vector<int> columns, rows;
    };
    // Traced: with width 115, the fixed 30 leaves 85, so two columns of 40 (80) fit and a third
    // would need 120; five columns give 2, 2, 1. For rows, height 85 less the fixed 20 leaves 65,
    // so 30 + 30 fit. The next 30 cannot take the 200 with it, and the 200, taller than the page,
    // still fills a page alone.
    const Case cases[] = {
        {"everything fits", Grid({30, 40, 40}, {10, 10, 10}, 1, 1), 200, 100, {2}, {2}},
        {"fixed column repeated: 30 + two of 40 per page",
         Grid({30, 40, 40, 40, 40, 40}, {10, 10}, 1, 1), 115, 100, {2, 2, 1}, {1}},
        {"a column joined to its left neighbour never begins a page",
         Grid({30, 40, 40, 40, 40}, {10, 10}, 1, 1, {3}), 115, 100, {1, 2, 1}, {1}},
        {"a single column wider than the page still gets a page of its own",
         Grid({30, 500, 40}, {10, 10}, 1, 1), 115, 100, {1, 1}, {1}},
        {"rows: fixed height counts on every page, at least one row",
         Grid({30}, {20, 30, 30, 30, 200, 10}, 0, 1), 100, 85, {1}, {2, 1, 1, 1}},
        {"no fixed parts", Grid({50, 50, 50}, {10}, 0, 0), 100, 100, {2, 1}, {1}},
    };
    for (const Case& c : cases) {
        const PageGroups g = Paginate(c.grid, c.width, c.height);
        EXPECT_EQ(g.columns, c.columns) << c.name;
        EXPECT_EQ(g.rows, c.rows) << c.name;
    }
}

TEST(PrintLayout, BlockTakesTheFixedPartsAndOneGroup) {
    const GridMetrics g = Grid({30, 40, 41, 42}, {10, 11, 12, 13}, 1, 1);
    // As the expected size shows, the fixed column 30 and the fixed row 10 are added to columns 2
    // and 3 (41, 42) and to row 3 (13).
    EXPECT_EQ(BlockSize(g, 2, 2, 3, 1), QSize(30 + 41 + 42, 10 + 13));
}

}  // namespace
