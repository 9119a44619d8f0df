/*
 * Implements the main window: a menu bar and toolbar built from text-store definitions, a splitter
 * with the navigation tree on one side and the current SheetPage on the other, and a status bar
 * with owner-drawn panels. Start hands the window to the controller to build. Settled tree
 * selections reach the controller by running the node's cell through the dispatcher with Enter.
 * OpenSheet and CloseSheet swap the single page held in sheet_, saving its grid position in the
 * controller's history and restoring it on reopen. Window bounds and splitter width come from
 * Preferences and are written back in closeEvent.
 */
#include "shell/ui/TForm1.h"

#include "base/NotificationHub.h"
#include "base/PlaceOver.h"
#include "base/Prompt.h"
#include "base/TextStore.h"
#include "cells/CellDispatcher.h"
#include "cells/CellLabels.h"
#include "definitions/CellHeading.h"
#include "comm/ui/CloneProgressDialog.h"
#include "definitions/CellSpec.h"
#include "definitions/ui/FontConvert.h"
#include "definitions/ui/ImageList.h"
#include "definitions/ui/MenuBuilder.h"
#include "definitions/ui/OutlineViews.h"
#include "definitions/ui/SheetPage.h"
#include "definitions/ui/SheetWindows.h"
#include "shell/AppController.h"
#include "shell/Navigation.h"
#include "shell/Preferences.h"
#include "shell/ui/CharacterEditor.h"
#include "shell/ui/CompareWindow.h"
#include "shell/ui/NavigationTree.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

// One owner-drawn panel of the status bar: the message panel (its colours
// come with notification 4) or the maker-mode panel (white on dark red).
class StatusPanel : public QWidget {
public:
    // maker_ is fixed at construction and chooses between the two paint styles.
    StatusPanel(QWidget* parent, bool maker) : QWidget(parent), maker_(maker) {}
    void Set(const QColor& text, const QColor& back, const QString& message) {
        textColour_ = text;
        backColour_ = back;
        text_ = message;
        update();
    }
    const QString& Text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The maker panel ignores the colours given to Set and always paints white on dark red,
        // centred.
        if (maker_) {
            p.fillRect(rect(), QColor(0x80, 0, 0));
            p.setPen(Qt::white);
            p.drawText(rect(), Qt::AlignCenter, text_);
            return;
        }
        // Colours that were never set are invalid QColors and fall back to the palette.
        p.fillRect(rect(), backColour_.isValid() ? backColour_ : palette().color(QPalette::Button));
        p.setPen(textColour_.isValid() ? textColour_ : palette().color(QPalette::WindowText));
        p.drawText(rect().adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    bool maker_;
    QColor textColour_;
    QColor backColour_;
    QString text_;
};

// Moves the window without resizing it so that at least 16 pixels stay on the work area
// horizontally and the top edge stays on it. Example: work 0,0 1920×1040 and left 1910 gives left
// 1904; a top above the work area is moved down to it.
QRect ClampToWorkArea(const QRect& window, const QRect& work) {
    int left = window.left();
    int top = window.top();
    const int right = work.left() + work.width();
    const int bottom = work.top() + work.height();
    if (right - 16 < left) left = right - 16;
    if (bottom - 16 < top) top = bottom - 16;
    if (left + window.width() < work.left() + 16) left = work.left() + 16 - window.width();
    if (top < work.top()) top = work.top();
    return QRect(left, top, window.width(), window.height());
}

TForm1::TForm1(AppControllerBase& controller, TextStore& text, Preferences& preferences)
    : controller_(controller), text_(text), prefs_(preferences) {
    const QString title = QString::fromStdString(text_.GetText("GI_Sys_AppTitle"));
    setWindowTitle(title);
    CellSpec basic;
    // The window font comes from the basic cell definition, and only when that cell resolves to an
    // effective font.
    ParseCell(basic, text_.GetText("GI_Form_Main_BasicCell"), nullptr, nullptr, false);
    if (const FontDesc* f = basic.EffectiveFont()) setFont(ToQFont(*f));
    QRect bounds(prefs_.left, prefs_.top, prefs_.width, prefs_.height);
    // The stored bounds are clamped only when a primary screen exists; otherwise they are used as
    // they are.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) bounds = ClampToWorkArea(bounds, screen->availableGeometry());
    setMinimumSize(400, 200);
    // The stored size is raised to the 400×200 minimum before use.
    resize(std::max(bounds.width(), 400), std::max(bounds.height(), 200));
    move(bounds.topLeft());
    dialogs_ = std::make_unique<SheetWindows>(this, text_, &controller_.Dispatcher(), &TreeIcons());
    // The font percentage is read through a lambda on each call, so later preference changes take
    // effect.
    cellDialogs_ = std::make_unique<CharacterEditorDialogs>(*dialogs_, this, controller_.Dispatcher(), text_,
                                                            [this] { return prefs_.fontPercentage; });
    cloneUi_ = std::make_unique<QtCloneUi>(controller_.Clone(), this);
    // The destructor removes the listener, so notifications never reach a destroyed window.
    AppHub().AddListener(&TForm1::OnNotification, this);
}

TForm1::~TForm1() {
    AppHub().RemoveListener(&TForm1::OnNotification, this);
    // closed_ is set in an accepted closeEvent, so the controller hears WindowClosed exactly once.
    if (!closed_) controller_.WindowClosed();
    // sheet_ is a raw pointer owned by the window and has to be deleted by hand.
    if (sheet_ != nullptr) delete sheet_;
    sheet_ = nullptr;
    tree_.reset();
    toolBuilder_.reset();
    menu_.reset();
}

void TForm1::Start(const std::vector<std::string>& args) { controller_.BuildMainWindow(*this, args); }

QTreeWidget* TForm1::TreeWidget() const { return treeWidget_; }

void TForm1::BuildControls() {
    // The menu has to be built before the Install calls, which look items up in it, and
    // InstallCompareMoreItems needs the action that InstallCompareItem creates.
    CellServer* server = &controller_.Dispatcher();
    menu_ = std::make_unique<MenuBuilder>(menuBar(), text_, "GI_Menu_Main", server, &ToolbarIcons());
    menu_->Refresh();
    InstallUndoItems();
    InstallSpeedItem();
    InstallCompareItem();
    InstallCompareMoreItems();
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName("mainToolBar");
    toolBar_->setMovable(false);
    addToolBar(toolBar_);
    toolBuilder_ = std::make_unique<ToolBarBuilder>(toolBar_, text_, "GI_ToolBar_Main", server, &ToolbarIcons());
    toolBuilder_->Rebuild();

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setHandleWidth(3);
    splitter_->setChildrenCollapsible(false);
    splitter_->setOpaqueResize(true);
    treePanel_ = new QFrame(splitter_);
    treePanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    treePanel_->setLineWidth(2);
    treePanel_->setMinimumWidth(8);
    auto* treeLayout = new QVBoxLayout(treePanel_);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeWidget_ = new QTreeWidget(treePanel_);
    // Long captions scroll sideways instead of being cut short.
    treeWidget_->setTextElideMode(Qt::ElideNone);
    treeWidget_->header()->setStretchLastSection(false);
    treeWidget_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    treeLayout->addWidget(treeWidget_);
    sheetPanel_ = new QFrame(splitter_);
    sheetPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    sheetPanel_->setLineWidth(2);
    auto* sheetLayout = new QVBoxLayout(sheetPanel_);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    splitter_->addWidget(treePanel_);
    splitter_->addWidget(sheetPanel_);
    splitter_->setStretchFactor(1, 1);
    setCentralWidget(splitter_);
    const int treeWidth = std::max(prefs_.splitterV, 8);
    // Example: a stored splitter width of 5 becomes 8; in a 1000-wide window with a 200-wide tree,
    // the sheet side gets 800, but never less than 100.
    splitter_->setSizes({treeWidth, std::max(width() - treeWidth, 100)});

    tree_ = std::make_unique<NavigationTree>(treeWidget_, text_, &TreeIcons());
    // Non-numeric text parses as 0 and negative values are clamped to 0, giving an immediate
    // settle.
    changeDelay_ = static_cast<int>(std::max(0L, std::strtol(text_.GetText("GI_Sys_TreeChangeDelay").c_str(), nullptr, 10)));
    changeTimer_ = new QTimer(this);
    changeTimer_->setSingleShot(true);
    connect(changeTimer_, &QTimer::timeout, this, &TForm1::SelectionSettled);
    // Every change restarts the single-shot timer, so scrolling quickly through the tree opens
    // only the node it rests on after changeDelay_ ms.
    connect(treeWidget_, &QTreeWidget::currentItemChanged, this, [this] { changeTimer_->start(changeDelay_); });
    // Expanding or collapsing a node reruns the warning check, with no counts wanted.
    auto check = [this] { controller_.RunWarningCheck(nullptr, nullptr); };
    connect(treeWidget_, &QTreeWidget::itemExpanded, this, check);
    connect(treeWidget_, &QTreeWidget::itemCollapsed, this, check);

    messagePanel_ = new StatusPanel(statusBar(), false);
    lastPanel_ = new QWidget(statusBar());
    statusBar()->addWidget(messagePanel_, 1);
    statusBar()->addPermanentWidget(lastPanel_);
    statusBar()->setSizeGripEnabled(false);
    // The last panel is as wide as the status bar is high.
    lastPanel_->setFixedWidth(statusBar()->sizeHint().height());
    messagePanel_->setMinimumWidth(100);
    statusBar()->show();
}

void TForm1::ShowWindow() { show(); }

void TForm1::SetCaption(const std::string& text) {
    setWindowTitle(QString::fromStdString(text));
}

bool TForm1::IsShown() const { return isVisible() && !isMinimized(); }

void TForm1::RequestClose() {
    // Later: the request may come from a menu item that is still running.
    QTimer::singleShot(0, this, [this] { close(); });
}

bool TForm1::ChooseOpenFile(const std::string& folder, const std::string& extension, const std::string& filter,
                            std::string& path) {
    // When chooser_ is set it replaces the dialog; it gets false here and true for saving, and
    // fills path itself.
    if (chooser_) return chooser_(false, path);
    QFileDialog dialog(this, QString(), QString::fromStdString(folder), QString::fromStdString(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QString::fromStdString(extension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().front().toStdString();
    return true;
}

bool TForm1::ChooseSaveFile(const std::string& folder, const std::string& name, const std::string& extension,
                            const std::string& filter, std::string& path) {
    if (chooser_) return chooser_(true, path);
    QFileDialog dialog(this, QString(), QString::fromStdString(folder), QString::fromStdString(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString::fromStdString(extension));
    dialog.selectFile(QString::fromStdString(name));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().front().toStdString();
    return true;
}

void TForm1::SetBusyCursor(bool busy) {
    // Override cursors stack, so each busy call has to be paired with a non-busy call.
    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

// --- tree and sheets

void TForm1::RebuildTree() {
    if (!tree_) return;
    // Stops a pending selection so SelectionSettled does not act on a node from the tree being
    // rebuilt.
    changeTimer_->stop();
    treeWidget_->hide();
    tree_->Rebuild();
    treeWidget_->show();
}

void TForm1::ApplyModelBranches() {
    if (!tree_) return;
    tree_->ApplyModel(controller_.Model(), controller_.MakerMode(), controller_.WorkingImage());
}

void TForm1::SelectFirstNode() {
    if (tree_) tree_->SelectFirst();
}

void TForm1::AppendModelName(const std::string& text) {
    if (tree_) tree_->AppendToFirst(text);
}

void TForm1::RefreshBankIcons() {
    if (tree_) tree_->RefreshBankIcons(controller_.WorkingImage());
}

void TForm1::EnterNode(QTreeWidgetItem* node) {
    const CellSpec* cell = tree_ ? tree_->CellOf(node) : nullptr;
    if (cell == nullptr) return;
    // ExecuteLabel receives a copy, so whatever it does to the spec leaves the tree's own
    // definition unchanged.
    CellSpec copy = *cell;
    controller_.Dispatcher().ExecuteLabel(copy, kKeyEnter);
}

void TForm1::SelectionSettled() {
    if (!tree_) return;
    QTreeWidgetItem* node = treeWidget_->currentItem();
    const CellSpec* cell = tree_->CellOf(node);
    if (cell == nullptr) return;
    // Reselecting the node whose sheet is already open does not rebuild the page.
    if (sheet_ != nullptr && sheet_->Reference() == cell->parameter) return;
    EnterNode(node);
}

void TForm1::OpenSheet(const std::string& reference) {
    CloseSheet();
    const SheetReference ref = ParseSheetReference(reference);
    SheetEnvironment env;
    env.model = controller_.Model();
    env.image = &controller_.WorkingImage();
    // A stored percentage of zero or less counts as 100.
    env.fontPercent = prefs_.fontPercentage > 0 ? prefs_.fontPercentage : 100;
    auto* page = new SheetPage(sheetPanel_, nullptr, 0, 0, text_, ref.key, &TreeIcons(), SheetKindOfStyle(ref.style), env);
    page->SetReference(reference);
    page->SetOptions(ref.parameters);
    page->SetCellServer(&controller_.Dispatcher());
    // The remembered grid position is handed over before Build, so the page can use it when it
    // builds.
    if (const SheetPosition* p = controller_.History().Find(ref.key))
        page->SetRememberedPosition(p->col, p->row, p->leftCol, p->topRow);
    sheet_ = page;
    page->Build();
    sheetPanel_->layout()->addWidget(page);
    page->show();
    // focusWasOffTree_ is set by the CloseSheet call above, so focus returns to where it was: the
    // grid if focus was elsewhere, the tree otherwise.
    if (focusWasOffTree_) {
        if (page->Grid() != nullptr && page->Grid()->isEnabled()) page->Grid()->setFocus();
    } else if (treeWidget_ != nullptr) {
        treeWidget_->setFocus();
    }
}

void TForm1::CloseSheet() {
    if (sheet_ != nullptr && sheet_->Grid() != nullptr && sheet_->Grid()->isVisible()) {
        const cuiGrid* g = sheet_->Grid();
        // The position is saved only while the grid is visible; the flag below is recorded even
        // when no sheet is open.
        controller_.History().Put({sheet_->SheetKey(), g->Col(), g->Row(), g->LeftCol(), g->TopRow()});
    }
    focusWasOffTree_ = treeWidget_ == nullptr || QApplication::focusWidget() != treeWidget_;
    if (sheet_ == nullptr) return;
    SheetPage* page = sheet_;
    sheet_ = nullptr;
    page->hide();
    // A command run from inside the page (a key, its pop-up menu) may close
    // it: the page goes when that handler has returned.
    page->setParent(nullptr);
    page->deleteLater();
}

void TForm1::ReopenSheet() {
    // A current tree node wins; otherwise the newest history entry is opened by its key.
    if (tree_ != nullptr && treeWidget_->currentItem() != nullptr) {
        EnterNode(treeWidget_->currentItem());
        return;
    }
    if (const SheetPosition* p = controller_.History().Newest()) OpenSheet(p->key);
}

// --- the rest of the window

void TForm1::SetToolBarVisible(bool visible) {
    if (toolBar_) toolBar_->setVisible(visible);
}

namespace {
// The About box: the program's icon and one button; typed characters reach
// the controller's key hook.
class TAboutBox : public QDialog {
public:
    TAboutBox(QWidget* owner, AppControllerBase& controller, TextStore& text)
        : QDialog(owner), controller_(controller) {
        setWindowTitle(QString::fromStdString(text.GetText("GI_App_About_Caption")));
        setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(this);
        auto* icon = new QLabel(this);
        icon->setPixmap(TreeIcons().Icon(kTreeRig).pixmap(32, 32));
        icon->setAlignment(Qt::AlignCenter);
        auto* title = new QLabel(QString::fromStdString(text.GetText("GI_Sys_AppTitleRev")), this);
        title->setAlignment(Qt::AlignCenter);
        auto* button = new QPushButton(QString::fromStdString(text.GetText("GI_App_About_Button")), this);
        button->setDefault(true);
        button->setFixedWidth(80);
        layout->addWidget(icon);
        layout->addWidget(title);
        layout->addWidget(button, 0, Qt::AlignCenter);
        connect(button, &QPushButton::clicked, this, &QDialog::close);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const QString t = e->text();
        for (QChar c : t)
            if (c.unicode() < 0x80 && c.isPrint()) controller_.KeyHook(static_cast<char>(c.unicode()));
        QDialog::keyPressEvent(e);
    }

private:
    AppControllerBase& controller_;
};
}  // namespace

void TForm1::ShowAbout() {
    // While a box is open, further calls do nothing.
    if (about_) return;
    auto* box = new TAboutBox(this, controller_, text_);
    about_ = box;
    // A child of a disabled widget is disabled as well, so the box is re-enabled explicitly. The
    // destroyed connection undoes both when WA_DeleteOnClose deletes the box.
    setEnabled(false);
    box->setEnabled(true);
    connect(box, &QObject::destroyed, this, [this] {
        setEnabled(true);
        activateWindow();
    });
    box->adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    box->move(PlaceOverPosition(QRect(QPoint(), box->frameSize()), frameGeometry(),
                                screen ? screen->availableGeometry() : QRect(QPoint(), QSize(4096, 4096))));
    box->show();
}

void TForm1::OpenHelp(const std::string& path) {
    // The manual counts as unopenable when the file is missing or the desktop service refuses it;
    // the message is built here, not taken from the text store.
    if (!QFile::exists(QString::fromStdString(path)) ||
        !QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)))) {
        AppPrompt().Ask("Cannot open the manual '" + path + "'.", text_.GetText("GI_Sys_AppTitle"), PromptIcon::Error,
                        PromptButtons::Ok);
    }
}

void TForm1::ShowCloneInformation() {
    dialogs_->OpenInfoWindow(this, text_.GetText("GI_Sys_AppTitle"), "GI_Sheet_CloneInfo");
}

void TForm1::ShowMakerPanel(const std::string& text) {
    // The panel is created once, and later calls are ignored even with different text.
    if (makerPanel_ != nullptr) return;
    makerPanel_ = new StatusPanel(statusBar(), true);
    const QFontMetrics fm(statusBar()->font());
    // The panel is as wide as the text plus the advance of "XX", which leaves padding on both
    // sides.
    makerPanel_->setFixedWidth(fm.horizontalAdvance(QString::fromStdString(text)) + fm.horizontalAdvance("XX"));
    makerPanel_->Set(Qt::white, QColor(0x80, 0, 0), QString::fromStdString(text));
    // lastPanel_ is removed and added again so it stays rightmost after the maker panel. Removing
    // it hides it, hence the show call.
    statusBar()->removeWidget(lastPanel_);
    statusBar()->addPermanentWidget(makerPanel_);
    statusBar()->addPermanentWidget(lastPanel_);
    lastPanel_->show();
    makerPanel_->show();
}

bool TForm1::MakerPanelShown() const { return makerPanel_ != nullptr; }

void TForm1::SetStatusMessage(unsigned textColour, unsigned backColour, const std::string& text) {
    if (messagePanel_ != nullptr)
        messagePanel_->Set(ToQColor(textColour), ToQColor(backColour), QString::fromStdString(text));
}

std::string TForm1::StatusText() const { return messagePanel_ ? messagePanel_->Text().toStdString() : std::string(); }

CellDialogs* TForm1::Dialogs() { return cellDialogs_.get(); }

std::string TForm1::CellHeading(const CellContext& ctx) {
    if (sheet_ == nullptr || ctx.definition == nullptr) return {};
    const SheetLayout& layout = sheet_->Layout();
    // First looks for the very definition object, compared by address; if none matches, it falls
    // back to a search by label and index.
    for (int r = 0; r < layout.RowCount(); ++r) {
        for (int c = 0; c < layout.CellsInRow(r); ++c) {
            if (&layout.CellAt(c, r) == ctx.definition)
                return ::CellHeading(layout, c, r, ctx.definition->category == ct::CT_Null);
        }
    }
    int column = 0, row = 0;
    if (layout.FindSelectable(ctx.definition->label, ctx.definition->index, column, row))
        return ::CellHeading(layout, column, row, ctx.definition->category == ct::CT_Null);
    return {};
}

void TForm1::InstallCompareItem() {
    QAction* open = menu_->FindByLabel(cl::CL_Menu_File_Open);
    if (open == nullptr) return;
    QMenu* file = nullptr;
    for (QAction* top : menuBar()->actions()) {
        // If several top-level menus contain the Open action, the last one found is used.
        if (top->menu() != nullptr && top->menu()->actions().contains(open)) file = top->menu();
    }
    if (file == nullptr) return;
    compareAction_ = new QAction(tr("Co&mpare with file..."), this);
    exportChannelsAction_ = new QAction(tr("Expor&t channels..."), this);
    importChannelsAction_ = new QAction(tr("Import c&hannels..."), this);
    const QList<QAction*> items = file->actions();
    const int at = static_cast<int>(items.indexOf(open));
    // The new items go right after Open, in the order compare, export, import; inserting before
    // nullptr appends them at the end.
    QAction* before = at + 1 < items.size() ? items[at + 1] : nullptr;
    for (QAction* item : {compareAction_, exportChannelsAction_, importChannelsAction_}) {
        item->setProperty(kKeepOnRebuild, true);
        file->insertAction(before, item);
    }
    connect(compareAction_, &QAction::triggered, this, [this] { controller_.CompareWithFile(); });
    connect(exportChannelsAction_, &QAction::triggered, this, [this] { controller_.ExportChannels(); });
    connect(importChannelsAction_, &QAction::triggered, this, [this] { controller_.ImportChannels(); });
}

void TForm1::InstallCompareMoreItems() {
    if (compareAction_ == nullptr) return;
    QMenu* file = nullptr;
    for (QAction* top : menuBar()->actions()) {
        if (top->menu() != nullptr && top->menu()->actions().contains(compareAction_)) file = top->menu();
    }
    if (file == nullptr) return;
    compareRadioAction_ = new QAction(tr("Compare with &radio..."), this);
    compareRadioAction_->setProperty(kKeepOnRebuild, true);
    compareFilesAction_ = new QAction(tr("Compare &two files..."), this);
    compareFilesAction_->setProperty(kKeepOnRebuild, true);
    const QList<QAction*> items = file->actions();
    const int at = static_cast<int>(items.indexOf(compareAction_));
    QAction* after = at + 1 < items.size() ? items[at + 1] : nullptr;
    // Both items are inserted before the same following action, so the radio item lands directly
    // after compare-with-file and the two-files item after it.
    file->insertAction(after, compareRadioAction_);
    file->insertAction(after, compareFilesAction_);
    connect(compareRadioAction_, &QAction::triggered, this, [this] { controller_.CompareWithRadio(); });
    connect(compareFilesAction_, &QAction::triggered, this, [this] { controller_.CompareTwoFiles(); });
}

CompareWindow* TForm1::ComparisonWindow() {
    // The window is created on first use and kept; its callback jumps to the difference's sheet
    // and cell.
    if (compare_ == nullptr) {
        compare_ = new CompareWindow(this, [this](const CellDifference& d) {
            JumpToCell(d.sheetReference, d.category, d.label, d.index);
        });
    }
    return compare_;
}

void TForm1::ShowComparison(const std::string& fileName, const std::vector<CellDifference>& differences) {
    ComparisonWindow()->Show(fileName, differences);
}

void TForm1::ShowFileComparison(const std::string& oldName, const std::string& newName,
                                const std::vector<CellDifference>& differences) {
    ComparisonWindow()->Show(oldName, newName, differences);
}

void TForm1::JumpToCell(const std::string& reference, int category, int label, int index) {
    if (tree_ != nullptr) {
        if (QTreeWidgetItem* node = tree_->FindByReference(reference)) {
            treeWidget_->setCurrentItem(node);
            treeWidget_->scrollToItem(node);
        }
    }
    // setCurrentItem above also restarts the selection timer, and the sheet is reopened here only
    // when a different one is showing.
    if (sheet_ == nullptr || sheet_->Reference() != reference) OpenSheet(reference);
    if (sheet_ != nullptr) {
        sheet_->SelectByBinding(category, label, index);
        if (sheet_->Grid() != nullptr) sheet_->Grid()->setFocus();
    }
    activateWindow();
    raise();
}

void TForm1::InstallSpeedItem() {
    QAction* other = menu_->FindByLabel(cl::CL_Menu_Port_Usb);
    if (other == nullptr) return;
    QMenu* port = nullptr;
    for (QAction* top : menuBar()->actions()) {
        if (top->menu() != nullptr && top->menu()->actions().contains(other)) port = top->menu();
    }
    if (port == nullptr) return;
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    speedAction_ = new QAction(tr("&High speed"), this);
    speedAction_->setCheckable(true);
    for (QAction* a : {separator, speedAction_}) {
        a->setProperty(kKeepOnRebuild, true);
        port->addAction(a);
    }
    // Served like the outline's items: the tick comes from the dispatcher, Enter toggles.
    auto refresh = [this] {
        CellSpec item;
        item.label = cl::CL_Menu_Port_SpeedHigh;
        // Running the item with kKeyNone only queries the state; flag 0 of the returned spec gives
        // the tick.
        controller_.Dispatcher().ExecuteLabel(item, kKeyNone);
        speedAction_->setChecked(item.Flag(0));
    };
    refresh();
    // The tick is refreshed each time the Port menu opens, so a change made elsewhere shows up.
    connect(port, &QMenu::aboutToShow, this, refresh);
    connect(speedAction_, &QAction::triggered, this, [this, refresh] {
        CellSpec item;
        item.label = cl::CL_Menu_Port_SpeedHigh;
        controller_.Dispatcher().ExecuteLabel(item, kKeyEnter);
        refresh();
    });
}

void TForm1::InstallUndoItems() {
    QAction* edit = menu_->FindByLabel(cl::CL_Menu_Edit_Top);
    if (edit == nullptr) return;
    QMenu* sub = edit->menu();
    if (sub == nullptr) {
        // When the Edit item has no submenu, one is created with the item's text.
        sub = new QMenu(edit->text(), this);
        edit->setMenu(sub);
    }
    QUndoStack& stack = controller_.EditHistory().Stack();
    undoAction_ = new QAction(this);
    redoAction_ = new QAction(this);
    undoAction_->setShortcuts(QKeySequence::Undo);
    redoAction_->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    for (QAction* a : {undoAction_, redoAction_, separator}) {
        a->setProperty(kKeepOnRebuild, true);
        sub->addAction(a);
        addAction(a);  // the shortcuts work while the menu is closed
    }
    auto undoText = [this, &stack] {
        const QString what = stack.undoText();
        // Example: an undo text of "Paste" shows "&Undo Paste"; with no text, plain "&Undo".
        undoAction_->setText(what.isEmpty() ? tr("&Undo") : tr("&Undo %1").arg(what));
        undoAction_->setEnabled(stack.canUndo());
    };
    auto redoText = [this, &stack] {
        const QString what = stack.redoText();
        redoAction_->setText(what.isEmpty() ? tr("&Redo") : tr("&Redo %1").arg(what));
        redoAction_->setEnabled(stack.canRedo());
    };
    // Index and clean changes both refresh the texts and enabled states; the two calls below set
    // their initial state.
    connect(&stack, &QUndoStack::indexChanged, this, undoText);
    connect(&stack, &QUndoStack::indexChanged, this, redoText);
    connect(&stack, &QUndoStack::cleanChanged, this, undoText);
    connect(&stack, &QUndoStack::cleanChanged, this, redoText);
    undoText();
    redoText();
    // Triggers go through the controller rather than straight to the stack.
    connect(undoAction_, &QAction::triggered, this, [this] { controller_.UndoEdit(); });
    connect(redoAction_, &QAction::triggered, this, [this] { controller_.RedoEdit(); });
}

CloneUi* TForm1::CloneWindowSide() { return cloneUi_.get(); }

void TForm1::OnNotification(void* self, const Notification& n) {
    // The listener is registered as a static function with the window as its context pointer,
    // which is cast back here.
    auto* f = static_cast<TForm1*>(self);
    // Only this notification id is handled; all others are ignored.
    if (n.id == 27) f->RefreshBankIcons();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The caption is taken from the controller again each time the window is shown.
    SetCaption(controller_.Caption());
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The controller can refuse the close; the window then stays open and nothing is saved.
    if (!controller_.QueryClose()) {
        event->ignore();
        return;
    }
    // The normal geometry is stored, so a maximized or minimized window saves its restored bounds.
    const QRect r = normalGeometry();
    prefs_.left = r.left();
    prefs_.top = r.top();
    prefs_.width = r.width();
    prefs_.height = r.height();
    if (treePanel_ != nullptr) prefs_.splitterV = treePanel_->width();
    // Stops a pending selection, so no sheet opens while the window closes.
    changeTimer_->stop();
    controller_.WindowClosed();
    closed_ = true;
    event->accept();
}
