#pragma once
// The tool bar and the navigation tree built from outline definitions
// (NAME_BasicCell and NAME_Body), the same format the menus use.
#include "definitions/CellContext.h"
#include "definitions/Outline.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <string>

class ImageList;
class QAction;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TextStore;
struct Notification;

// Tool bar buttons in body-line order (depths ignored): "-" is a separator,
// "/" starts a new row (a separator here), anything else a button with the
// cell's image, the caption as hint and Enter on click. Button states come
// from the cell server on notifications 2 and 20.
class ToolBarBuilder : public QObject {
    Q_OBJECT
public:
    using Click = std::function<void(const CellSpec& cell)>;
    // bar and icons not owned. click: none = Enter through the server.
    ToolBarBuilder(QToolBar* bar, TextStore& store, std::string name, CellServer* server, const ImageList* icons,
                   Click click = {});
    ~ToolBarBuilder() override;

    void Rebuild();
    void Refresh();
    QAction* FindByLabel(int label) const;
    const CellSpec* CellOf(const QAction* action) const;

private:
    static void OnNotification(void* self, const Notification& n);
    void AddItems(const std::vector<OutlineItem>& items);

    QToolBar* bar_;
    TextStore& store_;
    std::string name_;
    CellServer* server_;
    const ImageList* icons_;
    Click click_;
    std::unique_ptr<Outline> outline_;
    std::map<const QAction*, CellSpec*> cells_;
};

// The navigation tree: one node per outline item, caption, icon and the
// cell as data (its parameter names the sheet the node opens).
class TreeBuilder {
public:
    TreeBuilder(QTreeWidget* tree, TextStore& store, std::string name, const ImageList* icons);

    void Rebuild();
    // First node in tree order whose cell's parameter equals the text exactly.
    QTreeWidgetItem* FindByParameter(const std::string& parameter) const;
    const CellSpec* CellOf(const QTreeWidgetItem* node) const;
    const CellSpec* SelectedCell() const;
    void ClearChildren(QTreeWidgetItem* node);
    // Overlay 0 (invalid, picture 9) or 1 (conflict, picture 8) on a node's icon; -1 removes it.
    void SetOverlay(QTreeWidgetItem* node, int overlay);

private:
    void AddLevel(QTreeWidgetItem* parent, const std::vector<OutlineItem>& items);

    QTreeWidget* tree_;
    TextStore& store_;
    std::string name_;
    const ImageList* icons_;
    std::unique_ptr<Outline> outline_;
    std::map<const QTreeWidgetItem*, CellSpec*> cells_;
};
