/*
 * Shows one sheet as a cuiGrid page whose cells come from a SheetLayout and whose behaviour comes
 * from the cell server. Build creates the layout, the title, the framed grid and the first
 * selection; drawing, key, mouse and menu input all end up in a CellContext filled by FillContext
 * and sent through DispatchCell. TrySelect is the single path that moves the current cell: it
 * reports the move on the hub, updates the MultiSelection marks, reloads the cell's pop-up menu
 * and hides the in-place editor. ApplyInput sends a key, menu command or edited text to a cell and
 * follows the server's answers (redirects, editor requests, selection ranges, replayed keys). A
 * page in popup mode does not run its own cells but reports a chosen cell back to the creator's
 * context, and hub notifications ask the page for its current cell, repaint bound cells or commit
 * the editor.
 */
#include "definitions/ui/SheetPage.h"

#include "base/NotificationHub.h"
#include "definitions/ui/FontConvert.h"
#include "definitions/ui/ImageList.h"
#include "definitions/ui/MenuBuilder.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t kClHighlight = 0x8000000Du;
constexpr uint32_t kClHighlightText = 0x8000000Eu;
constexpr uint32_t kClBtnFace = 0x8000000Fu;
constexpr uint32_t kClSilver = 0x00C0C0C0u;
constexpr uint32_t kClWhite = 0x00FFFFFFu;
constexpr uint32_t kClGray = 0x00808080u;
// On paper a cell is either white or this single dark shade, whatever its screen colour.
constexpr uint32_t kPrintDark = 0x00606060u;  // every coloured cell on paper
// Rows moved per Page Up or Page Down.
constexpr int kPageSteps = 10;
// Upper bound for the in-place editor's length, also used when a cell gives no limit.
constexpr int kEditLimit = 1024;
constexpr int kMaxReplays = 64;  // a server that keeps asking would otherwise hang the program
constexpr int kPopupMirrorLabel = 14;  // CL_Menu_Edit_Top

// Converts using the byte length, so embedded zero bytes are kept.
QString ToQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Windows virtual-key codes, as the cells expect them.
int VirtualKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Left: return 37;
        case Qt::Key_Up: return 38;
        case Qt::Key_Right: return 39;
        case Qt::Key_Down: return 40;
        default: break;
    }
    // Function keys are consecutive from 112: F1 gives 112, F5 gives 116, F12 gives 123. Any other
    // key gives 0.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return 112 + (qtKey - Qt::Key_F1);
    return 0;
}

// The character code a key press types, or 0 for none.
int TypedCode(const QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return kKeyEnter;
        case Qt::Key_Backspace: return kKeyBackSpace;
        default: break;
    }
    const QString t = e->text();
    if (t.size() != 1) return 0;
    const int u = t.at(0).unicode();
    // Only printable ASCII (32 to 126) and the printable Latin-1 range (160 to 255) count; longer
    // texts, control characters and other code points give 0.
    if ((u >= 32 && u <= 126) || (u >= 160 && u <= 255)) return u;
    return 0;
}

}  // namespace

SheetPage::SheetPage(QWidget* parent, const CellContext* creator, int startLabel, int startIndex, TextStore& store,
                     std::string sheetKey, const ImageList* images, SheetKind kind, const SheetEnvironment& env)
    : QWidget(parent), store_(store), key_(std::move(sheetKey)), images_(images), kind_(kind), env_(env),
      startLabel_(startLabel), startIndex_(startIndex) {
    // The creator's context and its cell are copied, and the copy's definition is pointed at this
    // page's own cell, so both stay valid after the caller's objects are gone.
    if (creator != nullptr) {
        creator_ = *creator;
        if (creator->definition != nullptr) {
            creatorCell_ = *creator->definition;
            creator_.definition = &creatorCell_;
        }
        hasCreator_ = true;
    }
    // Without a measurer from the environment the page owns a Qt one; env_ keeps only the raw
    // pointer, so measurer_ must live as long as env_.
    if (env_.measurer == nullptr) {
        measurer_ = std::make_unique<QtTextMeasurer>();
        env_.measurer = measurer_.get();
    }
    AppHub().AddListener(&SheetPage::OnNotification, this);
}

// The listener goes first so no notification reaches a half-destroyed page; the grid loses its
// owner before notification 1, so nothing sent back can call into this page.
SheetPage::~SheetPage() {
    AppHub().RemoveListener(&SheetPage::OnNotification, this);
    DropPopupMenu();
    if (grid_ != nullptr) {
        grid_->SetOwner(nullptr);
        AppHub().SendNow(1, grid_, 0);
    }
}

void SheetPage::SetOptions(const std::string& text) { options_ = text; }

void SheetPage::SetRememberedPosition(int col, int row, int leftCol, int topRow) {
    rememberedCol_ = col;
    rememberedRow_ = row;
    rememberedLeft_ = leftCol;
    rememberedTop_ = topRow;
}

QMenu* SheetPage::PopupMenu() const { return popupMenu_.get(); }

const CellSpec* SheetPage::CurrentCell() const {
    // Null before Build has finished, or for a layout without columns, so callers must check the
    // result.
    if (!built_ || grid_ == nullptr || layout_->ColumnCount() == 0) return nullptr;
    return &layout_->CellAt(grid_->Col(), grid_->Row());
}

void SheetPage::Build() {
    // A second call, or one made while building, does nothing.
    if (built_ || building_) return;
    building_ = true;
    // Options must be set before Load, because loading reads them.
    layout_ = MakeSheetLayout(kind_, store_, key_, env_);
    layout_->SetOptions(options_);
    layout_->Load();
    marks_ = std::make_unique<MultiSelection>(*layout_);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    if (layout_->Title()) {
        title_ = new QLabel(this);
        title_->setTextFormat(Qt::PlainText);
        title_->setText(ToQString(*layout_->Title()));
        title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        title_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        title_->setLineWidth(2);
        title_->setAutoFillBackground(true);
        if (layout_->TitleFont()) title_->setFont(ToQFont(*layout_->TitleFont()));
        QPalette pal = title_->palette();
        pal.setColor(QPalette::Window, ToQColor(layout_->TitleColour()));
        if (layout_->TitleFont()) pal.setColor(QPalette::WindowText, ToQColor(layout_->TitleFont()->colour));
        title_->setPalette(pal);
        // Height is one text line plus 2 for the sunken border and 8 of padding.
        title_->setFixedHeight(QFontMetrics(title_->font()).height() + 2 + 8);
        box->addWidget(title_);
    }
    panel_ = new QFrame(this);
    // Pop-up sheets get a thin raised frame with a 2-pixel margin inside; ordinary pages a 2-pixel
    // sunken frame with none.
    panel_->setFrameStyle(QFrame::Panel | (popupMode_ ? QFrame::Raised : QFrame::Sunken));
    panel_->setLineWidth(popupMode_ ? 1 : 2);
    auto* inner = new QVBoxLayout(panel_);
    const int border = popupMode_ ? 2 : 0;
    inner->setContentsMargins(border, border, border, border);
    inner->setSpacing(0);
    grid_ = new cuiGrid(panel_);
    inner->addWidget(grid_);
    box->addWidget(panel_, 1);

    const CellSpec& basic = layout_->BasicCell();
    grid_->SetBackground(ToQColor(basic.colour));
    if (const FontDesc* f = basic.EffectiveFont()) panel_->setFont(ToQFont(*f));

    grid_->SetCounts(layout_->ColumnCount(), layout_->RowCount());
    for (int c = 0; c < layout_->ColumnCount(); ++c) grid_->SetColumnWidth(c, layout_->ColumnWidth(c));
    for (int r = 0; r < layout_->RowCount(); ++r) grid_->SetRowHeight(r, layout_->RowHeight(r));
    grid_->SetFixed(layout_->FixedColumns(), layout_->FixedRows());
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Start at (0, 0) and let one step each way land on the nearest selectable cell.
    SelectCell(0, 0);
    // Each step is skipped when no selectable cell lies that way, so a selectable (0, 0) stays
    // where it is; the steps run before SetOwner so the grid does not call back into the page
    // meanwhile.
    MoveSelection(0, 1);
    MoveSelection(0, -1);
    MoveSelection(1, 0);
    MoveSelection(-1, 0);
    grid_->SetOwner(this);

    // A remembered position inside the grid is used only when it is selectable; a remembered
    // position outside falls back to the start label and index.
    const bool rememberedInside = rememberedCol_ >= 0 && rememberedRow_ >= 0 &&
                                  rememberedCol_ < layout_->ColumnCount() && rememberedRow_ < layout_->RowCount();
    if (!rememberedInside) {
        int c, r;
        if (startLabel_ != 0 && layout_->FindSelectable(startLabel_, startIndex_, c, r)) SelectCell(c, r);
    } else if (IsSelectableAt(*layout_, rememberedCol_, rememberedRow_)) {
        grid_->SetTopLeft(rememberedLeft_, rememberedTop_);
        SelectCell(rememberedCol_, rememberedRow_);
    }
    // When no selectable cell was found, the grid is disabled instead of showing an unusable
    // cursor.
    if (!IsSelectableAt(*layout_, grid_->Col(), grid_->Row())) grid_->setEnabled(false);

    // built_ is set only now, because DrawCell and most handlers return early until the page is
    // built.
    building_ = false;
    built_ = true;
    grid_->InvalidateAll();
    LoadPopupMenu(true);
    // Posted rather than sent, so the bank title is filled after Build returns, by case 26 of
    // OnNotification.
    if (kind_ == SheetKind::ProductMemoryChannel || kind_ == SheetKind::MemoryChannel) AppHub().Post(26, this, 0);
}

int SheetPage::ContentWidth() const {
    if (grid_ == nullptr) return 0;
    // The frame counts on both sides: a pop-up with a 1-pixel frame adds 2 * (1 + 2) = 6.
    const int frame = 2 * (panel_->frameWidth() + (popupMode_ ? 2 : 0));
    return grid_->TotalWidth() + frame;
}

int SheetPage::ContentHeight() const {
    if (grid_ == nullptr) return 0;
    const int frame = 2 * (panel_->frameWidth() + (popupMode_ ? 2 : 0));
    return grid_->TotalHeight() + frame + (title_ ? title_->height() : 0);
}

// ---- drawing ----

void SheetPage::GridDrawCell(QPainter& painter, int col, int row, const QRect& rect) {
    DrawCell(painter, col, row, rect);
}

void SheetPage::DrawCell(QPainter& painter, int col, int row, const QRect& rect0, bool printing) {
    // Nothing is drawn while the layout is incomplete.
    if (building_ || !built_ || layout_->ColumnCount() == 0) return;
    if (grid_->ColumnWidth(col) < 1 || grid_->RowHeight(row) < 1) return;
    const int scale = printing ? layout_->PrintScale() : 1;
    // A joined cell is drawn from the column where its group starts: the rectangle is widened
    // leftwards, so with start 2, col 4 and widths 40 and 50 for columns 2 and 3, the left edge
    // moves 90 pixels.
    const int start = JoinStartColumn(*layout_, col, row);
    QRect rect = rect0;
    for (int c = start; c < col; ++c) rect.setLeft(rect.left() - grid_->ColumnWidth(c));
    CellSpec& cell = layout_->CellAt(start, row);

    const GridPos current{grid_->Col(), grid_->Row()};
    bool highlighted = marks_->IsMarked(start, row) || (start == current.col && row == current.row);
    // A continuation cell lights up with the cell that owns it, so a spanning cell is highlighted
    // over its whole width.
    if (cell.options & kOptContinuation) {
        const GridPos owner = ResolveContinuation(*layout_, {start, row});
        if (owner == current) highlighted = true;
    }
    std::string text = cell.Text();
    // A bound cell with no text gets one space, so the text path below still runs for it.
    if (cell.label != kLabelNone && text.empty()) text = " ";

    const bool lightCell = cell.colour == kClWindow || cell.colour == kClWhite;
    uint32_t bg = cell.colour;
    if (printing) bg = lightCell ? kClWhite : kPrintDark;
    else if (highlighted && !EditorShown()) bg = (grid_->hasFocus() || popupMode_) ? kClHighlight : kClBtnFace;
    // White is never filled, so on paper light cells leave the page blank.
    if (bg != kClWhite) painter.fillRect(rect, ToQColor(bg));
    if (cell.format & kFmtBottomRule) {
        painter.setPen(!lightCell ? QColor(Qt::white) : printing ? QColor(Qt::black) : ToQColor(kClGray));
        painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    }
    const FontDesc* fd = cell.EffectiveFont();
    if (fd == nullptr) fd = layout_->BasicCell().EffectiveFont();
    const FontDesc font = fd ? *fd : FontDesc{};
    // Text on the system highlight always uses the highlight text colour; a server's own colour
    // cannot override it.
    uint32_t textColour = bg == kClHighlight ? kClHighlightText : font.colour;

    CellContext ctx;
    bool drawnByServer = false;
    if (cell.label != kLabelNone && server_ != nullptr) {
        FillContext(ctx, start, row, cell, rect);
        ctx.canvas = &painter;
        if (highlighted) ctx.flags |= kCellHighlighted;
        if (printing) ctx.flags |= kCellPrinting;
        // Cells that draw themselves take their dots' colour from the pen.
        painter.setPen(ToQColor(printing ? 0x000000u : textColour));
        server_->DispatchCell(ctx, false);
        text = ctx.displayText;
        // kColourOwn means the cell keeps its font colour.
        if (ctx.textColour != kColourOwn && bg != kClHighlight) textColour = ctx.textColour;
        drawnByServer = ctx.drawnByServer;
    }
    if (printing) {
        textColour = bg == kPrintDark ? kClWhite : 0x000000u;
    } else if (highlighted && bg == kClBtnFace &&
               (textColour == kClBtnFace || textColour == kClSilver || textColour == kClGrayText)) {
        textColour = kClWindow;
    }

    const QFont qfont = ToQFont(font);
    const QFontMetrics fm(qfont, painter.device());
    int textRight = rect.left();
    if (!drawnByServer && !text.empty()) {
        painter.setFont(qfont);
        painter.setPen(ToQColor(textColour));
        // Lines are split at '\n'; each is placed by the cell's alignments and textRight keeps the
        // right end of the widest one for the mark placement below.
        const QStringList lines = ToQString(text).split(QLatin1Char('\n'));
        const int lineH = fm.height();
        const int textH = lineH * static_cast<int>(lines.size());
        int y;
        switch (cell.VAlign()) {
            // Vertical: 1 centres the block, 2 puts it at the bottom, anything else at the top,
            // offset by the print scale.
            case 1: y = rect.top() + (rect.height() + 1 - textH) / 2; break;
            case 2: y = rect.bottom() + 1 - textH - scale; break;
            default: y = rect.top() + scale; break;
        }
        for (const QString& line : lines) {
            const int w = fm.horizontalAdvance(line);
            int x;
            switch (cell.HAlign()) {
                // Horizontal: with a cell from 0 to 99, text 30 wide and scale 1, centre gives
                // (100 + 1 - 30) / 2 = 35 and right gives 100 - 30 - 4 + 1 = 67; left starts 4
                // pixels in.
                case 1: x = rect.left() + (rect.width() + 1 - w) / 2; break;
                case 2: x = rect.right() + 1 - w - 4 * scale + 1; break;
                default: x = rect.left() + 4 * scale; break;
            }
            painter.drawText(x, y + fm.ascent(), line);
            textRight = std::max(textRight, x + w);
            y += lineH;
        }
    }
    // ctx is filled only for bound cells with a server, so only those can carry the conflict or
    // invalid mark.
    if (images_ != nullptr && (ctx.flags & (kFlagConflict | kFlagInvalid))) {
        // Marks are image-sized on screen and half the row high on paper.
        const int e = printing ? rect.height() / 2 : images_->Height();
        int x;
        int hint = ctx.digitHint;
        // By default a right-aligned cell puts the mark at its left edge, any other just after its
        // text.
        if (hint == kMarkDefault) hint = cell.HAlign() == 2 ? kMarkLeftEdge : kMarkAfterText;
        if (hint == kMarkLeftEdge) {
            x = rect.left() + e / 8;
        } else {
            x = rect.right() + 1 - e - 1;
            // The mark moves left to the text's end only when the text ends before the right-hand
            // position.
            if (hint == kMarkAfterText && textRight < x) x = textRight;
        }
        const int y = rect.bottom() + 1 - e;
        const bool invalid = ctx.flags & kFlagInvalid;
        if (printing) DrawPrintedMark(painter, QRect(x, y, e, e), invalid);
        else images_->Draw(painter, QPoint(x, y), invalid ? kTreeWarnE : kTreeWarnW);
    }
}

// Paper has no image list, so the marks are drawn as vector shapes: a black cross for invalid, a
// white triangle with a black bar and dot for conflict.
void SheetPage::DrawPrintedMark(QPainter& painter, const QRect& r, bool invalid) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    auto at = [&](double fx, double fy) { return QPointF(r.left() + fx * r.width(), r.top() + fy * r.height()); };
    if (invalid) {
        // A cross as one 12-corner outline.
        const QPolygonF cross{at(0.1, 0.25), at(0.25, 0.1), at(0.5, 0.35), at(0.75, 0.1), at(0.9, 0.25), at(0.65, 0.5),
                              at(0.9, 0.75), at(0.75, 0.9), at(0.5, 0.65), at(0.25, 0.9), at(0.1, 0.75), at(0.35, 0.5)};
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::black);
        painter.drawPolygon(cross);
    } else {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        painter.drawPolygon(QPolygonF{at(0.5, 0.05), at(0.95, 0.95), at(0.05, 0.95)});
        painter.setBrush(Qt::black);
        painter.drawRect(QRectF(at(0.45, 0.35), at(0.55, 0.7)));
        painter.drawRect(QRectF(at(0.45, 0.78), at(0.55, 0.88)));
    }
    painter.restore();
}

void SheetPage::FillContext(CellContext& ctx, int col, int row, CellSpec& cell, const QRect& rect) {
    // Every field is reset first, so nothing from an earlier dispatch leaks into this one.
    ctx = CellContext{};
    ctx.link = nullptr;
    ctx.window = window();
    ctx.grid = grid_;
    ctx.definition = &cell;
    ctx.cellRect = rect;
    ctx.notify = CellNotify{&SheetPage::NotifyThunk, this};
    ctx.editorFeedback = EditorFeedback{&SheetPage::EditorFeedbackThunk, this};
    // The marked index range is reported only for the current row; when that row has none, only
    // the existence flag is set.
    if (marks_->RangeMarked()) {
        ctx.selectionFlags |= kSelectionExists;
        int lo, hi;
        if (marks_->MarkedIndexRange(grid_->Row(), lo, hi)) {
            ctx.selectionFirst = lo;
            ctx.selectionLast = hi;
        }
    }
}

void SheetPage::InvalidateWithContinuations(int col, int row) {
    if (grid_ == nullptr || col < 0 || row < 0) return;
    grid_->InvalidateCell(col, row);
    // Walks right while the cells continue this one or join to their left, so the whole span is
    // repainted.
    for (int c = col + 1; c < layout_->ColumnCount(); ++c) {
        const CellSpec& s = layout_->CellAt(c, row);
        if (!(s.options & kOptContinuation) && !(s.format & kFmtJoinLeft)) break;
        grid_->InvalidateCell(c, row);
    }
    // Walks left while the cell joins to its left: with columns 3 and 4 joining left and col 4,
    // columns 3 and 2 are repainted too.
    for (int c = col; c > 0 && (layout_->CellAt(c, row).format & kFmtJoinLeft); --c) grid_->InvalidateCell(c - 1, row);
}

void SheetPage::InvalidateChanged(const std::vector<GridPos>& changed) {
    for (const GridPos& p : changed) InvalidateWithContinuations(p.col, p.row);
}

void SheetPage::InvalidateMarked() {
    if (!built_) return;
    // Only visible marked cells from the top scrolled row on are repainted; the current cell is
    // added because it is highlighted without a mark.
    for (int r = grid_->TopRow(); r <= grid_->LastVisibleRow(); ++r)
        for (int c = 0; c <= grid_->LastVisibleCol(); ++c)
            if (marks_->IsMarked(c, r)) grid_->InvalidateCell(c, r);
    InvalidateWithContinuations(grid_->Col(), grid_->Row());
}

// ---- selection ----

void SheetPage::StatusClear() {
    // Text colour in the sender field, background in the value.
    AppHub().SendNowText(4, reinterpret_cast<const void*>(static_cast<uintptr_t>(0x80000008u)),
                         static_cast<int>(kClBtnFace), "");
}

bool SheetPage::TrySelect(int col, int row, bool programmatic) {
    // Out of range positions are refused before anything changes, including the status text.
    if (col < 0 || row < 0 || col >= layout_->ColumnCount() || row >= layout_->RowCount()) return false;
    StatusClear();
    // Programmatic moves skip both checks; user moves need a selectable cell, and while a range is
    // marked, a slot that allows multiple selection.
    if (!programmatic && !programmaticMove_) {
        if (!layout_->CellAt(col, row).Selectable()) return false;
        if (marks_->RangeMarked() && !(layout_->SlotBits(col, row) & kSlotMultiSelect)) return false;
    }
    const GridPos from{grid_->Col(), grid_->Row()};
    const GridPos to{col, row};
    // Notification 19 carries the new cell's category, label and index, and is posted only when
    // the position really changes.
    if (!(from == to)) {
        const CellSpec& s = layout_->CellAt(col, row);
        const int32_t payload[3] = {s.category, s.label, s.index};
        AppHub().Post(19, this, 0, payload, sizeof payload);
    }
    grid_->SetCurrent(col, row);
    InvalidateWithContinuations(from.col, from.row);
    InvalidateWithContinuations(col, row);
    LoadPopupMenu(false);
    std::vector<GridPos> changed;
    // The marks extend from the old cell when Shift is held or the left button is dragging.
    const bool extend = shiftHeld_ || extendByMouse_;
    marks_->Update(from, to, extend, changed);
    InvalidateChanged(changed);
    // The editor is hidden without taking the focus, so a new editor can still be opened by the
    // caller.
    HideEditor(false);
    return true;
}

void SheetPage::SelectCell(int col, int row) {
    // The flag also lets any TrySelect reached while this one runs skip the selectability checks.
    programmaticMove_ = true;
    TrySelect(col, row, true);
    programmaticMove_ = false;
}

void SheetPage::MoveSelection(int dx, int dy, int steps) {
    if (!layout_ || layout_->ColumnCount() == 0) return;
    // The initial placement while building never wraps: it looks for the nearest cell.
    const bool wrap = popupMode_ && !building_ && steps == 1 && !grid_->horizontalScrollBar()->isVisible() &&
                      !grid_->verticalScrollBar()->isVisible();
    const GridPos from{grid_->Col(), grid_->Row()};
    const GridPos to = MoveSelectionFrom(*layout_, from, dx, dy, steps, wrap);
    if (!(to == from)) TrySelect(to.col, to.row, false);
    int left = grid_->LeftCol(), top = grid_->TopRow();
    // At the first selectable column or row the view scrolls back to the fixed ones, so headers
    // and leading cells come back into view.
    if (grid_->Col() <= layout_->FirstSelectableColumn()) left = grid_->FixedColumns();
    if (grid_->Row() <= layout_->FirstSelectableRow()) top = grid_->FixedRows();
    grid_->SetTopLeft(left, top);
}

bool SheetPage::FindSelectableBinding(int category, int label, int index, int& col, int& row) const {
    // Row by row, left to right: the first selectable cell with the exact category, label and
    // index.
    for (int r = 0; r < layout_->RowCount(); ++r)
        for (int c = 0; c < layout_->ColumnCount(); ++c) {
            const CellSpec& s = layout_->CellAt(c, r);
            if (s.Selectable() && s.category == category && s.label == label && s.index == index) {
                col = c;
                row = r;
                return true;
            }
        }
    return false;
}

// The inner break only ends the search in that row, so a later row with a match replaces an
// earlier one.
bool SheetPage::SelectByBinding(int category, int label, int index) {
    int foundCol = -1, foundRow = -1;
    for (int r = 0; r < layout_->RowCount(); ++r)
        for (int c = 0; c < layout_->ColumnCount(); ++c) {
            const CellSpec& s = layout_->CellAt(c, r);
            if (s.Selectable() && s.category == category && s.label == label && s.index == index) {
                foundCol = c;
                foundRow = r;
                break;
            }
        }
    if (foundCol < 0) return false;
    TrySelect(foundCol, foundRow, false);
    return true;
}

void SheetPage::ResetView() {
    // Reselecting the current cell after scrolling home keeps the marks, status and pop-up menu in
    // step with it.
    grid_->SetTopLeft(0, 0);
    SelectCell(grid_->Col(), grid_->Row());
}

void SheetPage::ClearMultiSelection() {
    std::vector<GridPos> changed;
    marks_->ClearAll(changed);
    // In line mode the row marks are derived from the cell marks, so they are recomputed after
    // clearing.
    if (layout_->MultiSelect() == MultiSelectMode::Line) marks_->UpdateRowMarks(changed);
    InvalidateChanged(changed);
}

// ---- input ----

void SheetPage::ApplyInput(int col, int row, int key, int menuCommand, const std::string* text) {
    if (!built_ || col < 0 || row < 0 || col >= layout_->ColumnCount() || row >= layout_->RowCount()) return;
    // Each replayed key waits 6 ms less than the previous one: a start of 30 gives 30, 24, 18, 12,
    // 6 and then none.
    int delay = replayDelayStart_;
    bool first = true;
    for (int pass = 0; pass < kMaxReplays; ++pass) {
        CellSpec& cell = layout_->CellAt(col, row);
        CellContext ctx;
        FillContext(ctx, col, row, cell, grid_->CellRect(col, row));
        if (col == grid_->Col() && row == grid_->Row()) ctx.flags |= kCellHighlighted;
        ctx.key = key;
        ctx.menuCommand = menuCommand;
        // Edited text is sent only on the first pass, with no key; replayed passes are plain key
        // presses.
        if (text != nullptr && first) {
            ctx.commitMode = kCommitText;
            ctx.key = kKeyNone;
            ctx.inputText = *text;
        }
        first = false;

        // A pop-up sheet does not run its own cells: Enter or activation reports a copy of the
        // cell, relabelled with popupLinkLabel_ when that is set, through the creator's context as
        // a choice, with this context as its link; any other key is dropped.
        if (popupMode_) {
            if (key == kKeyEnter || key == kKeyActivate) {
                CellContext owner = creator_;
                CellSpec chosen = cell;
                if (popupLinkLabel_ >= 0) chosen.label = popupLinkLabel_;
                ctx.definition = &chosen;
                owner.link = &ctx;
                owner.commitMode = kCommitChoice;
                owner.key = kKeyNone;
                if (server_ != nullptr) server_->DispatchCell(owner, true);
                if (popupReported_) popupReported_();
            }
            // Pop-up input returns before notification 9, which is sent only by the ordinary path.
            return;
        }
        if (server_ == nullptr) break;
        const uint8_t result = server_->DispatchCell(ctx, true);
        grid_->InvalidateCell(col, row);
        // A redirect moves the selection to the named cell, and any replayed passes go to that
        // cell instead.
        if (ctx.redirect) {
            int c, r;
            if (FindSelectableBinding(ctx.resultCategory, ctx.resultLabel, ctx.resultIndex, c, r)) {
                TrySelect(c, r, false);
                col = c;
                row = r;
            }
        }
        // A dialog clears the marks; an editor request opens the editor on the cell now in use,
        // with the server's text, caret and length.
        if (result == kResultDialog) ClearMultiSelection();
        if (result == kResultEditor)
            OpenEditor(col, row, ctx.displayText, ctx.caretStart, ctx.caretLength, ctx.editorMaxLength);

        if (ctx.selectionFlags & kSelectionSetByCommand) {
            if (layout_->MultiSelect() != MultiSelectMode::None) {
                std::vector<GridPos> changed;
                marks_->ClearAll(changed);
                const int lo = std::min(ctx.selectionFirst, ctx.selectionLast);
                const int hi = std::max(ctx.selectionFirst, ctx.selectionLast);
                marks_->MarkLabelRange(cell.label, lo, hi, changed);
                // The anchor goes to the end of the range farther from the edited cell.
                const int farIndex = std::abs(cell.index - lo) > std::abs(cell.index - hi) ? lo : hi;
                for (int r = 0; r < layout_->RowCount(); ++r)
                    if (layout_->CellAt(col, r).label == cell.label && layout_->CellAt(col, r).index == farIndex)
                        marks_->SetAnchor({col, r});
                marks_->SetRangeMarked(true);
                marks_->UpdateRowMarks(changed);
                InvalidateChanged(changed);
            }
        } else if (!EditorShown()) {
            ClearMultiSelection();
            std::vector<GridPos> changed;
            const GridPos here{grid_->Col(), grid_->Row()};
            marks_->Update(here, here, false, changed);
            InvalidateChanged(changed);
        }
        // A replayKey of 0 ends the loop; otherwise the key is fed again with no menu command,
        // after a synchronous repaint so each step is seen, and at most kMaxReplays passes run.
        if (ctx.replayKey == 0) break;
        key = ctx.replayKey;
        menuCommand = 0;
        grid_->viewport()->repaint();
        if (delay > 0) QThread::msleep(static_cast<unsigned long>(delay));
        delay = std::max(0, delay - 6);
    }
    AppHub().SendNow(9, this, 0);
}

void SheetPage::RepaintMatching(const CellSpec& edited, int mask) {
    if (!built_) return;
    const int lastRow = grid_->LastVisibleRow();
    const int lastCol = grid_->LastVisibleCol();
    for (int r = 0; r <= lastRow; ++r) {
        // Scrolled-off rows and columns are skipped, but the fixed ones are always checked.
        if (r >= grid_->FixedRows() && r < grid_->TopRow()) continue;
        for (int c = 0; c <= lastCol; ++c) {
            if (c >= grid_->FixedColumns() && c < grid_->LeftCol()) continue;
            if (RepaintMaskMatches(mask, edited, layout_->CellAt(c, r))) grid_->InvalidateCell(c, r);
        }
    }
}

void SheetPage::NotifyThunk(void* data, CellContext& ctx, int resultFlags) {
    auto* self = static_cast<SheetPage*>(data);
    // A context without a cell gives nothing to compare, so nothing is repainted.
    if (ctx.definition == nullptr) return;
    self->RepaintMatching(*ctx.definition, RepaintMaskForResultFlags(resultFlags));
}

void SheetPage::EditorFeedbackThunk(void* data, const std::string& text, int start, int length, int) {
    auto* self = static_cast<SheetPage*>(data);
    // Feedback is ignored while no editor is shown.
    if (!self->EditorShown()) return;
    self->editor_->setText(ToQString(text));
    self->editor_->setSelection(start, length);
}

// ---- keys and mouse ----

bool SheetPage::GridKeyDown(QKeyEvent* e) {
    HideEditor(false);
    StatusClear();
    const int key = e->key();
    shiftHeld_ = e->modifiers() & Qt::ShiftModifier;
    // Shift counts only for this key: the guard clears the flag on every return path.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{shiftHeld_};
    const GridPos before{grid_->Col(), grid_->Row()};
    switch (key) {
        case Qt::Key_PageUp: MoveSelection(0, -1, kPageSteps); return true;
        case Qt::Key_PageDown: MoveSelection(0, 1, kPageSteps); return true;
        case Qt::Key_Home:
        // Home and End are consumed with no move.
        case Qt::Key_End: return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
            MoveSelection(key == Qt::Key_Left ? -1 : 1, 0);
            // When a horizontal step cannot move, the cell gets the arrow as a virtual key in the
            // high byte (Left: 37 << 8 = 9472), so it can use the key itself.
            if (GridPos{grid_->Col(), grid_->Row()} == before)
                ApplyInput(before.col, before.row, VirtualKey(key) << 8, 0, nullptr);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Up or Down with Ctrl alone is consumed without moving; any other combination moves.
            if ((e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) != Qt::ControlModifier)
                MoveSelection(0, key == Qt::Key_Up ? -1 : 1);
            return true;
        default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        ApplyInput(before.col, before.row, VirtualKey(key) << 8, 0, nullptr);
        return true;
    }
    const int code = TypedCode(e);
    // Typed characters go to the cell only without Ctrl or Alt, so shortcuts stay with the
    // application.
    if (code != 0 && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        ApplyInput(before.col, before.row, code, 0, nullptr);
        return true;
    }
    return false;
}

void SheetPage::GridMouseDown(QMouseEvent* e, int col, int row) {
    if (e->button() == Qt::RightButton) {
        // A right click keeps an existing range; without one it first selects the clicked cell,
        // and clicks on unselectable cells open nothing.
        if (!marks_->RangeMarked()) {
            if (col < 0 || row < 0) return;
            const GridPos p = ResolveContinuation(*layout_, {col, row});
            if (!IsSelectableAt(*layout_, p.col, p.row)) return;
            TrySelect(p.col, p.row, false);
        }
        if (popupMenu_) popupMenu_->popup(e->globalPosition().toPoint());
        return;
    }
    extendByMouse_ = e->button() == Qt::LeftButton;
    mouseMovedOnce_ = false;
    shiftHeld_ = e->modifiers() & Qt::ShiftModifier;
    if (!grid_->hasFocus()) grid_->setFocus(Qt::MouseFocusReason);
    if (col < 0 || row < 0) return;
    // The first press selects without extending; dragging extends.
    const bool wasExtending = extendByMouse_;
    extendByMouse_ = false;
    const GridPos p = ResolveContinuation(*layout_, {col, row});
    TrySelect(p.col, p.row, false);
    shiftHeld_ = false;
    extendByMouse_ = wasExtending;
}

void SheetPage::GridMouseUp(QMouseEvent* e, int col, int row) {
    extendByMouse_ = false;
    // In a pop-up, releasing the left button on the current cell chooses it.
    if (popupMode_ && e->button() == Qt::LeftButton && col >= 0 && row >= 0) {
        const GridPos p = ResolveContinuation(*layout_, {col, row});
        if (p.col == grid_->Col() && p.row == grid_->Row()) ApplyInput(p.col, p.row, kKeyActivate, 0, nullptr);
    }
}

void SheetPage::GridDoubleClick(QMouseEvent*, int col, int row) {
    if (col < 0 || row < 0) return;
    const GridPos p = ResolveContinuation(*layout_, {col, row});
    if (p.col == grid_->Col() && p.row == grid_->Row()) ApplyInput(p.col, p.row, kKeyActivate, 0, nullptr);
}

void SheetPage::GridMouseMove(QMouseEvent* e, int col, int row) {
    if (col < 0 || row < 0) return;
    if (popupMode_) {
        // The first move after a press is skipped, so the pointer resting where the pop-up opened
        // does not move the selection.
        if (!mouseMovedOnce_) {
            mouseMovedOnce_ = true;
            return;
        }
        // Hovering selects in a pop-up, but not while the editor has the focus.
        if (EditorShown() && editor_->hasFocus()) return;
        const GridPos p = ResolveContinuation(*layout_, {col, row});
        if (IsSelectableAt(*layout_, p.col, p.row) && !(p == GridPos{grid_->Col(), grid_->Row()}))
            TrySelect(p.col, p.row, false);
        return;
    }
    // Outside pop-ups, moves only select while a left-button drag that started in the grid goes
    // on.
    if (extendByMouse_ && (e->buttons() & Qt::LeftButton)) {
        const GridPos p = ResolveContinuation(*layout_, {col, row});
        if (IsSelectableAt(*layout_, p.col, p.row) && !(p == GridPos{grid_->Col(), grid_->Row()}))
            TrySelect(p.col, p.row, false);
    }
}

void SheetPage::GridTimedScroll(int dirs) {
    // Each set direction bit is one single step, so a diagonal scroll moves twice.
    if (dirs & kScrollLeft) MoveSelection(-1, 0);
    if (dirs & kScrollRight) MoveSelection(1, 0);
    if (dirs & kScrollUp) MoveSelection(0, -1);
    if (dirs & kScrollDown) MoveSelection(0, 1);
}

void SheetPage::GridFocusChanged(bool gained) {
    if (!built_) return;
    if (gained) {
        LoadPopupMenu(true);
    } else if (!(popupMenu_ && popupMenu_->isVisible())) {
        DropPopupMenu();
        AppHub().SendNow(9, this, 0);
    }
    // Highlight colours depend on the focus, so the marked cells are repainted either way.
    InvalidateMarked();
}

// ---- pop-up menu ----

void SheetPage::LoadPopupMenu(bool force) {
    if (!built_ && !building_) return;
    const GridPos current{grid_->Col(), grid_->Row()};
    // Unforced loads happen only when the current cell changed and the grid has the focus.
    if (!force && (current == lastMenuCell_ || !grid_->hasFocus())) return;
    lastMenuCell_ = current;
    const std::string name = layout_->CellAt(current.col, current.row).EffectivePopupMenu();
    // A cell without a menu drops the old one only on forced loads; an ordinary move keeps the
    // previous menu.
    if (name.empty()) {
        if (force) DropPopupMenu();
    } else if (name != popupName_ || force || !popupBuilder_) {
        DropPopupMenu();
        popupMenu_ = std::make_unique<QMenu>();
        popupBuilder_ = std::make_unique<MenuBuilder>(
            popupMenu_.get(), store_, name, server_, nullptr, [this](MenuBuilder&, const CellSpec& item) {
                ApplyInput(grid_->Col(), grid_->Row(), kKeyNone, item.label, nullptr);
            });
        popupName_ = name;
        // Notification 11 announces the new menu with the mirror label and its name; DropPopupMenu
        // sends 10 with the same label before the builder goes.
        AppHub().SendNowText(11, popupBuilder_.get(), kPopupMirrorLabel, name);
    }
    AppHub().SendNow(9, this, 0);
}

void SheetPage::DropPopupMenu() {
    if (!popupBuilder_) return;
    AppHub().SendNow(10, popupBuilder_.get(), kPopupMirrorLabel);
    // Dropping can happen inside one of the menu's own item handlers: delete later.
    popupBuilder_->Detach();
    popupBuilder_.release()->deleteLater();
    if (popupMenu_) popupMenu_.release()->deleteLater();
    // Clearing the name makes the next load build a new menu even for the same name.
    popupName_.clear();
}

// ---- in-place editor ----

bool SheetPage::EditorShown() const { return editor_ != nullptr && editor_->isVisible(); }

void SheetPage::OpenEditor(int col, int row, const std::string& text, int selStart, int selLength,
                           int maxLength) {
    if (!built_) return;
    ClearMultiSelection();
    SelectCell(col, row);
    const QRect cellRect = grid_->CellRect(col, row);
    // Cells too narrow or too low for a line get no editor.
    if (cellRect.width() < 1 || cellRect.height() - 1 <= 0) return;
    // The editor is created once as a child of the viewport and filtered by this page for commit
    // and cancel keys.
    if (editor_ == nullptr) {
        editor_ = new QLineEdit(grid_->viewport());
        editor_->setFrame(false);
        editor_->installEventFilter(this);
        editor_->hide();
    }
    // The editor is shared by every cell: each opening sets the limit anew.
    editor_->setMaxLength(maxLength > 0 ? std::min(maxLength, kEditLimit) : kEditLimit);
    const CellSpec& cell = layout_->CellAt(col, row);
    const FontDesc* fd = cell.EffectiveFont();
    if (fd == nullptr) fd = layout_->BasicCell().EffectiveFont();
    const QFont font = fd ? ToQFont(*fd) : QFont();
    editor_->setFont(font);
    const int lineH = QFontMetrics(font).height() + 2;
    QRect r = cellRect;
    // A line that fits is placed by the cell's vertical alignment: a 20-pixel cell with a 13-pixel
    // font gets a 15-pixel editor, centred 2 pixels down; otherwise the editor fills the cell less
    // one pixel.
    if (lineH < cellRect.height() - 1) {
        int top = cellRect.top();
        if (cell.VAlign() == 1) top += (cellRect.height() - lineH) / 2;
        else if (cell.VAlign() == 2) top = cellRect.bottom() - lineH;
        r = QRect(cellRect.left(), top, cellRect.width(), lineH);
    } else {
        r.setHeight(cellRect.height() - 1);
    }
    editor_->setGeometry(r);
    editorCell_ = {col, row};
    editor_->setText(ToQString(text));  // also clears the undo history
    editor_->setSelection(selStart, selLength);
    // With an empty selection the caret is put at selStart.
    if (selLength == 0) editor_->setCursorPosition(selStart);
    editor_->show();
    editor_->setFocus(Qt::OtherFocusReason);
    grid_->InvalidateCell(col, row);
}

void SheetPage::HideEditor(bool focusGrid) {
    if (!EditorShown()) return;
    // Hiding moves the focus out of the editor; the flag keeps the FocusOut it causes from
    // committing the text.
    editorClosing_ = true;
    const GridPos cell = editorCell_;
    editor_->hide();
    editorCell_ = {};
    if (focusGrid) grid_->setFocus(Qt::OtherFocusReason);
    editorClosing_ = false;
    InvalidateWithContinuations(cell.col, cell.row);
}

void SheetPage::CommitEditor() {
    if (!EditorShown() || editorClosing_) return;
    // Cell and text are read before hiding, because hiding clears editorCell_.
    const GridPos cell = editorCell_;
    const std::string text = editor_->text().toStdString();
    HideEditor(false);
    ApplyInput(cell.col, cell.row, kKeyEnter, 0, &text);
}

bool SheetPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            StatusClear();
            // Each key below is consumed; other keys reach the editor.
            switch (k->key()) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    // The focus goes back to the grid before the input is applied, so the cell's
                    // answer can open the editor anew.
                    grid_->setFocus(Qt::OtherFocusReason);
                    CommitEditor();
                    return true;
                case Qt::Key_Up:
                case Qt::Key_Down:
                    grid_->setFocus(Qt::OtherFocusReason);
                    CommitEditor();
                    // The move happens after the commit, so the edited cell gets its text first.
                    MoveSelection(0, k->key() == Qt::Key_Up ? -1 : 1);
                    return true;
                case Qt::Key_Escape:
                    // Escape hides without committing and gives the grid the focus.
                    HideEditor(true);
                    return true;
                case Qt::Key_PageUp:
                case Qt::Key_PageDown:
                    grid_->setFocus(Qt::OtherFocusReason);
                    CommitEditor();
                    GridKeyDown(k);
                    return true;
                default: break;
            }
        } else if (event->type() == QEvent::FocusOut) {
            auto* f = static_cast<QFocusEvent*>(event);
            // Another window or a menu taking the focus is not leaving the cell.
            if (f->reason() != Qt::ActiveWindowFocusReason && f->reason() != Qt::PopupFocusReason) CommitEditor();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- notifications ----

void SheetPage::OnNotification(void* data, const Notification& n) {
    auto* self = static_cast<SheetPage*>(data);
    // An unbuilt page ignores every notification.
    if (!self->built_) return;
    CellSpec e;
    switch (n.id) {
        case 12: {
            // A query from this page's own pop-up menu is always answered.
            const bool mine = self->popupBuilder_ && n.sender == self->popupBuilder_->Root();
            // A main menu item asks without an owner: the sheet of the active window answers.
            QWidget* active = QApplication::activeWindow();
            // Only a visible ordinary sheet in the active window answers, or any visible one when
            // no window is active.
            const bool anyone = n.sender == nullptr && !self->popupMode_ && self->isVisible() &&
                                (active == nullptr || active == self->window());
            if (!mine && !anyone) return;
            const CellSpec* current = self->CurrentCell();
            if (current == nullptr) return;
            // The current cell is copied into a member, so the pointer in the reply stays valid
            // after this call returns.
            self->replyCell_ = *current;
            const CellSpec* p = &self->replyCell_;
            AppHub().Reply(0, 0, &p, sizeof p);
            return;
        }
        // The empty CellSpec is the pattern: each case sets only the field its mask compares.
        case 13: self->RepaintMatching(e, kRepaintAllBound); return;
        case 14: e.category = n.value; self->RepaintMatching(e, kRepaintCategory); return;
        case 15: e.label = n.value; self->RepaintMatching(e, kRepaintLabel); return;
        case 16:
            e.index = n.value;
            // The index cases clear the category, so only the index and the mask decide the match.
            e.category = 0;
            self->RepaintMatching(e, kRepaintIndex);
            return;
        case 17:
            e.index = n.value;
            e.category = 0;
            self->RepaintMatching(e, kRepaintIndexAndDown);
            return;
        case 18:
            e.index = n.value;
            e.category = 0;
            self->RepaintMatching(e, kRepaintIndexAndUp);
            return;
        case 21: self->CommitEditor(); return;
        case 26: {
            auto* mem = dynamic_cast<MemoryChannelLayout*>(self->layout_.get());
            std::string text;
            uint32_t colour;
            // Only memory channel layouts with a title and a bank title change it; the title text
            // and colour come from the layout.
            if (mem == nullptr || self->title_ == nullptr || !mem->BankTitle(text, colour)) return;
            self->title_->setText(ToQString(text));
            QPalette pal = self->title_->palette();
            pal.setColor(QPalette::WindowText, ToQColor(colour));
            self->title_->setPalette(pal);
            self->title_->repaint();
            return;
        }
        default: return;
    }
}
