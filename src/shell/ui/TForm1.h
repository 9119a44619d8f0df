#pragma once
// The main window: menus, tool bar, navigation tree, splitter, sheet panel
// and status bar, all built from the definitions; the place where the
// controller's sheets, dialogs and messages appear.
#include "shell/AppWindow.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AppControllerBase;
class MenuBuilder;
class NavigationTree;
class Preferences;
class CompareWindow;
class QAction;
class QFrame;
class QSplitter;
class QTimer;
class QToolBar;
class QTreeWidget;
class QtCloneUi;
class SheetPage;
class SheetWindows;
class StatusPanel;
class TextStore;
class ToolBarBuilder;
class QTreeWidgetItem;
struct Notification;

// Work area clamp of a saved window rectangle: at least 16 pixels stay
// reachable horizontally and the title bar never lies above the work area.
QRect ClampToWorkArea(const QRect& window, const QRect& workArea);

class TForm1 : public QMainWindow, public AppWindow {
    Q_OBJECT
public:
    // Takes its size and place from the preferences, then lets the
    // controller build the window (args: the command line, from the program).
    TForm1(AppControllerBase& controller, TextStore& text, Preferences& preferences);
    ~TForm1() override;

    void Start(const std::vector<std::string>& args);

    // Replaces the file dialogs (tests): save tells which one; false = Cancel.
    using FileChooser = std::function<bool(bool save, std::string& path)>;
    void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

    NavigationTree* Tree() const { return tree_.get(); }
    QTreeWidget* TreeWidget() const;
    SheetPage* CurrentSheet() const { return sheet_; }
    QToolBar* ToolBar() const { return toolBar_; }
    MenuBuilder* MainMenu() const { return menu_.get(); }
    QFrame* TreePanel() const { return treePanel_; }
    SheetWindows* SheetDialogs() const { return dialogs_.get(); }
    QWidget* AboutBox() const { return about_; }
    std::string StatusText() const;
    bool MakerPanelShown() const;
    int ChangeDelay() const { return changeDelay_; }

    // AppWindow
    void BuildControls() override;
    void ShowWindow() override;
    void SetCaption(const std::string& text) override;
    bool IsShown() const override;
    bool IsEnabled() const override { return isEnabled(); }
    void RequestClose() override;
    bool ChooseOpenFile(const std::string& folder, const std::string& extension, const std::string& filter,
                        std::string& path) override;
    bool ChooseSaveFile(const std::string& folder, const std::string& name, const std::string& extension,
                        const std::string& filter, std::string& path) override;
    void SetBusyCursor(bool busy) override;
    void RebuildTree() override;
    void ApplyModelBranches() override;
    void SelectFirstNode() override;
    void AppendModelName(const std::string& text) override;
    void RefreshBankIcons() override;
    bool HasSheet() const override { return sheet_ != nullptr; }
    bool SheetCanPrint() const override { return sheet_ != nullptr; }
    void OpenSheet(const std::string& reference) override;
    void CloseSheet() override;
    void ReopenSheet() override;
    void SetToolBarVisible(bool visible) override;
    void ShowAbout() override;
    void OpenHelp(const std::string& path) override;
    void ShowCloneInformation() override;
    void ShowMakerPanel(const std::string& text) override;
    void SetStatusMessage(unsigned textColour, unsigned backColour, const std::string& text) override;
    std::string CellHeading(const CellContext& ctx) override;
    void ShowComparison(const std::string& fileName, const std::vector<CellDifference>& differences) override;
    CompareWindow* Comparison() const { return compare_; }
    QAction* CompareAction() const { return compareAction_; }
    QAction* ExportChannelsAction() const { return exportChannelsAction_; }
    QAction* ImportChannelsAction() const { return importChannelsAction_; }
    void ShowFileComparison(const std::string& oldName, const std::string& newName,
                            const std::vector<CellDifference>& differences) override;
    QAction* CompareRadioAction() const { return compareRadioAction_; }
    QAction* CompareFilesAction() const { return compareFilesAction_; }
    // Selects the sheet's tree node, opens the sheet and puts the cursor on the cell.
    void JumpToCell(const std::string& reference, int category, int label, int index);
    CellDialogs* Dialogs() override;
    QAction* UndoAction() const { return undoAction_; }
    QAction* RedoAction() const { return redoAction_; }
    QAction* HighSpeedAction() const { return speedAction_; }
    CloneUi* CloneWindowSide() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static void OnNotification(void* self, const Notification& n);
    void SelectionSettled();
    void EnterNode(QTreeWidgetItem* node);
    void StatusBarResized();
    // Undo and redo at the top of the Edit menu, with their shortcuts.
    void InstallUndoItems();
    // The high-speed switch below the ports (the menu outline has no place for it).
    void InstallSpeedItem();
    // "Compare with file...", "Export channels..." and "Import channels..."
    // below Open in the File menu.
    void InstallCompareItem();
    // "Compare with radio..." and "Compare two files..." below it.
    void InstallCompareMoreItems();
    CompareWindow* ComparisonWindow();

    AppControllerBase& controller_;
    TextStore& text_;
    Preferences& prefs_;
    FileChooser chooser_;

    std::unique_ptr<MenuBuilder> menu_;
    QToolBar* toolBar_ = nullptr;
    std::unique_ptr<ToolBarBuilder> toolBuilder_;
    QSplitter* splitter_ = nullptr;
    QFrame* treePanel_ = nullptr;
    QFrame* sheetPanel_ = nullptr;
    QTreeWidget* treeWidget_ = nullptr;
    std::unique_ptr<NavigationTree> tree_;
    SheetPage* sheet_ = nullptr;
    bool focusWasOffTree_ = true;
    QTimer* changeTimer_ = nullptr;
    int changeDelay_ = 0;
    StatusPanel* messagePanel_ = nullptr;
    StatusPanel* makerPanel_ = nullptr;
    QWidget* lastPanel_ = nullptr;
    std::unique_ptr<SheetWindows> dialogs_;
    // The sheet windows, with the dot editor of a user character on top.
    std::unique_ptr<CellDialogs> cellDialogs_;
    std::unique_ptr<QtCloneUi> cloneUi_;
    QPointer<QWidget> about_;
    bool closed_ = false;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QAction* speedAction_ = nullptr;
    QAction* compareAction_ = nullptr;
    QAction* exportChannelsAction_ = nullptr;
    QAction* importChannelsAction_ = nullptr;
    QAction* compareRadioAction_ = nullptr;
    QAction* compareFilesAction_ = nullptr;
    CompareWindow* compare_ = nullptr;
};
