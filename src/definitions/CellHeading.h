#pragma once
// The words a user reads for a cell of a laid-out sheet: the heading text
// above it in the fixed rows of a list, or the text to its left on a sheet
// of labelled settings. For naming cells in messages and lists.
#include <string>

class SheetLayout;

// "" when no text cell names the cell. Line breaks become spaces. A row of
// a record list is named by its column; a single setting by the text on
// its left first (rowFirst), the column heading only when there is none.
std::string CellHeading(const SheetLayout& layout, int column, int row, bool rowFirst = false);
