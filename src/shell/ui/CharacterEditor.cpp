/*
 * A dialog that edits one character's dot pattern and hands the result back to the cell that
 * opened it. DotView turns mouse positions into dot coordinates through DotAt and passes them to
 * the CharacterPattern; every handler then calls Repaint, which redraws the grid and the preview
 * only when the pattern reports a change. The toolbar comes from the GI_ToolBar_CEdit outline, or
 * from four plain tools when the outline is missing, and each action carries its image index. OK
 * commits the pattern and dispatches the kept copy of the origin cell with a link cell holding the
 * shown dots. OpenCharacterEditor creates the dialog, places it and shows it without waiting.
 */
#include "shell/ui/CharacterEditor.h"

#include "base/PlaceOver.h"
#include "base/Prompt.h"
#include "base/TextStore.h"
#include "cells/CellLabels.h"
#include "definitions/Outline.h"
#include "definitions/ui/ImageList.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
QString Q(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }
constexpr int kPreviewDot = 4;
constexpr int kButtonWidth = 84;
}  // namespace

// The enlarged grid: dots of dotSize pixels with 1-pixel gaps from (2, 2).
class CharacterEditor::DotView : public QWidget {
public:
    explicit DotView(CharacterEditor& editor) : QWidget(nullptr), editor_(editor) {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const CharacterPattern& pattern = editor_.pattern_;
        // The outline runs from (0, 0) to one pixel past the last dot: with dotSize 14, the last
        // dot's right edge is at x = (Width - 1) * 15 + 15.
        const QRect last = editor_.DotRect(pattern.Width() - 1, pattern.Height() - 1);
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(0, 0), QPoint(last.right() + 1, last.bottom() + 1)));
        for (int y = 0; y < pattern.Height(); ++y)
            for (int x = 0; x < pattern.Width(); ++x)
                p.fillRect(editor_.DotRect(x, y), pattern.Shown(x, y) ? Qt::black : Qt::white);
    }
    void mousePressEvent(QMouseEvent* e) override {
        const QPoint d = editor_.DotAt(e->position().toPoint());
        // On a press, button() names the button that was pressed. Move and release use buttons(),
        // which on a release no longer includes the button just released.
        editor_.pattern_.ButtonDown(d.x(), d.y(), e->button() == Qt::LeftButton, e->button() == Qt::RightButton);
        editor_.Repaint();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const QPoint d = editor_.DotAt(e->position().toPoint());
        editor_.pattern_.Move(d.x(), d.y(), e->buttons() & Qt::LeftButton, e->buttons() & Qt::RightButton);
        editor_.Repaint();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const QPoint d = editor_.DotAt(e->position().toPoint());
        editor_.pattern_.ButtonUp(d.x(), d.y(), e->buttons() & Qt::LeftButton, e->buttons() & Qt::RightButton);
        editor_.Repaint();
    }

private:
    CharacterEditor& editor_;
};

// The character at the display's size: 4 x 4 pixels a dot, centred.
class CharacterEditor::PreviewView : public QWidget {
public:
    explicit PreviewView(CharacterEditor& editor) : editor_(editor) {
        setMinimumSize(kDotsWide * kPreviewDot + 8, kDotsHigh * kPreviewDot + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const CharacterPattern& pattern = editor_.pattern_;
        // Centred by integer division; a view narrower than the pattern gives a negative offset,
        // and the pattern is then clipped on both sides.
        const int left = (width() - pattern.Width() * kPreviewDot) / 2;
        const int top = (height() - pattern.Height() * kPreviewDot) / 2;
        p.setPen(Qt::black);
        // The frame spans left - 2 to left + Width * 4 + 1, leaving a one-pixel gap around the
        // dots on each side.
        p.drawRect(left - 2, top - 2, pattern.Width() * kPreviewDot + 3, pattern.Height() * kPreviewDot + 3);
        for (int y = 0; y < pattern.Height(); ++y)
            for (int x = 0; x < pattern.Width(); ++x)
                p.fillRect(left + x * kPreviewDot, top + y * kPreviewDot, kPreviewDot, kPreviewDot,
                           pattern.Shown(x, y) ? Qt::black : Qt::white);
    }

private:
    CharacterEditor& editor_;
};

// 14 pixels a dot at 100 %, scaled and never smaller: 150 gives 21, while 80 gives 11, which is
// raised to 14.
int CharacterEditor::DotSizeFor(int fontPercentage) { return std::max(14, fontPercentage * 14 / 100); }

CharacterEditor::CharacterEditor(QWidget* mainWindow, CellServer& server, TextStore& text, const CellContext& origin,
                                 const std::string& dots, int dotSize, const ImageList* toolIcons)
    : QDialog(mainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      mainWindow_(mainWindow),
      server_(server),
      text_(text),
      origin_(origin),
      pattern_(kDotsWide, kDotsHigh, dots),
      dotSize_(std::max(1, dotSize)) {
    // The cell the editor answers is kept here: the sheet that opened it may
    // be rebuilt while the editor is open.
    if (origin.definition != nullptr) originCell_ = *origin.definition;
    // From here on origin_ refers only to the kept copy. Link and canvas are cleared, and OnOk
    // sets a link of its own.
    origin_.definition = &originCell_;
    origin_.link = nullptr;
    origin_.canvas = nullptr;

    // The dialog deletes itself on close, so the pointer OpenCharacterEditor returns must not be
    // used after that; the destructor hands focus back to the main window.
    setAttribute(Qt::WA_DeleteOnClose);
    // The main window takes no input while the editor is open. Window
    // modality instead of disabling it: a disabled owner would disable its
    // own dialog with it. show() still returns at once.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(Q(text_.GetText("GI_AppInd_CharacterEditorCaption")));

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(5, 5, 5, 5);
    toolBar_ = new QToolBar(right);
    BuildToolBar(toolIcons);
    rightLayout->addWidget(toolBar_);
    previewBox_ = new PreviewView(*this);
    rightLayout->addWidget(previewBox_, 1);
    ok_ = new QPushButton(Q(text_.GetLine("GI_AppInd_Button_OkCancel", 0)), right);
    cancel_ = new QPushButton(Q(text_.GetLine("GI_AppInd_Button_OkCancel", 1)), right);
    ok_->setFixedWidth(kButtonWidth);
    cancel_->setFixedWidth(kButtonWidth);
    ok_->setDefault(true);
    rightLayout->addWidget(ok_, 0, Qt::AlignHCenter);
    rightLayout->addSpacing(4);
    rightLayout->addWidget(cancel_, 0, Qt::AlignHCenter);

    auto* editPanel = new QWidget(this);
    auto* editLayout = new QVBoxLayout(editPanel);
    editLayout->setContentsMargins(5, 5, 5, 5);
    dotBox_ = new DotView(*this);
    // With dotSize 14, the last dot of column W - 1 ends at (W - 1) * 15 + 15, and the box adds
    // the outline pixel plus 4 pixels beyond it.
    const QRect last = DotRect(kDotsWide - 1, kDotsHigh - 1);
    // The whole grid plus its outline, 4 pixels beyond the last dot.
    dotBox_->setFixedSize(last.right() + 1 + 4, last.bottom() + 1 + 4);
    editLayout->addWidget(dotBox_);
    editLayout->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editPanel, 1);
    layout->addWidget(right);
    // SetFixedSize keeps the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok_, &QPushButton::clicked, this, &CharacterEditor::OnOk);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Checks the action that matches the pattern's starting tool.
    SyncToolButtons();
}

CharacterEditor::~CharacterEditor() {
    if (mainWindow_ != nullptr) mainWindow_->activateWindow();
}

QRect CharacterEditor::DotRect(int x, int y) const {
    return QRect(x * (dotSize_ + 1) + 2, y * (dotSize_ + 1) + 2, dotSize_, dotSize_);
}

// Example with dotSize 14: x from 0 to 16 maps to 0 and 17 maps to 1. The result is not clamped,
// so a position past the grid gives an index past the last dot, which is passed to the pattern as
// it is.
QPoint CharacterEditor::DotAt(const QPoint& pos) const {
    // Truncated toward zero (C++ division): the frame pixels count as the first dot.
    return QPoint((pos.x() - 2) / (dotSize_ + 1), (pos.y() - 2) / (dotSize_ + 1));
}

void CharacterEditor::BuildToolBar(const ImageList* icons) {
    struct Item {
        int image;
        QString caption;
    };
    std::vector<Item> items;
    if (text_.HasKey("GI_ToolBar_CEdit_BasicCell") && text_.HasKey("GI_ToolBar_CEdit_Body")) {
        const Outline outline(text_, "GI_ToolBar_CEdit");
        for (const OutlineItem& item : outline.Items()) {
            // Items without a cell are dropped; a caption of "-" becomes a separator below rather
            // than an action.
            if (!item.cell) continue;
            items.push_back({item.cell->imageIndex, Q(item.cell->Text())});
        }
    }
    if (items.empty()) {
        // Without a definition the four buttons still work, captioned plainly.
        items = {{kImagePen, QStringLiteral("Pen")},
                 {kImageRectangle, QStringLiteral("Rectangle")},
                 {kImageShift, QStringLiteral("Shift")},
                 {kImageClear, QStringLiteral("Clear")}};
    }
    tools_ = new QActionGroup(this);
    tools_->setExclusive(true);
    for (const Item& item : items) {
        if (item.caption == QStringLiteral("-")) {
            toolBar_->addSeparator();
            continue;
        }
        QAction* action = toolBar_->addAction(item.caption);
        // An icon is set only for an index inside the image list. The data holds the image index,
        // which SyncToolButtons compares with the current tool.
        if (icons != nullptr && item.image >= 0 && item.image < icons->Count()) action->setIcon(icons->Icon(item.image));
        action->setData(item.image);
        action->setCheckable(true);
        tools_->addAction(action);
        connect(action, &QAction::triggered, this, [this, image = item.image] { ToolClicked(image); });
    }
}

void CharacterEditor::SyncToolButtons() {
    // Any tool other than pen or rectangle is shown as the shift button.
    const int wanted = pattern_.CurrentTool() == CharacterPattern::kPen         ? kImagePen
                       : pattern_.CurrentTool() == CharacterPattern::kRectangle ? kImageRectangle
                                                                                : kImageShift;
    for (QAction* a : tools_->actions()) a->setChecked(a->data().toInt() == wanted);
}

void CharacterEditor::ToolClicked(int imageIndex) {
    switch (imageIndex) {
        case kImagePen: pattern_.SetTool(CharacterPattern::kPen); break;
        case kImageRectangle: pattern_.SetTool(CharacterPattern::kRectangle); break;
        case kImageShift: pattern_.SetTool(CharacterPattern::kShift); break;
        // Clear is not a tool: it asks first and clears only on OK. The SyncToolButtons that
        // follows moves the check back to the current tool, so Clear never stays checked.
        case kImageClear:
            if (AppPrompt().Ask(text_.GetMessage("GI_AppMess_Confirm_CEdit_Clear"), text_.GetText("GI_Sys_AppTitle"),
                                PromptIcon::Warning, PromptButtons::OkCancel) == PromptAnswer::Ok) {
                pattern_.Clear();
                Repaint();
            }
            break;
        default: break;
    }
    SyncToolButtons();
}

void CharacterEditor::Repaint() {
    // Both views are redrawn only when TakeChanged returns something; an event that changed
    // nothing costs no repaint.
    if (pattern_.TakeChanged().empty()) return;
    dotBox_->update();
    previewBox_->update();
}

void CharacterEditor::OnOk() {
    // Committed before ShownDots is read, so the dispatched text is the committed pattern.
    pattern_.Commit();
    CellSpec linkCell;
    linkCell.label = cl::Flex0;
    CellContext link;
    link.definition = &linkCell;
    link.key = kKeyNone;
    link.inputText = pattern_.ShownDots();
    // Dispatched with no key and no menu command, in choice-commit mode, with the dots both as the
    // cell's input and as the link cell's input.
    CellContext ctx = origin_;
    ctx.link = &link;
    ctx.key = kKeyNone;
    ctx.menuCommand = 0;
    ctx.commitMode = kCommitChoice;
    ctx.inputText = link.inputText;
    server_.DispatchCell(ctx, true);
    accept();
}

CharacterEditor* OpenCharacterEditor(QWidget* mainWindow, CellServer& server, TextStore& text,
                                     const CellContext& origin, const std::string& dots, int dotSize,
                                     const ImageList* toolIcons) {
    auto* editor = new CharacterEditor(mainWindow, server, text, origin, dots, dotSize, toolIcons);
    editor->adjustSize();
    // Falls back to the primary screen, and to a 1024 x 768 area when there is no screen at all.
    const QScreen* screen = mainWindow && mainWindow->screen() ? mainWindow->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Next to the calling cell (below it), else over the main window; inside the work area.
    QRect anchor = mainWindow ? mainWindow->frameGeometry() : work;
    // Placed below the calling cell only when its grid, rectangle and window are all known;
    // otherwise anchored on the main window's frame, or on the work area when there is no main
    // window.
    if (origin.grid != nullptr && origin.cellRect.isValid() && origin.window != nullptr) {
        const QPoint below = origin.window->mapToGlobal(origin.cellRect.bottomLeft());
        anchor = QRect(below, editor->frameGeometry().size());
    }
    editor->move(PlaceOverPosition(QRect(QPoint(0, 0), editor->frameGeometry().size()), anchor, work));
    // show() returns at once; the dialog's modality, not this call, keeps the main window from
    // taking input.
    editor->show();
    return editor;
}
