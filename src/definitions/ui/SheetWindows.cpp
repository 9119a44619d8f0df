/*
 * Builds the windows a sheet cell opens: a choice list, a bit dialog, a text entry with a display
 * preview and a character palette, and an information window. SheetPopup is the shared frame: it
 * holds a private copy of the owner cell's context, listens to the notification hub, and ends
 * through Cancel, which reports nothing, or Report, which commits a link cell to the server, sends
 * notification 9 and closes. BitDialog and TextEntryPopup act as the CellServer of their own inner
 * SheetPage: they answer their own cells and hand cells of other labels to the outer server.
 * SheetWindows creates each window and places pop-ups beside the owner cell with PopupPosition.
 * The radio byte helpers map between display bytes and editable text in both directions.
 */
#include "definitions/ui/SheetWindows.h"

#include "base/NotificationHub.h"
#include "base/PlaceOver.h"
#include "base/TextStore.h"
#include "definitions/BitDialogDefinition.h"
#include "definitions/DisplayPreview.h"
#include "definitions/ui/FontConvert.h"
#include "definitions/ui/SheetPage.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// Uses the string's size rather than a terminator, so text with embedded zero bytes keeps its full
// length.
QString ToQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The label of the reported link cell and of the palette's character cells; the text entry hands
// cells with any other label to the outer server.
constexpr int kFlex0 = 1;
// The most characters the text entry's line edit accepts.
constexpr int kEditLimit = 1024;
constexpr int kPreviewInset = 2;  // between the preview's black frame and the dots
// Palette cells with a code from 0 up to this value are drawn as display glyphs; others fall back
// to text.
constexpr int kHighestCode = 255;

// The edit box's bytes as the radio shows a field of `length` characters:
// 16 to a line, two lines, characters past the field in olive.
DisplayPreviewLayout EntryPreviewLayout(int length) {
    DisplayPreviewLayout layout;
    // A length of zero or less means no field limit, so no character counts as lying past the
    // field.
    layout.fieldLength = length > 0 ? length : std::numeric_limits<int>::max();
    layout.charsPerLine = 16;
    layout.lines = 2;
    layout.colour = Qt::black;
    return layout;
}

// Shared by painting and PreviewDots, so the dot geometry reported matches what is drawn.
QRect PreviewDotArea(const QWidget& box) {
    return box.rect().adjusted(kPreviewInset, kPreviewInset, -kPreviewInset, -kPreviewInset);
}

QRect WorkArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen a 1024 by 768 area at the origin is assumed.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// OK and Cancel captions: lines 0 and 1 of GI_AppInd_Button_OkCancel when the store has them.
QString ButtonText(TextStore& store, int line, const char* fallback) {
    std::string text;
    if (store.TryGetLine("GI_AppInd_Button_OkCancel", line, text)) return ToQString(text);
    // The store has no such line: the built-in caption is used.
    return QString::fromLatin1(fallback);
}

// The owner cell's rectangle on the screen, when the owner is a sheet grid.
QRect OwnerCellOnScreen(const CellContext& owner) {
    // owner.grid is null when the owner is not a sheet grid; the pop-up is then anchored to a 1 by
    // 1 rectangle at the owner window's top-left on screen, or at the work area's centre.
    auto* grid = static_cast<cuiGrid*>(owner.grid);
    if (grid == nullptr) {
        if (owner.window) return QRect(owner.window->mapToGlobal(QPoint(0, 0)), QSize(1, 1));
        return QRect(WorkArea().center(), QSize(1, 1));
    }
    // cellRect is in viewport coordinates, so it is mapped through the grid's viewport to reach
    // screen coordinates.
    return QRect(grid->viewport()->mapToGlobal(owner.cellRect.topLeft()), owner.cellRect.size());
}

}  // namespace

// Places the window 8 pixels right of the cell's left edge and just below it, flipping above when
// there is no room below. Example: cell (100,700) 50x20, window 200x150, work area 1024x768: top
// 720+150 exceeds 768, and 700-150=550 fits, so the result is (108,550).
QPoint PopupPosition(const QRect& cell, const QSize& window, const QRect& work) {
    int left = cell.left() + 8;
    int top = cell.top() + cell.height();
    const int workRight = work.left() + work.width();
    const int workBottom = work.top() + work.height();
    bool atBottom = false;
    if (top + window.height() > workBottom) {
        // Above the cell only when the whole window fits there; otherwise it is pinned to the work
        // area's bottom and overlaps the cell's rows.
        if (cell.top() - window.height() >= work.top()) {
            top = cell.top() - window.height();
        } else {
            top = workBottom - window.height();
            atBottom = true;
        }
    }
    if (left + window.width() > workRight) {
        // A pinned window covers the cell's rows, so it moves to the cell's left side when it fits
        // there; otherwise it is pushed in from the right edge.
        if (atBottom && cell.left() - window.width() >= work.left()) left = cell.left() - window.width();
        else left = workRight - window.width();
    }
    // A window larger than the work area starts at the work area's top-left corner.
    return {std::max(left, work.left()), std::max(top, work.top())};
}

// Stops at the first zero byte; 32 to 126 stay ASCII, 16 to 31 become private-use characters
// U+E010 to U+E01F so they survive editing, and any other byte becomes a space. Example: bytes
// 'A', 0x12 give "A" followed by U+E012.
QString RadioBytesToEditText(const std::string& bytes) {
    QString out;
    for (char ch : bytes) {
        const int c = static_cast<unsigned char>(ch);
        if (c == 0) break;
        if (c >= 32 && c <= 126) out.append(QChar(c));
        else if (c >= 16 && c <= 31) out.append(QChar(0xE000 + c));
        else out.append(QChar(' '));
    }
    return out;
}

// The inverse of RadioBytesToEditText, lossless only for codes 16 to 126; a byte that was turned
// into a space comes back as byte 32.
std::string EditTextToRadioBytes(const QString& text) {
    std::string out;
    for (QChar ch : text) {
        const int u = ch.unicode();
        if (u >= 32 && u <= 126) out.push_back(static_cast<char>(u));
        else if (u >= 0xE010 && u <= 0xE01F) out.push_back(static_cast<char>(u - 0xE000));
        // Anything the radio cannot show is left out.
    }
    return out;
}

// Exactly the ranges that the two conversions carry through unchanged.
bool RadioAcceptsCharacter(int code) { return (code >= 32 && code <= 126) || (code >= 16 && code <= 31); }

// ---- common pop-up frame ----

SheetPopup::SheetPopup(QWidget* mainWindow, const CellContext& origin, CellServer* server)
    : QFrame(mainWindow, Qt::Tool | Qt::FramelessWindowHint), owner_(origin), server_(server) {
    // close() also deletes the pop-up, so Cancel and Report touch no members after calling it.
    setAttribute(Qt::WA_DeleteOnClose);
    if (origin.definition != nullptr) {
        // The owner cell is copied into ownerCell_ and owner_ is repointed at it, so the stored
        // context refers to a cell the pop-up holds itself.
        ownerCell_ = *origin.definition;
        owner_.definition = &ownerCell_;
    }
    // The stored context keeps no link, canvas or text from the call that opened the pop-up.
    owner_.link = nullptr;
    owner_.canvas = nullptr;
    owner_.displayText.clear();
    owner_.inputText.clear();
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    // Registered for the pop-up's whole lifetime; the destructor removes the same callback and
    // pointer pair.
    AppHub().AddListener(&SheetPopup::OnNotification, this);
}

SheetPopup::~SheetPopup() { AppHub().RemoveListener(&SheetPopup::OnNotification, this); }

void SheetPopup::Cancel() {
    // done_ keeps later deactivation, notifications and Report from acting while the window
    // closes.
    done_ = true;
    close();
}

void SheetPopup::Report(CellContext& link) {
    // done_ is set before dispatching, so a Report or FinishNow reached during the dispatch
    // returns at once.
    if (done_) return;
    done_ = true;
    hide();
    // Works on a copy, so owner_ itself never holds the caller's link pointer; the link lives only
    // for this call.
    CellContext owner = owner_;
    owner.link = &link;
    owner.commitMode = kCommitChoice;
    owner.key = kKeyNone;
    owner.inputText = link.inputText;
    // Dispatched as an editor commit with the choice commit mode, no key and the link's input
    // text.
    if (server_ != nullptr) server_->DispatchCell(owner, true);
    AppHub().SendNow(9, this, 0);
    close();
}

void SheetPopup::ShowAtOwner() {
    const QRect cell = OwnerCellOnScreen(owner_);
    // Positioned from the current size, so each constructor resizes before ShowAtOwner runs.
    move(PopupPosition(cell, size(), WorkArea()));
    show();
    raise();
    activateWindow();
}

bool SheetPopup::event(QEvent* e) {
    // Only a visible pop-up that is not yet finished reacts to losing activation.
    if (e->type() == QEvent::WindowDeactivate && !done_ && isVisible()) {
        // Clicking elsewhere: the bit dialog and the text entry accept, the choice pop-up closes.
        FinishNow();
    }
    return QFrame::event(e);
}

void SheetPopup::keyPressEvent(QKeyEvent* e) {
    // Escape cancels without reporting; every other key goes to QFrame.
    if (e->key() == Qt::Key_Escape) {
        Cancel();
        return;
    }
    QFrame::keyPressEvent(e);
}

void SheetPopup::OnNotification(void* self, const Notification& n) {
    auto* p = static_cast<SheetPopup*>(self);
    if (p->done_) return;
    // Notification 21 finishes the pop-up the same way a click elsewhere does.
    if (n.id == 21) {
        p->FinishNow();
    } else if (n.id == 1 && n.sender != nullptr && n.sender == p->owner_.grid) {
        // The owner cell's sheet is going away: nobody is left to report to.
        p->done_ = true;
        p->close();
    }
}

// ---- choice pop-up ----

ChoicePopup::ChoicePopup(QWidget* mainWindow, const CellContext& origin, CellServer* server, TextStore& store,
                         const std::string& sheetKey, int startLabel, int startIndex, int linkLabel,
                         const ImageList* images)
    : SheetPopup(mainWindow, origin, server) {
    // The inner sheet draws its own frame, so the pop-up drops the raised panel set by SheetPopup.
    setFrameStyle(QFrame::NoFrame);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // The sheet gets the pop-up's own owner context as its creator.
    sheet_ = new SheetPage(this, &owner_, startLabel, startIndex, store, sheetKey, images);
    sheet_->SetPopupMode(true);
    sheet_->SetCellServer(server);
    // In pop-up mode the sheet reports the chosen cell itself, so this only marks the pop-up done
    // and closes it without calling Report.
    sheet_->SetPopupReported([this] {
        done_ = true;
        hide();
        close();
    });
    sheet_->SetPopupLinkLabel(linkLabel);
    sheet_->Build();
    // Lists bound to the setting's own label open on (label, value); lists
    // of the pseudo-labels on (kind, value).
    const CellSpec* current = sheet_->CurrentCell();
    // When the start selection is not the cell (startLabel, startIndex), the list is searched for
    // (linkLabel, startIndex) instead; OpenChoiceList passes the owner's label and the kind as
    // these two labels.
    if (current && !(current->label == startLabel && current->index == startIndex)) {
        int c, r;
        if (sheet_->Layout().FindSelectable(linkLabel, startIndex, c, r)) sheet_->SelectCell(c, r);
    }
    box->addWidget(sheet_);
    // Scroll bars are off while the content size is measured; they come back only when the content
    // exceeds the work area, and the width then grows by one scroll bar, capped to the work area.
    sheet_->Grid()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sheet_->Grid()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QSize want(sheet_->ContentWidth(), sheet_->ContentHeight());
    const QRect work = WorkArea();
    if (want.width() > work.width() || want.height() > work.height()) {
        sheet_->Grid()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        sheet_->Grid()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        const int bar = sheet_->Grid()->verticalScrollBar()->sizeHint().width();
        want = QSize(std::min(want.width() + bar, work.width()), std::min(want.height(), work.height()));
    }
    resize(want);
    // Runs after the resize, so the current cell is brought into the final visible area.
    sheet_->Grid()->ScrollIntoView(sheet_->CurrentCol(), sheet_->CurrentRow());
    sheet_->Grid()->setFocus();
}

// ---- bit dialog ----

BitDialog::BitDialog(QWidget* mainWindow, const CellContext& origin, CellServer* server, TextStore& store,
                     uint32_t set, int lo, int hi, int headerMode, int markStyle, const std::string& sheetKey,
                     const ImageList* images)
    : SheetPopup(mainWindow, origin, server), set_(set), lo_(lo), hi_(std::max(lo, hi)), markStyle_(markStyle) {
    bitsLabel_ = LabelId("CL_FBits");
    TextStore* sheetStore = &store;
    std::string key = sheetKey;
    // With no sheet key a private definition is built, numbered by headerMode (1 hex, 2
    // ten-as-zero, any other value decimal), and the sheet reads that definition's own store and
    // key.
    if (key.empty()) {
        const BitNumbering numbering = headerMode == 1   ? BitNumbering::Hex
                                       : headerMode == 2 ? BitNumbering::TenAsZero
                                                         : BitNumbering::Decimal;
        definition_ = std::make_unique<BitDialogDefinition>(lo_, hi_, numbering);
        sheetStore = &definition_->Store();
        key = BitDialogDefinition::kSheetKey;
    }
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);
    box->setSpacing(0);
    auto* area = new QWidget(this);
    auto* areaBox = new QVBoxLayout(area);
    areaBox->setContentsMargins(5, 5, 5, 5);
    sheet_ = new SheetPage(area, &owner_, 0, 0, *sheetStore, key, images);
    // The dialog serves its own sheet, so the bit cells come to DispatchCell below.
    sheet_->SetCellServer(this);
    sheet_->Build();
    sheet_->Grid()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sheet_->Grid()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    areaBox->addWidget(sheet_);
    box->addWidget(area, 1);

    auto* row = new QWidget(this);
    auto* rowBox = new QHBoxLayout(row);
    rowBox->setContentsMargins(5, 5, 5, 5);
    rowBox->setSpacing(8);
    rowBox->addStretch(1);
    ok_ = new QPushButton(ButtonText(store, 0, "OK"), row);
    cancel_ = new QPushButton(ButtonText(store, 1, "Cancel"), row);
    ok_->setDefault(true);
    rowBox->addWidget(ok_);
    rowBox->addWidget(cancel_);
    box->addWidget(row);
    connect(ok_, &QPushButton::clicked, this, [this] { Accept(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });

    // Button row width: both buttons, 8 spacing, 10 row margins and 8 more; the total width adds
    // 10 for the sheet area's margins and 4 for the outer margins.
    const int buttons = ok_->sizeHint().width() + cancel_->sizeHint().width() + 8 + 10 + 8;
    const int width = std::max(sheet_->ContentWidth() + 10, buttons) + 4;
    const int height = sheet_->ContentHeight() + 10 + row->sizeHint().height() + 4;
    resize(width, height);
    sheet_->Grid()->setFocus();
}

BitDialog::~BitDialog() {
    // The sheet reads the private store until it is gone.
    delete sheet_;
    sheet_ = nullptr;
}

uint8_t BitDialog::DispatchCell(CellContext& ctx, bool fromEditor) {
    CellSpec& cell = *ctx.definition;
    if (cell.label != bitsLabel_) return server_ ? server_->DispatchCell(ctx, false) : static_cast<uint8_t>(kResultNone);
    const int k = cell.index;
    // Bit cell k runs from 1 to hi-lo+1, at most 26, and maps to bit 26-k: k=1 is bit 25 (value
    // 33554432), k=26 is bit 0. An out-of-range index gets an empty mask, so it never reads as set
    // and never toggles.
    const bool inRange = k >= 1 && k <= hi_ - lo_ + 1 && k <= 26;
    const uint32_t bit = inRange ? (1u << (26 - k)) : 0u;
    if (fromEditor) {
        // Only Space or activation toggles a bit; notify then asks for the cell to be repainted.
        if (inRange && (ctx.key == kKeySpace || ctx.key == kKeyActivate)) {
            set_ ^= bit;
            if (ctx.notify) ctx.notify(ctx, kResultFlagsBase);  // repaint the cell
        }
        return kResultNone;
    }
    const bool on = (set_ & bit) != 0;
    // Mark style 0 shows the letter "o"; any other style clears the text and draws a filled tick
    // in a square of side min(width, height) centred in the cell.
    if (markStyle_ == 0) {
        ctx.displayText = on ? "o" : "";
        return kResultNone;
    }
    ctx.displayText.clear();
    if (on && ctx.canvas != nullptr) {
        const QRect r = ctx.cellRect;
        const int side = std::min(r.width(), r.height());
        const QRectF sq(r.left() + (r.width() - side) / 2.0, r.top() + (r.height() - side) / 2.0, side, side);
        auto at = [&](double fx, double fy) { return QPointF(sq.left() + fx * side, sq.top() + fy * side); };
        const QPolygonF tick{at(0.15, 0.55), at(0.3, 0.4), at(0.4, 0.6), at(0.7, 0.15), at(0.85, 0.3),
                             at(0.4, 0.85)};
        // save and restore keep the brush, pen and antialiasing from reaching the rest of the
        // cell's drawing.
        ctx.canvas->save();
        ctx.canvas->setRenderHint(QPainter::Antialiasing);
        ctx.canvas->setPen(Qt::NoPen);
        const bool highlighted = ctx.flags & kCellHighlighted;
        const FontDesc* f = cell.EffectiveFont();
        // Highlighted cells use a fixed highlight colour; others use the cell font's colour, or
        // the window text colour when it has no font.
        ctx.canvas->setBrush(highlighted ? ToQColor(0x8000000Eu) : ToQColor(f ? f->colour : kClWindowText));
        ctx.canvas->drawPolygon(tick);
        ctx.canvas->restore();
    }
    return kResultNone;
}

void BitDialog::Accept() {
    if (done_) return;
    CellSpec linkCell;
    linkCell.label = kFlex0;
    CellContext link;
    link.definition = &linkCell;
    // The whole set is reported as a decimal number; with only bit cell 1 on this is "33554432".
    link.inputText = std::to_string(set_);
    Report(link);
}

// ---- text entry pop-up ----

namespace {
// Repaints a white box with a black one-pixel frame and previews the bytes the callback returns at
// paint time, so it always shows the current edit text.
class PreviewBox : public QWidget {
public:
    // patterns is not copied; the text entry passes its own patterns_ array, which lives as long
    // as the box.
    PreviewBox(QWidget* parent, const std::function<std::string()>& bytes, int length, const uint8_t* patterns)
        : QWidget(parent), bytes_(bytes), length_(length), patterns_(patterns) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(Qt::black);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        DrawDisplayPreview(p, PreviewDotArea(*this), bytes_(), EntryPreviewLayout(length_), patterns_);
    }

private:
    std::function<std::string()> bytes_;
    int length_;
    const uint8_t* patterns_;
};
}  // namespace

TextEntryPopup::TextEntryPopup(QWidget* mainWindow, const CellContext& origin, CellServer* server, TextStore& store,
                               const std::string& bytes, int length, const uint8_t* patterns, bool selectAll,
                               const ImageList* images)
    : SheetPopup(mainWindow, origin, server), length_(length) {
    // A non-null table must hold at least 80 bytes; only those 80 are copied.
    if (patterns != nullptr) std::copy(patterns, patterns + 80, patterns_);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);
    box->setSpacing(0);

    edit_ = new QLineEdit(this);
    edit_->setMaxLength(kEditLimit);
    if (origin.definition != nullptr) {
        if (const FontDesc* f = origin.definition->EffectiveFont()) edit_->setFont(ToQFont(*f));
    }
    // The edit box is one and a half text lines plus 4 pixels high, and the preview is twice that
    // plus 2.
    const int editHeight = QFontMetrics(edit_->font()).height() * 3 / 2 + 4;
    edit_->setFixedHeight(editHeight);
    edit_->setText(RadioBytesToEditText(bytes));
    if (selectAll) edit_->selectAll();
    else edit_->setCursorPosition(static_cast<int>(edit_->text().size()));
    // The filter catches Return and Escape before the line edit handles them.
    edit_->installEventFilter(this);
    box->addWidget(edit_);

    auto* previewArea = new QWidget(this);
    auto* previewBox = new QVBoxLayout(previewArea);
    previewBox->setContentsMargins(5, 5, 5, 5);
    // The preview reads the edit text on every paint, and textChanged schedules that paint.
    preview_ = new PreviewBox(previewArea, [this] { return Bytes(); }, length_, patterns_);
    preview_->setFixedHeight(editHeight * 2 + 2);
    previewBox->addWidget(preview_);
    box->addWidget(previewArea);
    connect(edit_, &QLineEdit::textChanged, preview_, qOverload<>(&QWidget::update));

    // The palette is served by this pop-up; its kFlex0 cells carry a character code in their
    // index.
    palette_ = new SheetPage(this, &owner_, 0, 0, store, "GI_Sheet_Sel_Text", images);
    palette_->SetCellServer(this);
    palette_->Build();
    palette_->Grid()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    palette_->Grid()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets Escape in the palette return focus to the edit box instead of cancelling.
    palette_->Grid()->installEventFilter(this);
    box->addWidget(palette_, 1);

    auto* row = new QWidget(this);
    auto* rowBox = new QHBoxLayout(row);
    rowBox->setContentsMargins(5, 5, 5, 5);
    rowBox->setSpacing(8);
    rowBox->addStretch(1);
    auto* ok = new QPushButton(ButtonText(store, 0, "OK"), row);
    auto* cancel = new QPushButton(ButtonText(store, 1, "Cancel"), row);
    // Return is handled by the event filter, so the OK button is not made a default button.
    ok->setAutoDefault(false);
    rowBox->addWidget(ok);
    rowBox->addWidget(cancel);
    box->addWidget(row);
    connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });

    const int bar = palette_->Grid()->verticalScrollBar()->sizeHint().width();
    const int width = palette_->ContentWidth() + bar + 4;
    const int fixedParts = editHeight + editHeight * 2 + 2 + 10 + row->sizeHint().height() + 4;
    // A third of the palette's content height plus 4, but never less than the fixed parts plus
    // three 24-pixel rows.
    const int height = std::max(palette_->ContentHeight() / 3 + 4, fixedParts + 3 * 24);
    resize(width, height);
    edit_->setFocus();
}

std::string TextEntryPopup::Bytes() const { return EditTextToRadioBytes(edit_->text()); }

// Uses the same dot area and layout as PreviewBox painting, so the geometry matches the drawn
// dots.
DisplayPreviewGeometry TextEntryPopup::PreviewDots() const {
    return PreviewGeometry(PreviewDotArea(*preview_), EntryPreviewLayout(length_));
}

void TextEntryPopup::Insert(int code) {
    // Codes the radio cannot show are dropped; others go in at the cursor through the same mapping
    // as the edit text, so 16 to 31 become private-use characters.
    if (!RadioAcceptsCharacter(code)) return;
    edit_->insert(RadioBytesToEditText(std::string(1, static_cast<char>(code))));
}

uint8_t TextEntryPopup::DispatchCell(CellContext& ctx, bool fromEditor) {
    CellSpec& cell = *ctx.definition;
    if (cell.label != kFlex0) return server_ ? server_->DispatchCell(ctx, false) : static_cast<uint8_t>(kResultNone);
    const int code = cell.index;
    if (!fromEditor) {
        // A drawn cell shows the glyph from the pattern table, one character centred, black when
        // printing, else in the canvas pen's colour; drawnByServer tells the sheet the cell is
        // already drawn.
        if (ctx.canvas != nullptr && code >= 0 && code <= kHighestCode) {
            // The character as the radio's display draws it, in the cell's text colour.
            DisplayPreviewLayout layout;
            layout.fieldLength = 1;
            layout.charsPerLine = 1;
            layout.lines = 1;
            layout.centred = true;
            layout.colour = (ctx.flags & kCellPrinting) ? QColor(Qt::black) : ctx.canvas->pen().color();
            DrawDisplayPreview(*ctx.canvas, ctx.cellRect, std::string(1, static_cast<char>(code)), layout, patterns_);
            ctx.displayText.clear();
            ctx.drawnByServer = true;
        } else {
            // Without a canvas or with a code past the range, printable codes show as themselves
            // and others as the cell's own text.
            ctx.displayText = code >= 32 && code <= 126 ? std::string(1, static_cast<char>(code)) : cell.Text();
        }
        return kResultNone;
    }
    // Space inserts and keeps focus in the palette, activation inserts and moves focus to the edit
    // box, Enter accepts, and Backspace only moves focus to the edit box; it deletes nothing.
    switch (ctx.key) {
        case kKeySpace:
            Insert(code);
            break;
        case kKeyActivate:
            Insert(code);
            edit_->setFocus();
            break;
        case kKeyEnter:
            Accept();
            break;
        case kKeyBackSpace:
            edit_->setFocus();
            break;
        default:
            // A printable key other than space pressed on the palette types that character into
            // the edit box.
            if (ctx.key > 32 && ctx.key <= 126) {
                Insert(ctx.key);
                edit_->setFocus();
            }
            break;
    }
    return kResultNone;
}

bool TextEntryPopup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (watched == edit_) {
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                Accept();
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                Cancel();
                return true;
            }
        } else if (palette_ && watched == palette_->Grid() && k->key() == Qt::Key_Escape) {
            edit_->setFocus();
            return true;
        }
    }
    // All other events follow the base class filter.
    return SheetPopup::eventFilter(watched, event);
}

void TextEntryPopup::Accept() {
    if (done_) return;
    CellSpec linkCell;
    linkCell.label = kFlex0;
    CellContext link;
    link.definition = &linkCell;
    // The edit text, converted to radio bytes, becomes the reported input.
    link.inputText = Bytes();
    Report(link);
}

// ---- information window ----

InfoWindow::InfoWindow(QWidget* owner, const std::string& caption, TextStore& store, const std::string& sheetKey,
                       const ImageList* images, CellServer* server)
    : QFrame(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      owner_(owner) {
    // The window deletes itself on close; its destructor re-enables the owner.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ToQString(caption));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    auto* panelBox = new QVBoxLayout(panel);
    panelBox->setContentsMargins(8, 8, 8, 8);
    // An information window has no creator context.
    sheet_ = new SheetPage(panel, nullptr, 0, 0, store, sheetKey, images);
    sheet_->SetCellServer(server);
    sheet_->Build();
    sheet_->Grid()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sheet_->Grid()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fixed to its content size, since both scroll bars are off.
    sheet_->setFixedSize(sheet_->ContentWidth(), sheet_->ContentHeight());
    panelBox->addWidget(sheet_);
    box->addWidget(panel);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(5, 5, 5, 5);
    row->addStretch(1);
    ok_ = new QPushButton(ButtonText(store, 0, "OK"), this);
    ok_->setDefault(true);
    row->addWidget(ok_);
    box->addLayout(row);
    connect(ok_, &QPushButton::clicked, this, &QWidget::close);
    adjustSize();
    // The owner stays disabled while the window is open; the window goes over the owner's screen
    // rectangle, kept within the work area.
    if (owner_) {
        owner_->setEnabled(false);
        setEnabled(true);
        const QRect ownerRect(owner_->mapToGlobal(QPoint(0, 0)), owner_->size());
        move(PlaceOverPosition(QRect(QPoint(0, 0), size()), ownerRect, WorkArea()));
    }
    ok_->setFocus();
}

InfoWindow::~InfoWindow() {
    if (owner_) owner_->setEnabled(true);
}

// ---- the seam ----

void SheetWindows::OpenChoiceList(CellContext& origin, const std::string& listKey, int kind, int currentValue) {
    // Without an owner definition the kind serves as the start label too; the list opens on
    // (ownerLabel, currentValue) and falls back to (kind, currentValue).
    const int ownerLabel = origin.definition ? origin.definition->label : kind;
    auto* popup =
        new ChoicePopup(mainWindow_, origin, server_, store_, listKey, ownerLabel, currentValue, kind, images_);
    // current_ records the most recently opened pop-up.
    current_ = popup;
    popup->ShowAtOwner();
}

void SheetWindows::OpenBitDialog(CellContext& origin, uint32_t set, int lo, int hi, int headerMode, int markStyle,
                                 const std::string& sheetKey) {
    auto* popup = new BitDialog(mainWindow_, origin, server_, store_, set, lo, hi, headerMode, markStyle, sheetKey,
                                images_);
    current_ = popup;
    popup->ShowAtOwner();
}

void SheetWindows::OpenTextEntry(CellContext& origin, const std::string& bytes, int length, const uint8_t* patterns,
                                 bool selectAll) {
    auto* popup = new TextEntryPopup(mainWindow_, origin, server_, store_, bytes, length, patterns, selectAll, images_);
    current_ = popup;
    popup->ShowAtOwner();
}

InfoWindow* SheetWindows::OpenInfoWindow(QWidget* owner, const std::string& caption, const std::string& sheetKey) {
    auto* w = new InfoWindow(owner, caption, store_, sheetKey, images_, server_);
    // The window deletes itself on close, so the returned pointer is good only while it is open.
    w->show();
    return w;
}
