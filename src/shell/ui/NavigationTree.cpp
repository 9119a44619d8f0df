/*
 * Builds and keeps up to date a QTreeWidget from an outline of cell definitions. Rebuild creates
 * every node, and two maps record each node's cell and base icon. ApplyModel then removes the
 * nodes the model hides, replaces the children of the memory branch with freshly parsed cells,
 * restores the selection and updates the bank icons. Every node lookup goes through the cells_
 * map, so each removal must first erase the node's subtree from both maps. Cells parsed here are
 * owned by branchCells_; the other cells belong to outline_.
 */
#include "shell/ui/NavigationTree.h"

#include "base/TextStore.h"
#include "definitions/Outline.h"
#include "definitions/ui/FontConvert.h"
#include "definitions/ui/ImageList.h"
#include "radio/ChannelRecord.h"
#include "radio/EepromImage.h"
#include "shell/Navigation.h"

#include <QPainter>
#include <QTreeWidget>

#include <functional>

NavigationTree::NavigationTree(QTreeWidget* tree, TextStore& store, const ImageList* icons)
    : tree_(tree), store_(store), icons_(icons) {
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (icons_ != nullptr) tree_->setIconSize(QSize(icons_->Height(), icons_->Height()));
}

NavigationTree::~NavigationTree() = default;

void NavigationTree::Rebuild() {
    // Signals are blocked so that clearing and refilling the tree reports no selection changes.
    const QSignalBlocker quiet(tree_);
    tree_->clear();
    cells_.clear();
    iconOf_.clear();
    branchCells_.clear();
    // The outline owns the CellSpecs that cells_ points to, so it must outlive every node that was
    // built from it.
    outline_ = std::make_unique<Outline>(store_, "GI_Tree_Main");
    const CellSpec& basic = outline_->BasicCell();
    if (const FontDesc* f = basic.EffectiveFont()) tree_->setFont(ToQFont(*f));
    QPalette pal = tree_->palette();
    pal.setColor(QPalette::Base, ToQColor(basic.colour));
    // The selection stays visible when the tree loses the focus.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    tree_->setPalette(pal);
    AddLevel(nullptr, outline_->Items());
    if (tree_->topLevelItemCount() > 0) tree_->topLevelItem(0)->setExpanded(true);
}

void NavigationTree::AddLevel(QTreeWidgetItem* parent, const std::vector<OutlineItem>& items) {
    for (const OutlineItem& item : items) {
        const CellSpec* cell = item.cell.get();
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        node->setText(0, QString::fromStdString(cell->Text()));
        cells_[node] = cell;
        SetIcon(node, cell->imageIndex);
        // Recursion gives each outline item's children as child nodes, at any depth.
        AddLevel(node, item.children);
    }
}

void NavigationTree::SetIcon(QTreeWidgetItem* node, int index) {
    // The base icon index is recorded even when there is no image list or the index is negative,
    // because SetOverlay draws on top of it later.
    iconOf_[node] = index;
    if (icons_ != nullptr && index >= 0) node->setIcon(0, icons_->Icon(index));
}

void NavigationTree::Forget(QTreeWidgetItem* node) {
    // The whole subtree is erased from both maps before the caller deletes the node, so no map key
    // is left pointing at a deleted item.
    for (int i = 0; i < node->childCount(); ++i) Forget(node->child(i));
    cells_.erase(node);
    iconOf_.erase(node);
}

const CellSpec* NavigationTree::CellOf(const QTreeWidgetItem* node) const {
    auto it = cells_.find(node);
    return it == cells_.end() ? nullptr : it->second;
}

const CellSpec* NavigationTree::SelectedCell() const { return CellOf(tree_->currentItem()); }

std::string NavigationTree::ReferenceOf(const QTreeWidgetItem* node) const {
    const CellSpec* cell = CellOf(node);
    return cell ? cell->parameter : std::string();
}

std::vector<QTreeWidgetItem*> NavigationTree::Nodes() const {
    std::vector<QTreeWidgetItem*> out;
    // Pre-order walk: each node comes before its children, and siblings follow in display order.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* n) {
        out.push_back(n);
        for (int i = 0; i < n->childCount(); ++i) walk(n->child(i));
    };
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) walk(tree_->topLevelItem(i));
    return out;
}

QTreeWidgetItem* NavigationTree::FindByReference(const std::string& reference) const {
    for (QTreeWidgetItem* n : Nodes())
        if (const CellSpec* c = CellOf(n); c != nullptr && c->parameter == reference) return n;
    return nullptr;
}

void NavigationTree::SelectFirst() {
    if (tree_->topLevelItemCount() > 0) tree_->setCurrentItem(tree_->topLevelItem(0));
}

void NavigationTree::ApplyModel(ModelType model, bool makerMode, const EepromImage& image) {
    // The selection is recorded by reference, not by item pointer, because the pointer may be
    // deleted below.
    const std::string before = ReferenceOf(tree_->currentItem());
    {
        const QSignalBlocker quiet(tree_);
        // Remove by flags; a removed node takes its subtree with it.
        for (bool removed = true; removed;) {
            removed = false;
            for (QTreeWidgetItem* n : Nodes()) {
                const CellSpec* c = CellOf(n);
                if (c == nullptr || !TreeNodeHidden(c->options, model, makerMode)) continue;
                Forget(n);
                delete n;
                removed = true;
                break;
            }
        }
        if (QTreeWidgetItem* top = FindByReference("GI_Sheet_Mch_Top")) {
            // Old branch nodes are removed from the maps before they are deleted, and new ones are
            // parsed from MemoryBranchLines.
            for (int i = 0; i < top->childCount(); ++i) Forget(top->child(i));
            qDeleteAll(top->takeChildren());
            const CellSpec* model0 = outline_ ? &outline_->BasicCell() : nullptr;
            for (const std::string& line : MemoryBranchLines(store_, model, image)) {
                const int depth = OutlineDepth(line);
                // The markup skips the first depth+1 characters; for example, depth 1 on "xxABC"
                // gives "ABC". When depth is at or past the line's length, the markup is empty.
                const std::string_view markup = static_cast<size_t>(depth) < line.size()
                                                    ? std::string_view(line).substr(static_cast<size_t>(depth) + 1)
                                                    : std::string_view{};
                auto cell = std::make_unique<CellSpec>();
                ParseCell(*cell, markup, model0, nullptr, false);
                auto* node = new QTreeWidgetItem(top);
                node->setText(0, QString::fromStdString(cell->Text()));
                cells_[node] = cell.get();
                SetIcon(node, cell->imageIndex);
                // cells_ holds only a raw pointer, so the parsed cell is kept alive in
                // branchCells_.
                branchCells_.push_back(std::move(cell));
            }
        }
    }
    QTreeWidgetItem* current = tree_->currentItem();
    // If the selected node now has a different reference, the item below it is selected. If there
    // is none, the selection is left as it is.
    if (current != nullptr && ReferenceOf(current) != before) {
        // The rebuild moved the selection: take the node after it.
        QTreeWidgetItem* next = tree_->itemBelow(current);
        if (next != nullptr) tree_->setCurrentItem(next);
    }
    RefreshBankIcons(image);
}

void NavigationTree::AppendToFirst(const std::string& text) {
    if (tree_->topLevelItemCount() == 0) return;
    QTreeWidgetItem* first = tree_->topLevelItem(0);
    first->setText(0, first->text(0) + QString::fromStdString(text));
}

void NavigationTree::RefreshBankIcons(const EepromImage& image) {
    // Bank icons are left unchanged while image.Size() is below 0x4000.
    if (image.Size() < 0x4000) return;
    ChannelRecord banks(const_cast<EepromImage*>(&image));
    for (QTreeWidgetItem* n : Nodes()) {
        const CellSpec* c = CellOf(n);
        if (c == nullptr) continue;
        const SheetReference ref = ParseSheetReference(c->parameter);
        if (ref.style != "St_ChBank") continue;
        const int bank = BankOfParameters(ref.parameters);
        if (bank < 0 || !banks.BankValid(bank)) continue;  // the all-channels pseudo-bank has no flag
        // SetIcon is called only when the icon actually changes, which avoids resetting the same
        // picture on every refresh.
        const int icon = banks.BankBit(bank) ? kTreeBank3 : kTreeBank1;
        if (iconOf_[n] != icon) SetIcon(n, icon);
    }
}

void NavigationTree::SetOverlay(QTreeWidgetItem* node, int overlay) {
    if (icons_ == nullptr || CellOf(node) == nullptr) return;
    // An overlay below zero passes -1, zero draws kTreeWarnE and any other value draws kTreeWarnW,
    // each over the node's recorded base icon. Nodes without a cell are skipped, so iconOf_ always
    // has an entry for the node.
    node->setIcon(0, icons_->Overlaid(iconOf_[node], overlay < 0 ? -1 : overlay == 0 ? kTreeWarnE : kTreeWarnW));
}
