#pragma once
// The owner-drawn grid of a sheet: columns and rows of individual widths and
// heights, fixed columns and rows, a current cell, a top-left cell, scroll
// bars, hit testing and single-cell invalidation. It decides nothing itself:
// drawing, selection, keys, mouse and focus go to its owner.
#include <QAbstractScrollArea>
#include <QTimer>

#include <vector>

class QPainter;

// Directions of a timed scroll (mouse dragged beyond an edge).
enum : int { kScrollLeft = 1, kScrollRight = 2, kScrollUp = 4, kScrollDown = 8 };

class cuiGridOwner {
public:
    virtual ~cuiGridOwner() = default;
    virtual void GridDrawCell(QPainter& painter, int col, int row, const QRect& rect) = 0;
    // True when the key was handled.
    virtual bool GridKeyDown(QKeyEvent* event) = 0;
    virtual void GridMouseDown(QMouseEvent* event, int col, int row) = 0;
    virtual void GridMouseUp(QMouseEvent* event, int col, int row) = 0;
    virtual void GridDoubleClick(QMouseEvent* event, int col, int row) = 0;
    virtual void GridMouseMove(QMouseEvent* event, int col, int row) = 0;
    virtual void GridFocusChanged(bool gained) = 0;
    virtual void GridTimedScroll(int directions) = 0;
};

class cuiGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit cuiGrid(QWidget* parent = nullptr);

    void SetOwner(cuiGridOwner* owner) { owner_ = owner; }
    void SetCounts(int cols, int rows);
    void SetFixed(int cols, int rows);
    void SetColumnWidth(int col, int width);
    void SetRowHeight(int row, int height);
    void SetBackground(const QColor& colour) { background_ = colour; }

    int ColumnCount() const { return static_cast<int>(colWidths_.size()); }
    int RowCount() const { return static_cast<int>(rowHeights_.size()); }
    int FixedColumns() const { return fixedCols_; }
    int FixedRows() const { return fixedRows_; }
    int ColumnWidth(int col) const { return colWidths_[static_cast<size_t>(col)]; }
    int RowHeight(int row) const { return rowHeights_[static_cast<size_t>(row)]; }
    int TotalWidth() const;
    int TotalHeight() const;

    int Col() const { return col_; }
    int Row() const { return row_; }
    // Moves the current cell (no questions asked) and scrolls it into view.
    void SetCurrent(int col, int row);
    int LeftCol() const { return leftCol_; }
    int TopRow() const { return topRow_; }
    void SetTopLeft(int col, int row);
    // Last column and row at least partly visible.
    int LastVisibleCol() const;
    int LastVisibleRow() const;
    void ScrollIntoView(int col, int row);

    // Cell rectangle in viewport coordinates; empty when not visible.
    QRect CellRect(int col, int row) const;
    // Cell under a viewport point; false outside every cell.
    bool CellAtPoint(const QPoint& p, int& col, int& row) const;
    void InvalidateCell(int col, int row);
    void InvalidateAll();
    // Paints the visible cells clipped to `area` (viewport coordinates).
    void PaintCells(QPainter& painter, const QRect& area);

    // A sheet window sizes itself to the grid's content, however small.
    QSize minimumSizeHint() const override { return {0, 0}; }
    QSize sizeHint() const override { return {TotalWidth(), TotalHeight()}; }

    // Counts cell drawing calls (for checks that only visible cells draw).
    long DrawCalls() const { return drawCalls_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void UpdateScrollBars();
    int ColumnX(int col) const;  // viewport x of a column's left edge (scrolled)
    int RowY(int row) const;
    int MaxTopRow() const;
    int MaxLeftCol() const;
    void OnScrollTimer();

    cuiGridOwner* owner_ = nullptr;
    std::vector<int> colWidths_;
    std::vector<int> rowHeights_;
    int fixedCols_ = 0;
    int fixedRows_ = 0;
    int col_ = 0;
    int row_ = 0;
    int leftCol_ = 0;
    int topRow_ = 0;
    bool syncing_ = false;
    QColor background_;
    QTimer scrollTimer_;
    int scrollDirections_ = 0;
    bool dragging_ = false;
    long drawCalls_ = 0;
};
