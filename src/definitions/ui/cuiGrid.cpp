/*
 * Draws a grid of cells with their own column widths and row heights in a scroll area whose scroll
 * bars count whole columns and rows, not pixels. The first fixedCols_ columns and fixedRows_ rows
 * stay pinned at the left and top; the scrolled part starts at leftCol_ and topRow_, and every
 * position, hit test and paint pass skips the span scrolled off between them. Drawing, keys,
 * mouse, timed drag scrolling and focus changes are handed to owner_, and each is skipped while
 * owner_ is null. UpdateScrollBars recomputes the ranges after counts, fixed counts or viewport
 * size change, and syncing_ stops the values it sets from feeding back through scrollContentsBy.
 */
#include "definitions/ui/cuiGrid.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {
// Interval between GridTimedScroll calls while a left-button drag holds the pointer outside the
// viewport.
constexpr int kTimedScrollMs = 60;
}

// A scroll bar step of 1 moves exactly one row or column; mouse tracking lets GridMouseMove see
// moves with no button down; the opaque flag holds because paintEvent fills the whole exposed
// rectangle first.
cuiGrid::cuiGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    scrollTimer_.setInterval(kTimedScrollMs);
    connect(&scrollTimer_, &QTimer::timeout, this, [this] { OnScrollTimer(); });
}

// Every width and height starts at 1 pixel and the current cell goes back to 0,0; negative counts
// give an empty grid. The fixed counts are kept as they are, not clamped again here.
void cuiGrid::SetCounts(int cols, int rows) {
    colWidths_.assign(static_cast<size_t>(std::max(0, cols)), 1);
    rowHeights_.assign(static_cast<size_t>(std::max(0, rows)), 1);
    col_ = row_ = 0;
    leftCol_ = fixedCols_;
    topRow_ = fixedRows_;
    UpdateScrollBars();
}

// Clamping leaves at least one scrolled column and row: with 5 columns, SetFixed(9, ...) gives 4
// fixed columns; with no columns it gives 0.
void cuiGrid::SetFixed(int cols, int rows) {
    fixedCols_ = std::clamp(cols, 0, std::max(0, ColumnCount() - 1));
    fixedRows_ = std::clamp(rows, 0, std::max(0, RowCount() - 1));
    leftCol_ = std::max(leftCol_, fixedCols_);
    topRow_ = std::max(topRow_, fixedRows_);
    UpdateScrollBars();
}

void cuiGrid::SetColumnWidth(int col, int width) {
    if (col < 0 || col >= ColumnCount()) return;
    colWidths_[static_cast<size_t>(col)] = std::max(0, width);
}

void cuiGrid::SetRowHeight(int row, int height) {
    if (row < 0 || row >= RowCount()) return;
    rowHeights_[static_cast<size_t>(row)] = std::max(0, height);
}

int cuiGrid::TotalWidth() const {
    int w = 0;
    for (int v : colWidths_) w += v;
    return w;
}

int cuiGrid::TotalHeight() const {
    int h = 0;
    for (int v : rowHeights_) h += v;
    return h;
}

// Walks back from the last row, adding rows while they still fit below the fixed rows. Example:
// ten rows of 20, one fixed, viewport 100: avail is 80, rows 9, 8, 7, 6 sum to 80, so 6 is
// returned. A last row taller than avail returns itself.
int cuiGrid::MaxTopRow() const {
    int fixedH = 0;
    for (int r = 0; r < fixedRows_; ++r) fixedH += RowHeight(r);
    const int avail = viewport()->height() - fixedH;
    int t = RowCount() - 1;
    if (t < fixedRows_) return fixedRows_;
    int sum = RowHeight(t);
    while (t - 1 >= fixedRows_ && sum + RowHeight(t - 1) <= avail) sum += RowHeight(--t);
    return std::max(fixedRows_, t);
}

int cuiGrid::MaxLeftCol() const {
    int fixedW = 0;
    for (int c = 0; c < fixedCols_; ++c) fixedW += ColumnWidth(c);
    const int avail = viewport()->width() - fixedW;
    int t = ColumnCount() - 1;
    if (t < fixedCols_) return fixedCols_;
    int sum = ColumnWidth(t);
    while (t - 1 >= fixedCols_ && sum + ColumnWidth(t - 1) <= avail) sum += ColumnWidth(--t);
    return std::max(fixedCols_, t);
}

// The page step is the number of scrolled rows shown beyond the top one (top 6, last visible 9
// gives 3), never below 1; the scroll position is then clamped into the new range.
void cuiGrid::UpdateScrollBars() {
    syncing_ = true;
    verticalScrollBar()->setRange(fixedRows_, MaxTopRow());
    verticalScrollBar()->setPageStep(std::max(1, LastVisibleRow() - topRow_));
    horizontalScrollBar()->setRange(fixedCols_, MaxLeftCol());
    horizontalScrollBar()->setPageStep(std::max(1, LastVisibleCol() - leftCol_));
    topRow_ = std::clamp(topRow_, fixedRows_, std::max(fixedRows_, MaxTopRow()));
    leftCol_ = std::clamp(leftCol_, fixedCols_, std::max(fixedCols_, MaxLeftCol()));
    verticalScrollBar()->setValue(topRow_);
    horizontalScrollBar()->setValue(leftCol_);
    syncing_ = false;
}

// Returns without repainting when the clamped position is unchanged.
void cuiGrid::SetTopLeft(int col, int row) {
    const int newLeft = std::clamp(col, fixedCols_, std::max(fixedCols_, MaxLeftCol()));
    const int newTop = std::clamp(row, fixedRows_, std::max(fixedRows_, MaxTopRow()));
    if (newLeft == leftCol_ && newTop == topRow_) return;
    leftCol_ = newLeft;
    topRow_ = newTop;
    UpdateScrollBars();
    viewport()->update();
}

// The pixel deltas are ignored: the scroll bar values are the new leftCol_ and topRow_ directly.
void cuiGrid::scrollContentsBy(int, int) {
    if (syncing_) return;
    leftCol_ = horizontalScrollBar()->value();
    topRow_ = verticalScrollBar()->value();
    viewport()->update();
}

void cuiGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// Fixed columns count from 0; scrolled ones start after the fixed width, and columns scrolled off
// to the left step back from there. Example: one fixed column of 30, leftCol_ 4, all widths 10:
// column 6 is at 50, column 2 at 10.
int cuiGrid::ColumnX(int col) const {
    int x = 0;
    if (col < fixedCols_) {
        for (int c = 0; c < col; ++c) x += ColumnWidth(c);
        return x;
    }
    for (int c = 0; c < fixedCols_; ++c) x += ColumnWidth(c);
    if (col >= leftCol_) {
        for (int c = leftCol_; c < col; ++c) x += ColumnWidth(c);
    } else {
        for (int c = col; c < leftCol_; ++c) x -= ColumnWidth(c);
    }
    return x;
}

int cuiGrid::RowY(int row) const {
    int y = 0;
    if (row < fixedRows_) {
        for (int r = 0; r < row; ++r) y += RowHeight(r);
        return y;
    }
    for (int r = 0; r < fixedRows_; ++r) y += RowHeight(r);
    if (row >= topRow_) {
        for (int r = topRow_; r < row; ++r) y += RowHeight(r);
    } else {
        for (int r = row; r < topRow_; ++r) y -= RowHeight(r);
    }
    return y;
}

// The last column whose left edge begins inside the viewport, even if cut off; at least leftCol_,
// and -1 on a grid with no columns.
int cuiGrid::LastVisibleCol() const {
    int x = 0;
    for (int c = 0; c < fixedCols_; ++c) x += ColumnWidth(c);
    int last = leftCol_;
    for (int c = leftCol_; c < ColumnCount(); ++c) {
        if (x >= viewport()->width()) break;
        last = c;
        x += ColumnWidth(c);
    }
    return std::min(last, ColumnCount() - 1);
}

int cuiGrid::LastVisibleRow() const {
    int y = 0;
    for (int r = 0; r < fixedRows_; ++r) y += RowHeight(r);
    int last = topRow_;
    for (int r = topRow_; r < RowCount(); ++r) {
        if (y >= viewport()->height()) break;
        last = r;
        y += RowHeight(r);
    }
    return std::min(last, RowCount() - 1);
}

// Empty for cells out of range, scrolled off, or wholly outside the viewport, so callers can test
// isEmpty.
QRect cuiGrid::CellRect(int col, int row) const {
    if (col < 0 || row < 0 || col >= ColumnCount() || row >= RowCount()) return {};
    if (col >= fixedCols_ && col < leftCol_) return {};
    if (row >= fixedRows_ && row < topRow_) return {};
    const QRect r(ColumnX(col), RowY(row), ColumnWidth(col), RowHeight(row));
    if (!r.intersects(viewport()->rect())) return {};
    return r;
}

// Walks columns and rows in screen order, skipping scrolled-off ones and stopping once past the
// point; an axis not hit stays -1, zero-width columns never match, and true needs both axes.
bool cuiGrid::CellAtPoint(const QPoint& p, int& col, int& row) const {
    col = row = -1;
    int x = 0;
    for (int c = 0; c < ColumnCount(); ++c) {
        if (c >= fixedCols_ && c < leftCol_) continue;
        if (p.x() >= x && p.x() < x + ColumnWidth(c)) {
            col = c;
            break;
        }
        x += ColumnWidth(c);
        if (x > p.x()) break;
    }
    int y = 0;
    for (int r = 0; r < RowCount(); ++r) {
        if (r >= fixedRows_ && r < topRow_) continue;
        if (p.y() >= y && p.y() < y + RowHeight(r)) {
            row = r;
            break;
        }
        y += RowHeight(r);
        if (y > p.y()) break;
    }
    return col >= 0 && row >= 0;
}

void cuiGrid::InvalidateCell(int col, int row) {
    const QRect r = CellRect(col, row);
    if (!r.isEmpty()) viewport()->update(r);
}

void cuiGrid::InvalidateAll() { viewport()->update(); }

// The old cell is invalidated before scrolling and the new one after, so the new cell's rectangle
// uses the final scroll position.
void cuiGrid::SetCurrent(int col, int row) {
    if (col < 0 || row < 0 || col >= ColumnCount() || row >= RowCount()) return;
    const int oldCol = col_, oldRow = row_;
    col_ = col;
    row_ = row;
    InvalidateCell(oldCol, oldRow);
    ScrollIntoView(col, row);
    InvalidateCell(col, row);
}

// Fixed columns and rows never cause scrolling. To the right, left advances one column at a time
// until the fixed width plus columns left through col fits; it stops at col itself when that
// column alone is too wide. SetTopLeft then clamps the result.
void cuiGrid::ScrollIntoView(int col, int row) {
    int left = leftCol_, top = topRow_;
    if (col >= fixedCols_) {
        if (col < left) left = col;
        else {
            // Move right until the column's right edge is inside the view.
            while (left < col) {
                int x = 0;
                for (int c = 0; c < fixedCols_; ++c) x += ColumnWidth(c);
                for (int c = left; c <= col; ++c) x += ColumnWidth(c);
                if (x <= viewport()->width()) break;
                ++left;
            }
        }
    }
    if (row >= fixedRows_) {
        if (row < top) top = row;
        else {
            while (top < row) {
                int y = 0;
                for (int r = 0; r < fixedRows_; ++r) y += RowHeight(r);
                for (int r = top; r <= row; ++r) y += RowHeight(r);
                if (y <= viewport()->height()) break;
                ++top;
            }
        }
    }
    SetTopLeft(left, top);
}

// Only cells with nonzero size that overlap area are drawn; each call is clipped to its cell
// within area, so GridDrawCell cannot paint outside it, and drawCalls_ counts the calls.
void cuiGrid::PaintCells(QPainter& painter, const QRect& area) {
    if (owner_ == nullptr) return;
    // Visible rows and columns with their positions: fixed ones first, then
    // the scrolled ones from the top-left cell on.
    std::vector<std::pair<int, int>> cols;  // (column, x)
    std::vector<std::pair<int, int>> rows;  // (row, y)
    int x = 0;
    for (int c = 0; c < ColumnCount() && x < area.right() + 1; ++c) {
        if (c >= fixedCols_ && c < leftCol_) continue;
        if (ColumnWidth(c) > 0 && x + ColumnWidth(c) > area.left()) cols.emplace_back(c, x);
        x += ColumnWidth(c);
    }
    int y = 0;
    for (int r = 0; r < RowCount() && y < area.bottom() + 1; ++r) {
        if (r >= fixedRows_ && r < topRow_) continue;
        if (RowHeight(r) > 0 && y + RowHeight(r) > area.top()) rows.emplace_back(r, y);
        y += RowHeight(r);
    }
    for (const auto& [r, ry] : rows) {
        for (const auto& [c, cx] : cols) {
            const QRect rect(cx, ry, ColumnWidth(c), RowHeight(r));
            painter.save();
            painter.setClipRect(rect.intersected(area));
            ++drawCalls_;
            owner_->GridDrawCell(painter, c, r, rect);
            painter.restore();
        }
    }
}

void cuiGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    // background_ is used when set, otherwise the palette's Base color.
    const QColor bg = background_.isValid() ? background_ : palette().color(QPalette::Base);
    painter.fillRect(event->rect(), bg);
    PaintCells(painter, event->rect());
}

// The owner sees keys first; unhandled ones fall to the scroll area's own handling.
void cuiGrid::keyPressEvent(QKeyEvent* event) {
    if (owner_ && owner_->GridKeyDown(event)) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void cuiGrid::mousePressEvent(QMouseEvent* event) {
    int c, r;
    // A press outside every cell reports column and row -1; only the left button starts a drag.
    if (!CellAtPoint(event->position().toPoint(), c, r)) c = r = -1;
    dragging_ = event->button() == Qt::LeftButton;
    if (owner_) owner_->GridMouseDown(event, c, r);
}

void cuiGrid::mouseReleaseEvent(QMouseEvent* event) {
    int c, r;
    // Releasing always ends the drag and its timed scrolling, whichever button it was.
    if (!CellAtPoint(event->position().toPoint(), c, r)) c = r = -1;
    dragging_ = false;
    scrollTimer_.stop();
    if (owner_) owner_->GridMouseUp(event, c, r);
}

void cuiGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    int c, r;
    if (!CellAtPoint(event->position().toPoint(), c, r)) c = r = -1;
    if (owner_) owner_->GridDoubleClick(event, c, r);
}

void cuiGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // The directions are the viewport edges the pointer is past; the timer starts once, keeps
    // running while any direction holds and stops when the pointer is back inside.
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        int dirs = 0;
        if (p.x() < 0) dirs |= kScrollLeft;
        if (p.x() >= viewport()->width()) dirs |= kScrollRight;
        if (p.y() < 0) dirs |= kScrollUp;
        if (p.y() >= viewport()->height()) dirs |= kScrollDown;
        scrollDirections_ = dirs;
        if (dirs != 0 && !scrollTimer_.isActive()) scrollTimer_.start();
        if (dirs == 0) scrollTimer_.stop();
    }
    int c, r;
    if (!CellAtPoint(p, c, r)) c = r = -1;
    if (owner_) owner_->GridMouseMove(event, c, r);
}

// The timer stops itself once the drag has ended or the pointer is back inside, so a lost release
// cannot keep it scrolling.
void cuiGrid::OnScrollTimer() {
    if (!dragging_ || scrollDirections_ == 0) {
        scrollTimer_.stop();
        return;
    }
    if (owner_) owner_->GridTimedScroll(scrollDirections_);
}

void cuiGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    if (owner_) owner_->GridFocusChanged(true);
}

// Losing focus always ends any drag and its timer, even when the owner is not told.
void cuiGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    dragging_ = false;
    scrollTimer_.stop();
    // A menu opening (the main menu's Edit mirrors this sheet's pop-up menu)
    // does not leave the cell: the mirrored items must stay while it is open.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason) return;
    if (owner_) owner_->GridFocusChanged(false);
}

// Passes every viewport event through unchanged.
bool cuiGrid::viewportEvent(QEvent* event) { return QAbstractScrollArea::viewportEvent(event); }
