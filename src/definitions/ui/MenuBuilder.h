#pragma once
// Menus from outline definitions: a main menu bar or a pop-up menu built from
// NAME_BasicCell and NAME_Body, whose item states (ticked, hidden, disabled,
// caption, image) come from the cell server. Activating an item gives its
// cell the Enter key; sheets install their own handler instead.
#include "definitions/CellContext.h"
#include "definitions/Outline.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>

class ImageList;
class QAction;
class QMenu;
class QWidget;
class TextStore;
struct Notification;

class MenuBuilder;
// A QAction property: an action that is true here survives the clearing of
// the menu it sits in (a mirror that changes, a rebuild).
inline constexpr const char* kKeepOnRebuild = "keepOnRebuild";
using MenuClick = std::function<void(MenuBuilder& builder, const CellSpec& item)>;

class MenuBuilder : public QObject {
    Q_OBJECT
public:
    // root: a QMenuBar or a QMenu (not owned). server may be null (items
    // keep their definition states). click: none = the builder's own handler.
    MenuBuilder(QWidget* root, TextStore& store, std::string name, CellServer* server,
                const ImageList* icons = nullptr, MenuClick click = {});
    ~MenuBuilder() override;

    // Stops listening and serving: for a builder that is deleted later,
    // from inside one of its own item's handlers.
    void Detach();

    // Deletes every item under the root and builds the body again.
    void Rebuild();
    // Updates every item's state through the cell server.
    void Refresh();
    // Depth first: the first item whose cell has the label; nullptr when none.
    QAction* FindByLabel(int label) const;
    // The cell an item stands for; nullptr for an item without one.
    const CellSpec* CellOf(const QAction* action) const;

    QWidget* Root() const { return root_.data(); }
    TextStore& Store() const { return store_; }
    const std::string& Name() const { return name_; }
    const MenuClick& Click() const { return click_; }

    // The builder's own handler: Enter on the item's cell, with the current
    // sheet cell (when a sheet answers) as owner context, then a refresh.
    void DefaultClick(const CellSpec& item);

private:
    struct ItemInfo {
        CellSpec* cell = nullptr;
        MenuBuilder* clickOwner = nullptr;  // whose handler runs (mirrored items: the sheet's)
        QWidget* owner = nullptr;           // whose current cell the item sees
    };
    void BuildLevel(QWidget* parent, const std::vector<OutlineItem>& items, MenuBuilder* clickOwner,
                    QWidget* owner);
    void ClearMenu(QWidget* menu);
    void RefreshIn(QWidget* menu, QWidget*& cachedOwner, CellSpec& ownerCell, bool& haveOwner);
    void Activate(QAction* action);
    static void OnNotification(void* self, const Notification& n);

    QPointer<QWidget> root_;  // the menu may go first when both are deleted later
    TextStore& store_;
    std::string name_;
    CellServer* server_;
    const ImageList* icons_;
    MenuClick click_;
    std::unique_ptr<Outline> outline_;
    std::map<int, std::unique_ptr<Outline>> mirrored_;  // by label of the item that shows them
    std::map<const QAction*, ItemInfo> items_;
};

// Copies of a sheet's current cell travel in query 12 replies as a pointer in
// the payload; the helper reads one back (nullptr when the reply has none).
const CellSpec* CellOfReply(const struct NotificationReply* reply);
