/*
 * Builds Qt tool bars and navigation trees from outline definitions loaded through Outline.
 * ToolBarBuilder flattens the outline into buttons and separators, maps each action to its
 * CellSpec, and on a click or on hub notifications 2 and 20 asks the cell server for fresh states.
 * TreeBuilder mirrors the outline's nesting as QTreeWidgetItems and keeps a node-to-cell map that
 * lookups, overlays and child clearing all go through. In both builders the map's CellSpec
 * pointers point into the current Outline, so Rebuild clears the widget and the map before it
 * replaces the outline.
 */
#include "definitions/ui/OutlineViews.h"

#include "base/NotificationHub.h"
#include "definitions/ui/FontConvert.h"
#include "definitions/ui/ImageList.h"

#include <QAction>
#include <QPainter>
#include <QToolBar>
#include <QTreeWidget>

namespace {
// Converts using the byte length of the string, so no terminator is needed and embedded zero bytes
// are kept.
QString ToQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

// ---- tool bar ----

ToolBarBuilder::ToolBarBuilder(QToolBar* bar, TextStore& store, std::string name, CellServer* server,
                               const ImageList* icons, Click click)
    : bar_(bar), store_(store), name_(std::move(name)), server_(server), icons_(icons), click_(std::move(click)) {
    // Default handler: dispatches Enter on a copy of the cell, with the bar's window as context,
    // then refreshes every button, because the command may have changed other cells' states.
    if (!click_) {
        click_ = [this](const CellSpec& item) {
            CellSpec cell = item;
            CellContext ctx;
            ctx.window = bar_->window();
            ctx.definition = &cell;
            ctx.key = kKeyEnter;
            if (server_ != nullptr) server_->DispatchCell(ctx, false);
            Refresh();
        };
    }
    // Registered before the first build; the destructor removes the same function and pointer pair
    // so the hub never calls a deleted builder.
    AppHub().AddListener(&ToolBarBuilder::OnNotification, this);
    Rebuild();
}

ToolBarBuilder::~ToolBarBuilder() { AppHub().RemoveListener(&ToolBarBuilder::OnNotification, this); }

void ToolBarBuilder::Rebuild() {
    // The bar and the map are emptied before the outline is replaced, because cells_ holds
    // pointers into the old outline.
    bar_->clear();
    cells_.clear();
    bar_->setContentsMargins(4, 0, 0, 0);
    // Icons are square at the image list's height.
    if (icons_ != nullptr) bar_->setIconSize(QSize(icons_->Height(), icons_->Height()));
    outline_ = std::make_unique<Outline>(store_, name_);
    AddItems(outline_->Items());
}

void ToolBarBuilder::AddItems(const std::vector<OutlineItem>& items) {
    for (const OutlineItem& item : items) {
        CellSpec* cell = item.cell.get();
        const std::string& text = cell->Text();
        // Both "-" and "/" become a plain separator; no second row is started.
        if (text == "-" || text == "/") {
            bar_->addSeparator();
        } else {
            QAction* a = bar_->addAction(icons_ ? icons_->Icon(cell->imageIndex) : QIcon(), ToQString(text));
            a->setToolTip(ToQString(text));
            cells_[a] = cell;
            QObject::connect(a, &QAction::triggered, this, [this, a] {
                auto it = cells_.find(a);
                if (it == cells_.end()) return;
                const CellSpec cellCopy = *it->second;  // the click may rebuild the bar
                click_(cellCopy);
            });
        }
        // Children are appended right after their parent, so the bar shows the outline in preorder
        // and nesting is lost.
        AddItems(item.children);
    }
}

void ToolBarBuilder::Refresh() {
    for (auto& [action, cell] : cells_) {
        CellContext ctx;
        ctx.window = bar_->window();
        ctx.definition = cell;
        // Flags 0 to 3 are cleared first so the server's answer fully decides them; with no server
        // they stay cleared, leaving every button unchecked and enabled.
        cell->options &= static_cast<uint8_t>(~(kOptFlag0 | kOptFlag1 | kOptFlag2 | kOptFlag3));
        if (server_ != nullptr) server_->DispatchCell(ctx, false);
        // The map key is const only for lookup; the action itself is owned by the bar and may be
        // changed.
        auto* a = const_cast<QAction*>(action);
        a->setCheckable(cell->Flag(0));
        a->setChecked(cell->Flag(0));
        a->setEnabled(!cell->Flag(2));
        if (icons_ != nullptr) a->setIcon(icons_->Icon(cell->imageIndex));
    }
}

// Walks the bar's actions in display order, so the first matching button from the left wins;
// separators have no map entry and are skipped.
QAction* ToolBarBuilder::FindByLabel(int label) const {
    for (QAction* a : bar_->actions()) {
        auto it = cells_.find(a);
        if (it != cells_.end() && it->second->label == label) return a;
    }
    return nullptr;
}

const CellSpec* ToolBarBuilder::CellOf(const QAction* action) const {
    auto it = cells_.find(action);
    return it == cells_.end() ? nullptr : it->second;
}

void ToolBarBuilder::OnNotification(void* self, const Notification& n) {
    // Any other notification id is ignored.
    if (n.id == 20 || n.id == 2) static_cast<ToolBarBuilder*>(self)->Refresh();
}

// ---- tree ----

TreeBuilder::TreeBuilder(QTreeWidget* tree, TextStore& store, std::string name, const ImageList* icons)
    : tree_(tree), store_(store), name_(std::move(name)), icons_(icons) {
    tree_->setHeaderHidden(true);
    // Nodes are captions taken from the definition, so in-place renaming is turned off.
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (icons_ != nullptr) tree_->setIconSize(QSize(icons_->Height(), icons_->Height()));
}

void TreeBuilder::Rebuild() {
    tree_->clear();
    cells_.clear();
    // The old outline is released only after the tree and map were cleared above, so no node is
    // left pointing at a freed cell.
    outline_ = std::make_unique<Outline>(store_, name_);
    const CellSpec& basic = outline_->BasicCell();
    // A basic cell without a font leaves the tree's current font.
    if (const FontDesc* f = basic.EffectiveFont()) tree_->setFont(ToQFont(*f));
    QPalette pal = tree_->palette();
    pal.setColor(QPalette::Base, ToQColor(basic.colour));
    // The selection stays visible when the tree loses the focus.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    tree_->setPalette(pal);
    AddLevel(nullptr, outline_->Items());
    // Only the first top-level node is opened; deeper levels stay collapsed.
    if (tree_->topLevelItemCount() > 0) tree_->topLevelItem(0)->setExpanded(true);
}

void TreeBuilder::AddLevel(QTreeWidgetItem* parent, const std::vector<OutlineItem>& items) {
    for (const OutlineItem& item : items) {
        CellSpec* cell = item.cell.get();
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        node->setText(0, ToQString(cell->Text()));
        // A negative image index means no icon for that node.
        if (icons_ != nullptr && cell->imageIndex >= 0) node->setIcon(0, icons_->Icon(cell->imageIndex));
        cells_[node] = cell;
        AddLevel(node, item.children);
    }
}

QTreeWidgetItem* TreeBuilder::FindByParameter(const std::string& parameter) const {
    // Recursive preorder walk: a node is tested before its children, and earlier top-level nodes
    // before later ones.
    std::function<QTreeWidgetItem*(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* node) -> QTreeWidgetItem* {
        const CellSpec* cell = CellOf(node);
        if (cell != nullptr && cell->parameter == parameter) return node;
        for (int i = 0; i < node->childCount(); ++i)
            if (QTreeWidgetItem* found = walk(node->child(i))) return found;
        return nullptr;
    };
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* found = walk(tree_->topLevelItem(i))) return found;
    return nullptr;
}

const CellSpec* TreeBuilder::CellOf(const QTreeWidgetItem* node) const {
    auto it = cells_.find(node);
    return it == cells_.end() ? nullptr : it->second;
}

const CellSpec* TreeBuilder::SelectedCell() const { return CellOf(tree_->currentItem()); }

void TreeBuilder::ClearChildren(QTreeWidgetItem* node) {
    if (node == nullptr) return;
    // Map entries of every descendant are erased before the items are deleted, so no stale item
    // pointer remains as a key; the node itself keeps its entry.
    std::function<void(QTreeWidgetItem*)> forget = [&](QTreeWidgetItem* n) {
        for (int i = 0; i < n->childCount(); ++i) {
            forget(n->child(i));
            cells_.erase(n->child(i));
        }
    };
    forget(node);
    qDeleteAll(node->takeChildren());
}

void TreeBuilder::SetOverlay(QTreeWidgetItem* node, int overlay) {
    const CellSpec* cell = CellOf(node);
    if (cell == nullptr || icons_ == nullptr) return;
    // A negative overlay shows the plain image; 0 picks kTreeWarnE and any positive value
    // kTreeWarnW.
    node->setIcon(0, icons_->Overlaid(cell->imageIndex, overlay < 0 ? -1 : overlay == 0 ? kTreeWarnE : kTreeWarnW));
}
