/*
 * Names a cell of a laid-out sheet by searching unbound text cells, either upward through the
 * fixed rows in its column or leftward in its row. rowFirst picks which search runs first; the
 * other is the fallback when the first finds nothing. PlainText reduces a cell to one trimmed
 * line, or to nothing for a bound cell.
 */
#include "definitions/CellHeading.h"

#include "definitions/SheetLayout.h"

#include <algorithm>

namespace {

// The text of an unbound cell, trimmed, one line.
std::string PlainText(const CellSpec& cell) {
    // A cell bound to a label never names another cell, whatever text it shows.
    if (cell.label != kLabelNone) return {};
    std::string out;
    // Line breaks and tabs become spaces before trimming, so "\n Name \t" gives "Name".
    for (char c : cell.Text()) out.push_back(c == '\n' || c == '\r' || c == '\t' ? ' ' : c);
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const size_t last = out.find_last_not_of(' ');
    return out.substr(first, last - first + 1);
}

}  // namespace

namespace {

std::string HeadingAbove(const SheetLayout& layout, int column, int row) {
    const int fixedRows = layout.FixedRows();
    // A cell inside the fixed rows has no heading above it.
    if (row < fixedRows) return {};
    // The nearest fixed row wins; rows too short to reach the column are skipped.
    for (int r = fixedRows - 1; r >= 0; --r) {
        if (column >= layout.CellsInRow(r)) continue;
        std::string text = PlainText(layout.CellAt(column, r));
        if (!text.empty()) return text;
    }
    return {};
}

std::string TextOnTheLeft(const SheetLayout& layout, int column, int row) {
    // The min keeps the search inside the row when the column lies past its last cell; the nearest
    // text to the left wins.
    for (int c = std::min(column, layout.CellsInRow(row)) - 1; c >= 0; --c) {
        std::string text = PlainText(layout.CellAt(c, row));
        if (!text.empty()) return text;
    }
    return {};
}

}  // namespace

std::string CellHeading(const SheetLayout& layout, int column, int row, bool rowFirst) {
    if (column < 0 || row < 0 || column >= layout.ColumnCount() || row >= layout.RowCount()) return {};
    std::string first = rowFirst ? TextOnTheLeft(layout, column, row) : HeadingAbove(layout, column, row);
    if (!first.empty()) return first;
    return rowFirst ? HeadingAbove(layout, column, row) : TextOnTheLeft(layout, column, row);
}
