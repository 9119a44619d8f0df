/*
 * Builds the AppHooks closures that tie controller commands to the main window: the warning check
 * with its tree overlays, the port dialog, and printing the current sheet or every tree node. The
 * closures capture controller, window, preferences and text by reference, so all four must outlive
 * the returned hooks. Mirror and Apply walk the Qt tree and a WarningTreeNode copy in step, with
 * child i of one matching child i of the other.
 */
#include "shell/ui/ShellHooks.h"

#include "cells/CellDispatcher.h"
#include "shell/Preferences.h"
#include "shell/WarningCheckList.h"
#include "shell/ui/NavigationTree.h"
#include "shell/ui/PortDialog.h"
#include "shell/ui/PrintJob.h"
#include "shell/ui/TForm1.h"
#include "definitions/ui/SheetPage.h"

#include <QTreeWidget>

namespace {

// Snapshots each item's reference and expanded state recursively, so MarkWarningTree can work on
// plain data without touching Qt items.
WarningTreeNode Mirror(NavigationTree& tree, QTreeWidgetItem* item) {
    WarningTreeNode node;
    node.reference = tree.ReferenceOf(item);
    node.expanded = item->isExpanded();
    for (int i = 0; i < item->childCount(); ++i) node.children.push_back(Mirror(tree, item->child(i)));
    return node;
}

// Children are paired by index and the walk stops at the shorter list, so a tree that changed
// after Mirror is never read out of range.
void Apply(NavigationTree& tree, QTreeWidgetItem* item, const WarningTreeNode& node) {
    tree.SetOverlay(item, node.overlay);
    for (int i = 0; i < item->childCount() && i < static_cast<int>(node.children.size()); ++i)
        Apply(tree, item->child(i), node.children[static_cast<size_t>(i)]);
}

// images stays null, which SheetPrintSource permits.
SheetPrintSource SourceOf(AppControllerBase& controller, TextStore& text) {
    SheetPrintSource source;
    source.text = &text;
    source.server = &controller.Dispatcher();
    source.model = controller.Model();
    source.image = &controller.WorkingImage();
    return source;
}

}  // namespace

AppHooks MakeShellHooks(AppControllerBase& controller, TForm1& window, Preferences& preferences, TextStore& text) {
    AppHooks hooks;
    hooks.warningCheck = [&controller, &window, &text](int* errors, int* warnings) {
        NavigationTree* tree = window.Tree();
        if (tree == nullptr) return;  // counts stay 0
        const WarningCheckResult result =
            RunWarningChecks(controller.Dispatcher(), text, controller.WorkingImage(), controller.Model(), &window);
        // Both out-pointers may be null; the window's expand and collapse handlers pass nullptr
        // for both.
        if (errors) *errors = result.errorCount;
        if (warnings) *warnings = result.warningCount;
        QTreeWidget* widget = tree->Widget();
        std::vector<WarningTreeNode> top;
        for (int i = 0; i < widget->topLevelItemCount(); ++i) top.push_back(Mirror(*tree, widget->topLevelItem(i)));
        MarkWarningTree(top, result);
        // Overlays are written only when the result has lastHadReference set; otherwise the tree
        // keeps its previous marks.
        if (!result.lastHadReference) return;
        // top was built from the same top-level count just above, so its indices line up with the
        // widget's items.
        for (int i = 0; i < widget->topLevelItemCount(); ++i) Apply(*tree, widget->topLevelItem(i), top[static_cast<size_t>(i)]);
    };
    hooks.portDialog = [&controller, &window, &preferences, &text] {
        int port = preferences.comPort;
        // Starts from the stored port, and the controller is told only when the dialog reports
        // acceptance.
        if (ShowPortDialog(&window, text, port)) controller.SelectPort(port);
    };
    hooks.printCurrent = [&controller, &window, &text] {
        SheetPage* page = window.CurrentSheet();
        if (page == nullptr) return;
        PrintSheets(&window, SourceOf(controller, text), {page->Reference()});
    };
    hooks.printAll = [&controller, &window, &text] {
        // Print all also requires an open sheet, like Print current.
        if (window.CurrentSheet() == nullptr) return;
        NavigationTree* tree = window.Tree();
        if (tree == nullptr) return;
        std::vector<std::string> references;
        for (QTreeWidgetItem* node : tree->Nodes()) {
            const std::string ref = tree->ReferenceOf(node);
            // Nodes without a sheet reference are left out of the print list.
            if (!ref.empty()) references.push_back(ref);
        }
        PrintSheets(&window, SourceOf(controller, text), std::move(references));
    };
    return hooks;
}
