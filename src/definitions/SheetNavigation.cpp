/*
 * Implements selection movement over a SheetLayout grid, the test that decides which visible cells
 * an edit must repaint, and the slot marking of a multi-selection. StepSelection builds on
 * IsSelectableAt and NearestInLine, and MoveSelectionFrom repeats it one step at a time.
 * MultiSelection keeps its anchor and range state in the object but writes its marks into the
 * layout's slot bits. Every mark change goes through SetMark, which reports only the slots whose
 * bits actually changed. Update is called on each selection move; in Line mode it ends by
 * recomputing the row marks.
 */
#include "definitions/SheetNavigation.h"

#include "definitions/CellContext.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

// Bounds are checked first, so CellAt is only reached for coordinates inside the grid.
bool IsSelectableAt(const SheetLayout& layout, int col, int row) {
    if (col < 0 || row < 0 || col >= layout.ColumnCount() || row >= layout.RowCount()) return false;
    return layout.CellAt(col, row).Selectable();
}

GridPos ResolveContinuation(const SheetLayout& layout, GridPos pos) {
    // A position outside the grid comes back unchanged. The walk stops at column 0 even if that
    // cell is itself a continuation; with continuation cells at columns 2 and 3, column 3 resolves
    // to column 1.
    if (pos.col < 0 || pos.row < 0 || pos.col >= layout.ColumnCount() || pos.row >= layout.RowCount()) return pos;
    int c = pos.col;
    while (c > 0 && (layout.CellAt(c, pos.row).options & kOptContinuation)) --c;
    return {c, pos.row};
}

// Expects col and row inside the grid, since no bounds are checked here; like ResolveContinuation,
// it stops at column 0.
int JoinStartColumn(const SheetLayout& layout, int col, int row) {
    while (col > 0 && (layout.CellAt(col, row).format & kFmtJoinLeft)) --col;
    return col;
}

namespace {

// Nearest selectable cell to `want` along a line of n cells; the lower one wins a tie.
int NearestInLine(int n, int want, const std::function<bool(int)>& selectable) {
    // d grows outward from want, trying want-d before want+d, so with want 4 the order is 4, 3, 5,
    // 2, 6. d runs to n-1, so a want at either end still reaches the far end. Returns -1 when
    // nothing in [0, n) is selectable.
    for (int d = 0; d < n; ++d) {
        if (want - d >= 0 && want - d < n && selectable(want - d)) return want - d;
        if (d > 0 && want + d >= 0 && want + d < n && selectable(want + d)) return want + d;
    }
    return -1;
}

}  // namespace

bool StepSelection(const SheetLayout& layout, GridPos from, int dx, int dy, bool wrap, GridPos& out) {
    const int cols = layout.ColumnCount();
    const int rows = layout.RowCount();
    if (cols <= 0 || rows <= 0) return false;
    // A horizontal step wins over a vertical one, and any magnitude is reduced to a unit step
    // below, so dx 3 moves like dx 1.
    if (dx != 0) dy = 0;
    if (dx == 0 && dy == 0) return false;
    dx = dx > 0 ? 1 : dx < 0 ? -1 : 0;
    dy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    int c = from.col;
    int r = from.row;
    for (;;) {
        c += dx;
        r += dy;
        // The double modulo keeps negative positions in range: with 5 columns, c = -1 becomes ((-1
        // % 5) + 5) % 5 = 4. Coming back to from means a full circle found nothing. Without wrap,
        // the first step off the grid ends the straight walk and falls through to the side search.
        if (wrap) {
            c = ((c % cols) + cols) % cols;
            r = ((r % rows) + rows) % rows;
            if (c == from.col && r == from.row) return false;
        } else if (c < 0 || r < 0 || c >= cols || r >= rows) {
            break;
        }
        if (IsSelectableAt(layout, c, r)) {
            out = {c, r};
            return true;
        }
    }
    // A wrapping walk has already visited the whole row or column, so there is no side search.
    if (wrap) return false;
    // Nothing on the straight line: the next column (row) that has a
    // selectable cell, nearest to the row (column) we came from.
    if (dx != 0) {
        // The scan starts at the column next to from, not where the straight walk stopped. For
        // example, a step right from (2,4) looks in column 3 first and takes row 3 over row 5 if
        // both are selectable.
        for (int cc = from.col + dx; cc >= 0 && cc < cols; cc += dx) {
            const int rr = NearestInLine(rows, from.row, [&](int i) { return IsSelectableAt(layout, cc, i); });
            if (rr >= 0) {
                out = {cc, rr};
                return true;
            }
        }
    } else {
        for (int rr = from.row + dy; rr >= 0 && rr < rows; rr += dy) {
            const int cc = NearestInLine(cols, from.col, [&](int i) { return IsSelectableAt(layout, i, rr); });
            if (cc >= 0) {
                out = {cc, rr};
                return true;
            }
        }
    }
    return false;
}

// Wrap applies only to a single-step move, so a longer jump stops at the edge instead of circling.
// A failed step ends the move, which returns the last cell reached, or from itself when the first
// step fails.
GridPos MoveSelectionFrom(const SheetLayout& layout, GridPos from, int dx, int dy, int steps, bool wrap) {
    GridPos at = from;
    for (int i = 0; i < steps; ++i) {
        GridPos next;
        if (!StepSelection(layout, at, dx, dy, wrap && steps == 1, next)) break;
        at = next;
    }
    return at;
}

// Each requested bit is tested in turn, and any one match is enough. E counts as bound when its
// category is set, V when its label is set. For example, under kRepaintNeighbours an edit of index
// 5 repaints cells of the same category with index 4, 5 or 6.
bool RepaintMaskMatches(int mask, const CellSpec& e, const CellSpec& v) {
    const bool vBound = v.label != kLabelNone;
    const bool eBound = e.category != kCategoryNone;
    if ((mask & kRepaintSameCell) && v.label == e.label && v.index == e.index) return true;
    if ((mask & kRepaintCategory) && v.category == e.category) return true;
    if ((mask & kRepaintLabel) && v.label == e.label) return true;
    if ((mask & kRepaintIndex) && v.index == e.index && eBound && vBound) return true;
    // The index difference is taken in long long, so extreme int indexes cannot overflow the
    // subtraction.
    if ((mask & kRepaintNeighbours) && v.category == e.category && vBound &&
        std::llabs(static_cast<long long>(v.index) - e.index) <= 1)
        return true;
    if ((mask & kRepaintAllBound) && vBound) return true;
    if ((mask & kRepaintIndexAndUp) && v.index >= e.index && eBound && vBound) return true;
    if ((mask & kRepaintIndexAndDown) && v.index <= e.index && eBound && vBound) return true;
    return false;
}

int RepaintMaskForResultFlags(int resultFlags) {
    // Values other cells depend on: every bound cell. A changed record or
    // attribute: every cell of that record (same index). Otherwise the cell.
    if (resultFlags & kChangedOthers) return kRepaintAllBound;
    if (resultFlags & (kChangedAttribute | kChangedRecord)) return kRepaintIndex | kRepaintSameCell;
    return kRepaintSameCell;
}

// ---- multi-selection ----

bool MultiSelection::IsMarked(int col, int row) const {
    // Both conditions are needed: the slot must allow multi-selection and carry either a cell mark
    // or a row mark.
    const uint8_t bits = layout_.SlotBits(col, row);
    return (bits & kSlotMultiSelect) && (bits & (kSlotMarked | kSlotRowMarked));
}

void MultiSelection::SetMark(int col, int row, uint8_t bit, bool on, std::vector<GridPos>& changed) {
    // Only turning on a plain cell mark is refused for a non-selectable cell; row marks and
    // clearing are never checked.
    if (on && !layout_.CellAt(col, row).Selectable() && bit == kSlotMarked) return;
    const uint8_t old = layout_.SlotBits(col, row);
    const uint8_t now = on ? static_cast<uint8_t>(old | bit) : static_cast<uint8_t>(old & ~bit);
    // Unchanged bits are neither written nor reported, so changed lists only the slots that need a
    // repaint.
    if (now == old) return;
    layout_.SetSlotBits(col, row, now);
    changed.push_back({col, row});
}

void MultiSelection::ClearAll(std::vector<GridPos>& changed) {
    for (int r = 0; r < layout_.RowCount(); ++r)
        for (int c = 0; c < layout_.ColumnCount(); ++c) SetMark(c, r, kSlotMarked | kSlotRowMarked, false, changed);
    rangeMarked_ = false;
}

void MultiSelection::Update(GridPos from, GridPos to, bool extend, std::vector<GridPos>& changed) {
    const bool inGrid = to.col >= 0 && to.row >= 0;
    if (!inGrid) return;
    const bool fromValid = from.col >= 0 && from.row >= 0;
    const bool allowed = fromValid && (layout_.SlotBits(from.col, from.row) & kSlotMultiSelect) &&
                         (layout_.SlotBits(to.col, to.row) & kSlotMultiSelect);
    // Extending is active only when both slots carry the multi-select bit, and either the mode
    // allows multi-selection with a real move or a range is already marked.
    const bool active =
        ((layout_.MultiSelect() != MultiSelectMode::None && !(from == to)) || rangeMarked_) && allowed;
    // The anchor follows to, except while actively extending. An unset anchor (column -1) is taken
    // from to even then.
    if (!(extend && active) || anchor_.col < 0) anchor_ = to;
    if (extend && active) {
        // The scanned box also covers from, so cells marked by the previous extent are revisited,
        // and only the anchor-to rectangle stays marked. For example, with anchor (1,1), from
        // (3,3) and to (2,2), columns and rows 1 to 3 are scanned, and everything outside columns
        // and rows 1 to 2 is unmarked.
        const int c0 = std::min({anchor_.col, from.col, to.col});
        const int c1 = std::max({anchor_.col, from.col, to.col});
        const int r0 = std::min({anchor_.row, from.row, to.row});
        const int r1 = std::max({anchor_.row, from.row, to.row});
        const int mc0 = std::min(anchor_.col, to.col), mc1 = std::max(anchor_.col, to.col);
        const int mr0 = std::min(anchor_.row, to.row), mr1 = std::max(anchor_.row, to.row);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                SetMark(c, r, kSlotMarked, c >= mc0 && c <= mc1 && r >= mr0 && r <= mr1, changed);
        rangeMarked_ = true;
    } else if (rangeMarked_) {
        // A plain move after a range clears the whole range; without a range, only the previous
        // cell's mark is taken off.
        ClearAll(changed);
    } else if (fromValid) {
        SetMark(from.col, from.row, kSlotMarked, false, changed);
    }
    // to is marked in every branch, so a plain move leaves exactly the new cell marked.
    SetMark(to.col, to.row, kSlotMarked, true, changed);
    if (layout_.MultiSelect() == MultiSelectMode::Line) UpdateRowMarks(changed);
}

void MultiSelection::UpdateRowMarks(std::vector<GridPos>& changed) {
    if (!rangeMarked_) {
        // rowMarksCleared_ lets repeated calls without a range skip the full-grid scan once the
        // row marks are already off.
        if (rowMarksCleared_) return;
        for (int r = 0; r < layout_.RowCount(); ++r)
            for (int c = 0; c < layout_.ColumnCount(); ++c) SetMark(c, r, kSlotRowMarked, false, changed);
        rowMarksCleared_ = true;
        return;
    }
    const int fixedCols = layout_.FixedColumns();
    for (int r = 0; r < layout_.RowCount(); ++r) {
        bool any = false;
        // A row counts when any of its slots, fixed columns included, is both multi-selectable and
        // marked.
        for (int c = 0; c < layout_.ColumnCount() && !any; ++c) {
            const uint8_t b = layout_.SlotBits(c, r);
            any = (b & kSlotMultiSelect) && (b & kSlotMarked);
        }
        // Row marks are set or cleared only from FixedColumns() on, so fixed columns keep their
        // row bits as they are.
        for (int c = fixedCols; c < layout_.ColumnCount(); ++c) SetMark(c, r, kSlotRowMarked, any, changed);
    }
    rowMarksCleared_ = false;
}

void MultiSelection::MarkLabelRange(int label, int lo, int hi, std::vector<GridPos>& changed) {
    for (int r = 0; r < layout_.RowCount(); ++r)
        for (int c = 0; c < layout_.ColumnCount(); ++c) {
            const CellSpec& s = layout_.CellAt(c, r);
            // SetMark still refuses non-selectable cells, so matching cells that cannot be
            // selected stay unmarked.
            if (s.label == label && s.index >= lo && s.index <= hi) SetMark(c, r, kSlotMarked, true, changed);
        }
}

bool MultiSelection::MarkedIndexRange(int currentRow, int& lo, int& hi) const {
    // Column 0 supplies the index of each row. For example, an anchor row index of 7 and a current
    // row index of 3 give lo 3 and hi 7.
    if (!rangeMarked_ || anchor_.row < 0 || currentRow < 0 || layout_.ColumnCount() == 0) return false;
    const int a = layout_.CellAt(0, anchor_.row).index;
    const int b = layout_.CellAt(0, currentRow).index;
    lo = std::min(a, b);
    hi = std::max(a, b);
    return true;
}
