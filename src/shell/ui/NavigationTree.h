#pragma once
// The navigation tree of the main window: the outline GI_Tree_Main adapted
// to the model (nodes of the other family, of Nurv and of maker mode
// removed), the memory-channel branches, bank icons and warning overlays.
#include "definitions/CellSpec.h"
#include "radio/MemoryMap.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class EepromImage;
class ImageList;
class Outline;
class QTreeWidget;
class QTreeWidgetItem;
class TextStore;

class NavigationTree {
public:
    NavigationTree(QTreeWidget* tree, TextStore& store, const ImageList* icons);
    ~NavigationTree();

    QTreeWidget* Widget() const { return tree_; }
    // Every node from the definitions again (first node expanded).
    void Rebuild();
    // Removes what the model does not show and adds the memory branches;
    // when that moved the selection, the node after it is selected.
    void ApplyModel(ModelType model, bool makerMode, const EepromImage& image);
    void AppendToFirst(const std::string& text);
    // Bank nodes: picture 7 when the bank's SmarTrunk flag is set, else 5.
    void RefreshBankIcons(const EepromImage& image);
    // Overlay 0 (error), 1 (warning) or -1 (none) on a node's picture.
    void SetOverlay(QTreeWidgetItem* node, int overlay);

    const CellSpec* CellOf(const QTreeWidgetItem* node) const;
    const CellSpec* SelectedCell() const;
    // The sheet reference of a node ("" when it has no cell).
    std::string ReferenceOf(const QTreeWidgetItem* node) const;
    QTreeWidgetItem* FindByReference(const std::string& reference) const;
    void SelectFirst();
    // Every node in display order (depth first).
    std::vector<QTreeWidgetItem*> Nodes() const;

private:
    void AddLevel(QTreeWidgetItem* parent, const std::vector<struct OutlineItem>& items);
    void Forget(QTreeWidgetItem* node);
    void SetIcon(QTreeWidgetItem* node, int index);

    QTreeWidget* tree_;
    TextStore& store_;
    const ImageList* icons_;
    std::unique_ptr<Outline> outline_;
    std::map<const QTreeWidgetItem*, const CellSpec*> cells_;
    std::map<const QTreeWidgetItem*, int> iconOf_;
    std::vector<std::unique_ptr<CellSpec>> branchCells_;  // cells of the added branches
};
