/*
 * Builds Qt menus from an outline of cells read from the text store, and routes their clicks and
 * state back to a cell server. items_ maps each created action to its cell, the builder whose
 * click handler serves it, and the widget used as owner for hub queries. The cells live in
 * outline_, or in mirrored_ for mirrored sub-menus, so a map entry must be erased before its
 * outline goes. Refresh asks the server for each item's flags and applies them to the actions.
 * Through the notification hub, a builder also refreshes, clears or mirrors another builder's
 * outline under one of its own items.
 */
#include "definitions/ui/MenuBuilder.h"

#include "base/NotificationHub.h"
#include "definitions/ui/ImageList.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <cstring>

namespace {

QString ToQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// Walks the reply chain and takes the first payload that is exactly pointer-sized and holds a
// non-null pointer. memcpy reads the pointer bytes without needing the payload to be aligned.
// Returns null when no reply qualifies.
const CellSpec* CellOfReply(const NotificationReply* reply) {
    for (; reply != nullptr; reply = reply->Next()) {
        if (reply->payload.size() != sizeof(const CellSpec*)) continue;
        const CellSpec* cell = nullptr;
        std::memcpy(&cell, reply->payload.data(), sizeof cell);
        if (cell != nullptr) return cell;
    }
    return nullptr;
}

MenuBuilder::MenuBuilder(QWidget* root, TextStore& store, std::string name, CellServer* server,
                         const ImageList* icons, MenuClick click)
    : root_(root), store_(store), name_(std::move(name)), server_(server), icons_(icons), click_(std::move(click)) {
    // Without a handler, clicks go to DefaultClick.
    if (!click_) click_ = [](MenuBuilder& b, const CellSpec& item) { b.DefaultClick(item); };
    // The builder registers before Rebuild, so it receives notifications from then on; the
    // destructor and Detach unregister it.
    AppHub().AddListener(&MenuBuilder::OnNotification, this);
    Rebuild();
}

MenuBuilder::~MenuBuilder() {
    AppHub().RemoveListener(&MenuBuilder::OnNotification, this);
    if (root_ != nullptr) ClearMenu(root_);
}

// After Detach, notifications stop, nothing is dispatched and clicks do nothing, while the built
// menu stays in place.
void MenuBuilder::Detach() {
    AppHub().RemoveListener(&MenuBuilder::OnNotification, this);
    server_ = nullptr;
    click_ = [](MenuBuilder&, const CellSpec&) {};
}

void MenuBuilder::ClearMenu(QWidget* menu) {
    const QList<QAction*> actions = menu->actions();
    for (QAction* a : actions) {
        // Items the window adds in code (undo and redo of the Edit menu)
        // stay when the mirrored items change.
        if (a->property(kKeepOnRebuild).toBool()) continue;
        menu->removeAction(a);
        // The map entry goes with the action, so it never points to a removed action or to a cell
        // of an outgoing outline.
        items_.erase(a);
        if (QMenu* sub = a->menu()) {
            ClearMenu(sub);
            // Only objects parented to this menu are deleted, and deleteLater defers the deletion,
            // since this can run inside a click handler that rebuilds.
            if (sub->parent() == menu) sub->deleteLater();
        } else if (a->parent() == menu) {
            a->deleteLater();
        }
    }
}

void MenuBuilder::Rebuild() {
    // Clearing first removes the items_ entries that point into the old outline before outline_
    // replaces it. The mirrored outlines are dropped as well, since their actions were just
    // cleared.
    ClearMenu(root_);
    mirrored_.clear();
    outline_ = std::make_unique<Outline>(store_, name_);
    BuildLevel(root_, outline_->Items(), this, root_);
}

void MenuBuilder::BuildLevel(QWidget* parent, const std::vector<OutlineItem>& items, MenuBuilder* clickOwner,
                             QWidget* owner) {
    for (const OutlineItem& item : items) {
        CellSpec* cell = item.cell.get();
        const QString caption = ToQString(cell->Text());
        QAction* action = nullptr;
        // Items with children become sub-menus, a caption of "-" becomes a separator, and anything
        // else becomes a clickable action.
        if (!item.children.empty()) {
            auto* sub = new QMenu(caption, parent);
            action = sub->menuAction();
            parent->addAction(action);
            BuildLevel(sub, item.children, clickOwner, owner);
        } else if (caption == "-") {
            action = new QAction(parent);
            action->setSeparator(true);
            parent->addAction(action);
        } else {
            action = new QAction(caption, parent);
            if (cell->HasParameter()) {
                action->setShortcut(QKeySequence(ToQString(cell->parameter)));
                // Shown in the menu; the grid and the editor keep their keys.
                action->setShortcutContext(Qt::WidgetShortcut);
            }
            parent->addAction(action);
            connect(action, &QAction::triggered, this, [this, action] { Activate(action); });
        }
        if (icons_ != nullptr && cell->imageIndex >= 0) action->setIcon(icons_->Icon(cell->imageIndex));
        // Every action is recorded, sub-menus and separators included, so Refresh and FindByLabel
        // can reach its cell.
        items_[action] = ItemInfo{cell, clickOwner, owner};
    }
}

void MenuBuilder::Activate(QAction* action) {
    auto it = items_.find(action);
    if (it == items_.end() || it->second.cell == nullptr) return;
    MenuBuilder* owner = it->second.clickOwner ? it->second.clickOwner : this;
    const CellSpec cell = *it->second.cell;  // the handler may rebuild the menu
    // The handler is copied too, so it stays alive if it calls Detach, which replaces click_.
    MenuClick click = owner->click_;
    click(*owner, cell);
}

void MenuBuilder::DefaultClick(const CellSpec& item) {
    CellSpec cell = item;
    CellContext ctx;
    ctx.window = root_ ? root_->window() : nullptr;  // root may be gone
    ctx.definition = &cell;
    ctx.key = kKeyEnter;
    CellSpec ownerCell;
    CellContext ownerCtx;
    // When the hub's query 12 answers with a cell, a copy of that cell becomes the linked owner
    // context.
    if (const CellSpec* current = CellOfReply(AppHub().Query(12, nullptr, 0))) {
        ownerCell = *current;
        ownerCtx.definition = &ownerCell;
        ctx.link = &ownerCtx;
    }
    if (server_ != nullptr) server_->DispatchCell(ctx, false);
    // Refreshing after the dispatch shows any flag or text changes the click caused.
    Refresh();
}

void MenuBuilder::Refresh() {
    if (root_ == nullptr) return;
    QWidget* cachedOwner = nullptr;
    CellSpec ownerCell;
    bool haveOwner = false;
    RefreshIn(root_, cachedOwner, ownerCell, haveOwner);
}

void MenuBuilder::RefreshIn(QWidget* menu, QWidget*& cachedOwner, CellSpec& ownerCell, bool& haveOwner) {
    for (QAction* a : menu->actions()) {
        auto it = items_.find(a);
        if (it == items_.end() || it->second.cell == nullptr) {
            // Actions without a cell, such as those kept across rebuilds, are unchecked.
            if (!a->isSeparator()) a->setChecked(false);
        } else {
            CellSpec* cell = it->second.cell;
            // The owner query is repeated only when the owner changes between consecutive items,
            // so a menu with a single owner queries the hub once.
            if (it->second.owner != cachedOwner) {
                cachedOwner = it->second.owner;
                const CellSpec* current = CellOfReply(AppHub().Query(12, cachedOwner, 0));
                haveOwner = current != nullptr;
                if (haveOwner) ownerCell = *current;
            }
            CellContext ownerCtx;
            ownerCtx.definition = &ownerCell;
            CellContext ctx;
            ctx.window = root_->window();
            ctx.definition = cell;
            ctx.link = haveOwner ? &ownerCtx : nullptr;
            // Flags 0 to 3 are cleared before the dispatch so the server sets them anew. Flag 0
            // checks the action, 1 hides it, 2 disables it, and 3 replaces the caption with
            // displayText, or with the cell text when displayText is empty.
            cell->options &= static_cast<uint8_t>(~(kOptFlag0 | kOptFlag1 | kOptFlag2 | kOptFlag3));
            if (server_ != nullptr) server_->DispatchCell(ctx, false);
            if (!a->isSeparator()) {
                if (cell->Flag(0)) a->setCheckable(true);
                a->setChecked(cell->Flag(0));
                a->setVisible(!cell->Flag(1));
                a->setEnabled(!cell->Flag(2));
                if (cell->Flag(3)) {
                    const std::string& text = ctx.displayText.empty() ? cell->Text() : ctx.displayText;
                    a->setText(ToQString(text));
                }
                if (icons_ != nullptr) a->setIcon(cell->imageIndex >= 0 ? icons_->Icon(cell->imageIndex) : QIcon());
            }
        }
        if (QMenu* sub = a->menu()) RefreshIn(sub, cachedOwner, ownerCell, haveOwner);
    }
}

QAction* MenuBuilder::FindByLabel(int label) const {
    // Depth-first in menu order; the first action whose cell has the label wins.
    std::function<QAction*(QWidget*)> walk = [&](QWidget* menu) -> QAction* {
        for (QAction* a : menu->actions()) {
            auto it = items_.find(a);
            if (it != items_.end() && it->second.cell && it->second.cell->label == label) return a;
            if (QMenu* sub = a->menu()) {
                if (QAction* found = walk(sub)) return found;
            }
        }
        return nullptr;
    };
    return root_ ? walk(root_) : nullptr;
}

const CellSpec* MenuBuilder::CellOf(const QAction* action) const {
    auto it = items_.find(action);
    return it == items_.end() ? nullptr : it->second.cell;
}

void MenuBuilder::OnNotification(void* self, const Notification& n) {
    auto* b = static_cast<MenuBuilder*>(self);
    switch (n.id) {
        case 9:
            b->Refresh();
            break;
        case 10: {
            // The sub-menu under the labelled item is cleared, unless this builder sent the
            // notification, and its mirrored outline is dropped.
            if (n.sender == b) break;
            QAction* a = b->FindByLabel(n.value);
            if (a == nullptr || a->menu() == nullptr) break;
            b->ClearMenu(a->menu());
            b->mirrored_.erase(n.value);
            break;
        }
        case 11: {
            // The sender is another builder. Its store's outline, named by the notification text,
            // is built under the labelled item, with clicks routed to the sender.
            auto* sheetBuilder = static_cast<MenuBuilder*>(const_cast<void*>(n.sender));
            if (sheetBuilder == nullptr || sheetBuilder == b) break;
            QAction* a = b->FindByLabel(n.value);
            if (a == nullptr) break;
            QMenu* sub = a->menu();
            if (sub == nullptr) {
                // A leaf item (the usual "Edit" of the main menu) gets a sub-menu for the mirror.
                sub = new QMenu(a->text(), b->root_);
                a->setMenu(sub);
            }
            b->ClearMenu(sub);
            auto outline = std::make_unique<Outline>(sheetBuilder->Store(), n.Text());
            b->BuildLevel(sub, outline->Items(), sheetBuilder, sheetBuilder->Root());
            // mirrored_ keeps the outline alive while items_ point into its cells. The old outline
            // is released only after ClearMenu has removed its entries.
            b->mirrored_[n.value] = std::move(outline);
            break;
        }
        default:
            break;
    }
}
