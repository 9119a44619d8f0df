#pragma once
// A settings sheet on screen: the grid built from a SheetLayout, every cell
// drawn and edited through a CellServer, selection, multi-selection, keys,
// mouse, the in-place editor, the sheet's pop-up menu and the repaints an
// edit asks for.
#include "definitions/CellContext.h"
#include "definitions/SheetLayout.h"
#include "definitions/SheetNavigation.h"
#include "definitions/ui/cuiGrid.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class ImageList;
class MenuBuilder;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QtTextMeasurer;
class TextStore;
struct Notification;

class SheetPage : public QWidget, private cuiGridOwner {
    Q_OBJECT
public:
    // creator: the context of the cell (or window) that opens the sheet,
    // copied and handed on as owner context; may be null. images: the marks
    // (tree icon list), may be null.
    SheetPage(QWidget* parent, const CellContext* creator, int startLabel, int startIndex, TextStore& store,
              std::string sheetKey, const ImageList* images, SheetKind kind = SheetKind::Plain,
              const SheetEnvironment& env = {});
    ~SheetPage() override;

    // Set before Build.
    void SetOptions(const std::string& text);
    void SetRememberedPosition(int col, int row, int leftCol, int topRow);
    void SetPopupMode(bool on) { popupMode_ = on; }
    void SetCellServer(CellServer* server) { server_ = server; }
    // Called after a pop-up mode sheet reported its cell (the window hides).
    void SetPopupReported(std::function<void()> fn) { popupReported_ = std::move(fn); }
    // Pop-up mode: the label the reported cell carries (the list's kind or
    // pseudo-label); -1 keeps the chosen cell's own label.
    void SetPopupLinkLabel(int label) { popupLinkLabel_ = label; }
    // The whole reference the shell opened the sheet with ("[St_ChBank]GI_...,Bank ...").
    void SetReference(const std::string& ref) { reference_ = ref; }
    const std::string& Reference() const { return reference_; }

    // Creates the controls and lays out the grid. Once per object.
    void Build();

    SheetLayout& Layout() { return *layout_; }
    const CellSpec& CellAt(int col, int row) const { return layout_->CellAt(col, row); }
    cuiGrid* Grid() const { return grid_; }
    QLineEdit* Editor() const { return editor_; }
    QMenu* PopupMenu() const;
    MenuBuilder* PopupMenuBuilder() const { return popupBuilder_.get(); }
    TextStore& Store() const { return store_; }
    const std::string& SheetKey() const { return key_; }
    bool IsPopupMode() const { return popupMode_; }
    int CurrentCol() const { return grid_ ? grid_->Col() : -1; }
    int CurrentRow() const { return grid_ ? grid_->Row() : -1; }
    const CellSpec* CurrentCell() const;
    MultiSelection& Marks() { return *marks_; }
    // Size the sheet needs to show its whole grid (pop-up windows size to it).
    int ContentWidth() const;
    int ContentHeight() const;

    void SelectCell(int col, int row);  // without the selectable check
    void MoveSelection(int dx, int dy, int steps = 1);
    // Rows top to bottom; the first selectable match of each row; the last such row wins.
    bool SelectByBinding(int category, int label, int index);
    // maxLength > 0: the most characters the cell takes (else the editor's own limit).
    void OpenEditor(int col, int row, const std::string& text, int selStart, int selLength, int maxLength = 0);
    void CommitEditor();
    void HideEditor(bool focusGrid);
    bool EditorShown() const;
    // text: non-null for a commit from the in-place editor.
    void ApplyInput(int col, int row, int key, int menuCommand, const std::string* text);
    void RepaintMatching(const CellSpec& edited, int mask);
    void ResetView();

    // Draws one cell on screen or, with printing, as on paper (white or dark
    // grey cells, black text, drawn marks half a row high, the print scale).
    void DrawCell(QPainter& painter, int col, int row, const QRect& rect, bool printing = false);

    // The delay before replays (tests shorten it).
    void SetReplayDelayStart(int ms) { replayDelayStart_ = ms; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // cuiGridOwner
    void GridDrawCell(QPainter& painter, int col, int row, const QRect& rect) override;
    bool GridKeyDown(QKeyEvent* event) override;
    void GridMouseDown(QMouseEvent* event, int col, int row) override;
    void GridMouseUp(QMouseEvent* event, int col, int row) override;
    void GridDoubleClick(QMouseEvent* event, int col, int row) override;
    void GridMouseMove(QMouseEvent* event, int col, int row) override;
    void GridFocusChanged(bool gained) override;
    void GridTimedScroll(int directions) override;

    bool TrySelect(int col, int row, bool programmatic);
    static void DrawPrintedMark(QPainter& painter, const QRect& rect, bool invalid);
    void InvalidateWithContinuations(int col, int row);
    void InvalidateChanged(const std::vector<GridPos>& changed);
    void InvalidateMarked();
    void FillContext(CellContext& ctx, int col, int row, CellSpec& cell, const QRect& rect);
    void LoadPopupMenu(bool force);
    void DropPopupMenu();
    void ClearMultiSelection();
    void StatusClear();
    bool FindSelectableBinding(int category, int label, int index, int& col, int& row) const;
    static void OnNotification(void* self, const Notification& n);
    static void NotifyThunk(void* data, CellContext& ctx, int resultFlags);
    static void EditorFeedbackThunk(void* data, const std::string& text, int start, int length, int flags);

    TextStore& store_;
    std::string key_;
    std::string reference_;
    std::string options_;
    const ImageList* images_;
    SheetKind kind_;
    SheetEnvironment env_;
    std::unique_ptr<QtTextMeasurer> measurer_;
    std::unique_ptr<SheetLayout> layout_;
    std::unique_ptr<MultiSelection> marks_;
    CellServer* server_ = nullptr;
    CellContext creator_;
    CellSpec creatorCell_;
    bool hasCreator_ = false;
    int startLabel_;
    int startIndex_;
    int rememberedCol_ = -1, rememberedRow_ = -1, rememberedLeft_ = -1, rememberedTop_ = -1;
    bool popupMode_ = false;
    std::function<void()> popupReported_;
    int popupLinkLabel_ = -1;

    bool building_ = false;
    bool built_ = false;
    bool programmaticMove_ = false;
    bool extendByMouse_ = false;
    bool shiftHeld_ = false;
    bool mouseMovedOnce_ = false;
    GridPos lastMenuCell_;
    int replayDelayStart_ = 30;

    QLabel* title_ = nullptr;
    QFrame* panel_ = nullptr;
    cuiGrid* grid_ = nullptr;
    QLineEdit* editor_ = nullptr;
    GridPos editorCell_;
    bool editorClosing_ = false;
    std::unique_ptr<QMenu> popupMenu_;
    std::unique_ptr<MenuBuilder> popupBuilder_;
    std::string popupName_;
    CellSpec replyCell_;  // copy handed out in query 12 replies
};
