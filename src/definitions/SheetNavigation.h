#pragma once
// The widget-free rules a live sheet follows: where a selection step lands,
// which cells an edit's repaint mask names, and how a multi-selection marks
// its slots. The sheet page (definitions/ui/SheetPage.h) applies them to the
// grid on screen.
#include "definitions/SheetLayout.h"

#include <vector>

struct GridPos {
    int col = -1;
    int row = -1;
    bool operator==(const GridPos&) const = default;
};

// Selectable cell at (col, row); false outside the grid.
bool IsSelectableAt(const SheetLayout& layout, int col, int row);
// The selectable cell a continuation cell stands for (walking left over
// continuation cells); the cell itself when it is not a continuation.
GridPos ResolveContinuation(const SheetLayout& layout, GridPos pos);
// The first cell of a run of joined cells (walking left over "joined to
// the left" cells).
int JoinStartColumn(const SheetLayout& layout, int col, int row);

// One single step of a selection move from `from` (dx or dy is +1 or -1;
// a horizontal step ignores dy). With wrap, columns and rows wrap around and
// the walk ends when it comes back to the start. Without wrap, a walk that
// leaves the grid goes on column by column (row by row for vertical moves)
// and takes the selectable cell nearest to the start's row (column), the
// lower one winning a tie. Returns false when no cell was found.
bool StepSelection(const SheetLayout& layout, GridPos from, int dx, int dy, bool wrap, GridPos& out);

// A whole move of `steps` single steps; stops at the last cell reached.
GridPos MoveSelectionFrom(const SheetLayout& layout, GridPos from, int dx, int dy, int steps, bool wrap);

// Repaint masks (bit n of the mask): does visible cell V need a repaint after
// an edit of cell E?
enum : int {
    kRepaintSameCell = 1 << 0,       // same label and index
    kRepaintCategory = 1 << 1,       // same category
    kRepaintLabel = 1 << 2,          // same label
    kRepaintIndex = 1 << 3,          // same index (E bound, V bound)
    kRepaintNeighbours = 1 << 4,     // same category, index within 1
    kRepaintAllBound = 1 << 5,       // every cell with a label
    kRepaintIndexAndUp = 1 << 6,     // V's index >= E's
    kRepaintIndexAndDown = 1 << 7,   // V's index <= E's
};
bool RepaintMaskMatches(int mask, const CellSpec& edited, const CellSpec& visible);

// The repaint mask an edit's result flags ask for.
int RepaintMaskForResultFlags(int resultFlags);

// Multi-selection over the layout's slot bits.
class MultiSelection {
public:
    explicit MultiSelection(SheetLayout& layout) : layout_(layout) {}

    GridPos Anchor() const { return anchor_; }
    void SetAnchor(GridPos p) { anchor_ = p; }
    bool RangeMarked() const { return rangeMarked_; }
    void SetRangeMarked(bool on) { rangeMarked_ = on; }

    // Selection moved from `from` to `to`; extend: Shift held or a mouse drag.
    // Collects every slot whose marks changed in `changed`.
    void Update(GridPos from, GridPos to, bool extend, std::vector<GridPos>& changed);
    // Unmarks every slot (row marks too); collects changed slots.
    void ClearAll(std::vector<GridPos>& changed);
    // Marks every selectable cell bound to label with an index in [lo, hi].
    void MarkLabelRange(int label, int lo, int hi, std::vector<GridPos>& changed);
    // "Line" mode: rows that hold a marked slot get every non-fixed slot row-marked.
    void UpdateRowMarks(std::vector<GridPos>& changed);
    bool IsMarked(int col, int row) const;  // marked or row-marked, and allowed
    // The first-column cells' indexes of the anchor row and the current row,
    // lowest and highest: the marked range an edit command works on.
    bool MarkedIndexRange(int currentRow, int& lo, int& hi) const;

private:
    void SetMark(int col, int row, uint8_t bit, bool on, std::vector<GridPos>& changed);

    SheetLayout& layout_;
    GridPos anchor_;
    bool rangeMarked_ = false;
    bool rowMarksCleared_ = true;
};
