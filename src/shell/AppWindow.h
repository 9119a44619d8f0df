#pragma once
// The main window as the controller sees it: everything on screen that a
// command touches, without naming a widget. TForm1 implements it; tests of
// the controller may implement it with a recording fake.
#include "shell/ImageCompare.h"

#include <string>
#include <vector>

class CellDialogs;
class CloneUi;
struct CellContext;

class AppWindow {
public:
    virtual ~AppWindow() = default;

    // Menus, tool bar, tree panel, splitter, sheet panel and status bar from
    // the definitions (once, after the document has its first image).
    virtual void BuildControls() = 0;
    virtual void ShowWindow() = 0;
    virtual void SetCaption(const std::string& text) = 0;
    // Shown, and not minimised away by the window system.
    virtual bool IsShown() const = 0;
    // False while printing, the About box or a clone operation disable it.
    virtual bool IsEnabled() const = 0;
    // Closes through the normal close path (the close query runs).
    virtual void RequestClose() = 0;

    // File dialogs; false on Cancel.
    virtual bool ChooseOpenFile(const std::string& folder, const std::string& extension,
                                const std::string& filter, std::string& path) = 0;
    virtual bool ChooseSaveFile(const std::string& folder, const std::string& name, const std::string& extension,
                                const std::string& filter, std::string& path) = 0;
    virtual void SetBusyCursor(bool busy) = 0;

    // Tree and sheet panel.
    virtual void RebuildTree() = 0;            // from the definitions, model-adapted by notification 25
    virtual void ApplyModelBranches() = 0;     // node removal and memory branches
    virtual void SelectFirstNode() = 0;
    virtual void AppendModelName(const std::string& text) = 0;  // to the first node's caption
    virtual void RefreshBankIcons() = 0;
    virtual bool HasSheet() const = 0;
    virtual bool SheetCanPrint() const = 0;
    virtual void OpenSheet(const std::string& reference) = 0;
    virtual void CloseSheet() = 0;
    // The selected node's sheet again (or, without a tree, the newest remembered one).
    virtual void ReopenSheet() = 0;

    virtual void SetToolBarVisible(bool visible) = 0;
    virtual void ShowAbout() = 0;
    virtual void OpenHelp(const std::string& path) = 0;
    virtual void ShowCloneInformation() = 0;
    virtual void ShowMakerPanel(const std::string& text) = 0;
    virtual void SetStatusMessage(unsigned textColour, unsigned backColour, const std::string& text) = 0;

    // The heading a user reads for the cell ("Receive frequency"); "" when
    // the window cannot tell (no sheet shows it).
    virtual std::string CellHeading(const CellContext&) { return {}; }

    // The result of a comparison with a file: the differences, listed in a
    // window that can take the user to each cell.
    virtual void ShowComparison(const std::string& fileName, const std::vector<CellDifference>& differences) {}
    // The differences between two files (old = first, new = second); a
    // double click goes to the cell in the working document's sheet.
    virtual void ShowFileComparison(const std::string& oldName, const std::string& newName,
                                    const std::vector<CellDifference>& differences) {}

    virtual CellDialogs* Dialogs() = 0;
    virtual CloneUi* CloneWindowSide() = 0;
};
