// Menus, the tool bar and the tree built from small outlines: items, states
// from the cell server after a notification, clicks, and the mirror of the
// focused sheet's pop-up menu in the main menu.
#include "definitions/ui/GuiTestSupport.h"
#include "definitions/ui/ImageList.h"
#include "definitions/ui/MenuBuilder.h"
#include "definitions/ui/OutlineViews.h"
#include "definitions/ui/SheetPage.h"
#include "base/NotificationHub.h"
#include "support/LineStore.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Turns a label name into the id that FindByLabel and the server's recorded calls use, so a
// "%CL_..." reference in an outline and a test's lookup meet on the same number.
int L(const char* name) { return LabelId(name); }

// Holds three outlines, each a BasicCell section and a Body section closed by "#": "M" for the
// menu bar, "B" for the tool bar and "Tr" for the tree. A leading space nests a line under the
// item above it, and "+-" becomes a separator (in the tool bar "+/" does too). The text after the
// tab is the item's cell, with an optional ":Ctrl+N" shortcut, ImageIndex or CallSheet parameter.
std::vector<std::string> OutlineLines() {
    std::vector<std::string> lines = {
        "#M_BasicCell",
        "{($Basic)}",
        "#M_Body",
        "+File",
        " +New\t{(%CL_Menu_File_New:Ctrl+N)}",
        " +-",
        " +Exit\t{(%CL_Menu_File_Exit)}",
        "+Edit\t{(%CL_Menu_Edit_Top)}",
        "+View",
        " +Tool bar\t{(%CL_Menu_View_ToolBar)}",
        " +Font\t{(%CL_Menu_View_FontSize)}",
        "#",
        "#B_BasicCell",
        "{($Basic)}",
        "#B_Body",
        "+New\t{(%CL_Menu_File_New)(ImageIndex=0)}",
        "+-",
        "+Read\t{(%CL_Menu_Clone_Read)(ImageIndex=7)}",
        "+/",
        "+Write\t{(%CL_Menu_Clone_Write)(ImageIndex=8)}",
        "#",
        "#Tr_BasicCell",
        "{($Basic)}",
        "#Tr_Body",
        "+Radio\t{(%CallSheet:GI_Sheet_A)(ImageIndex=0)}",
        " +Channels\t{(%CallSheet:[St_ChBank]GI_Sheet_Mch,Bank 16,0,1)(ImageIndex=4)}",
        " +Keys\t{(%CallSheet:GI_Sheet_Keys)(ImageIndex=2)}",
        "+Common\t{(%CallSheet:GI_Sheet_Common)(ImageIndex=1)}",
        "#",
    };
    // The channel sheet lines are appended so the same store also holds the "T" outline that the
    // sheet-page tests build.
    for (const auto& l : ChannelSheetLines()) lines.push_back(l);
    return lines;
}

class Outlines : public testing::Test {
protected:
    // The GUI application must exist before any widget is made, and the store is rebuilt for every
    // test so no test sees another's outline state.
    void SetUp() override {
        EnsureGuiApp();
        store_ = std::make_unique<LineStore>(OutlineLines(), true);
    }
    // Separators come out as "-", so one comparison checks their positions along with the item
    // texts.
    std::vector<std::string> Captions(QWidget* menu) {
        std::vector<std::string> out;
        for (QAction* a : menu->actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return out;
    }
    // Stands in for the cell server: tests preset menuFlags per label and read back the calls it
    // received.
    ImageCellServer server_;
    std::unique_ptr<LineStore> store_;
};

// Only top-level lines reach the bar itself; nested lines become actions of a submenu, and the
// ":Ctrl+N" suffix becomes the shortcut rather than part of the text. FindByLabel searches only
// this builder's "M" outline, so a label used only by the tool bar outline gives nullptr.
TEST_F(Outlines, MenuItemsCaptionsShortcutsAndSeparators) {
    QMenuBar bar;
    MenuBuilder menus(&bar, store_->Store(), "M", &server_, &ToolbarIcons());
    EXPECT_EQ(Captions(&bar), (std::vector<std::string>{"File", "Edit", "View"}));
    QMenu* file = bar.actions()[0]->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Captions(file), (std::vector<std::string>{"New", "-", "Exit"}));
    EXPECT_EQ(file->actions()[0]->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(menus.FindByLabel(L("CL_Menu_File_Exit")), file->actions()[2]);
    EXPECT_EQ(menus.FindByLabel(L("CL_Menu_Clone_Read")), nullptr);
}

TEST_F(Outlines, ItemStatesFollowTheServerOnNotification9) {
    QMenuBar bar;
    MenuBuilder menus(&bar, store_->Store(), "M", &server_, &ToolbarIcons());
    QAction* newItem = menus.FindByLabel(L("CL_Menu_File_New"));
    QAction* exit = menus.FindByLabel(L("CL_Menu_File_Exit"));
    QAction* toolbar = menus.FindByLabel(L("CL_Menu_View_ToolBar"));
    QAction* font = menus.FindByLabel(L("CL_Menu_View_FontSize"));
    server_.menuFlags[L("CL_Menu_File_New")] = kOptFlag2;      // disabled
    server_.menuFlags[L("CL_Menu_File_Exit")] = kOptFlag1;     // hidden
    server_.menuFlags[L("CL_Menu_View_ToolBar")] = kOptFlag0;  // ticked
    server_.menuFlags[L("CL_Menu_View_FontSize")] = 0;
    // SendNow delivers notification 9 at once, so the item states can be checked straight after
    // the call.
    AppHub().SendNow(9, nullptr, 0);
    EXPECT_FALSE(newItem->isEnabled());
    EXPECT_FALSE(exit->isVisible());
    EXPECT_TRUE(toolbar->isChecked());
    // With flags 0 the item keeps every default: enabled, visible and unticked.
    EXPECT_TRUE(font->isEnabled() && font->isVisible() && !font->isChecked());
    // The flags are cleared before every refresh: states come back.
    server_.menuFlags[L("CL_Menu_File_New")] = 0;
    server_.menuFlags[L("CL_Menu_File_Exit")] = 0;
    server_.menuFlags[L("CL_Menu_View_ToolBar")] = 0;
    AppHub().SendNow(9, nullptr, 0);
    EXPECT_TRUE(newItem->isEnabled());
    EXPECT_TRUE(exit->isVisible());
    EXPECT_FALSE(toolbar->isChecked());
}

TEST_F(Outlines, ClickingAnItemGivesItsCellEnter) {
    QMenuBar bar;
    // No image list is passed here; the builder still builds its items.
    MenuBuilder menus(&bar, store_->Store(), "M", &server_, nullptr);
    // Calls made while building are dropped, so calls[0] is the click's own.
    server_.ClearCalls();
    menus.FindByLabel(L("CL_Menu_File_Exit"))->trigger();
    ASSERT_FALSE(server_.calls.empty());
    EXPECT_EQ(server_.calls[0].label, L("CL_Menu_File_Exit"));
    EXPECT_EQ(server_.calls[0].key, kKeyEnter);
    EXPECT_FALSE(server_.calls[0].fromEditor);
    EXPECT_GT(server_.calls.size(), 1u);  // followed by a refresh of every item
}

// The Edit item has no children in the outline. Its submenu is filled from the popup menu of the
// sheet page that exists and is emptied when that page is destroyed, which the inner block forces.
TEST_F(Outlines, TheEditMenuMirrorsTheFocusedSheetsPopupMenu) {
    QMenuBar bar;
    MenuBuilder menus(&bar, store_->Store(), "M", &server_, nullptr);
    QAction* edit = menus.FindByLabel(L("CL_Menu_Edit_Top"));
    {
        SheetPage page(nullptr, nullptr, 0, 0, store_->Store(), "T", &TreeIcons());
        page.SetCellServer(&server_);
        page.Build();
        ASSERT_NE(edit->menu(), nullptr);
        EXPECT_EQ(Captions(edit->menu()), (std::vector<std::string>{"Edit...", "Clear"}));
        // A mirrored item acts on the sheet's current cell.
        server_.ClearCalls();
        // FindByLabel also finds mirrored items by their popup label.
        menus.FindByLabel(L("CL_PMenu_Clear"))->trigger();
        ASSERT_FALSE(server_.calls.empty());
        EXPECT_EQ(server_.calls[0].menuCommand, L("CL_PMenu_Clear"));
        // The call names the sheet's current cell, not the menu item, and fromEditor marks it as
        // coming from a sheet.
        EXPECT_EQ(server_.calls[0].label, L("CL_Mch_Freq_R"));
        EXPECT_TRUE(server_.calls[0].fromEditor);
    }
    // The sheet is gone: so are the mirrored items.
    EXPECT_TRUE(edit->menu()->actions().isEmpty());
}

// Query 12 answers with the cell behind a popup builder's root: here CL_Mch_Freq_R at index 1, the
// page's current cell. A pointer that is not such a root, such as the page itself, gets nullptr.
TEST_F(Outlines, PopupMenuItemsSeeTheSheetsCurrentCell) {
    SheetPage page(nullptr, nullptr, 0, 0, store_->Store(), "T", &TreeIcons());
    page.SetCellServer(&server_);
    page.Build();
    ASSERT_NE(page.PopupMenuBuilder(), nullptr);
    const CellSpec* reply = CellOfReply(AppHub().Query(12, page.PopupMenuBuilder()->Root(), 0));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->label, L("CL_Mch_Freq_R"));
    EXPECT_EQ(reply->index, 1);
    EXPECT_EQ(CellOfReply(AppHub().Query(12, reinterpret_cast<void*>(&page), 0)), nullptr);
}

// Each tool button carries its caption as its tool tip, "+-" and "+/" both give separators, and
// ImageIndex picks the button's icon from the image list.
TEST_F(Outlines, ToolBarButtonsSeparatorsAndStates) {
    QToolBar bar;
    ToolBarBuilder tools(&bar, store_->Store(), "B", &server_, &ToolbarIcons());
    std::vector<std::string> captions;
    for (QAction* a : bar.actions()) captions.push_back(a->isSeparator() ? "|" : a->toolTip().toStdString());
    EXPECT_EQ(captions, (std::vector<std::string>{"New", "|", "Read", "|", "Write"}));
    QAction* read = tools.FindByLabel(L("CL_Menu_Clone_Read"));
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->icon().isNull());
    server_.menuFlags[L("CL_Menu_Clone_Read")] = kOptFlag2;
    server_.menuFlags[L("CL_Menu_File_New")] = kOptFlag0;
    // Tool bar states refresh on notification 20, while the menu test uses 9.
    AppHub().SendNow(20, nullptr, 0);
    EXPECT_FALSE(read->isEnabled());
    EXPECT_TRUE(tools.FindByLabel(L("CL_Menu_File_New"))->isChecked());
    // Flags and earlier calls are cleared so the click is checked on its own.
    server_.menuFlags.clear();
    server_.ClearCalls();
    tools.FindByLabel(L("CL_Menu_Clone_Write"))->trigger();
    ASSERT_FALSE(server_.calls.empty());
    EXPECT_EQ(server_.calls[0].label, L("CL_Menu_Clone_Write"));
    EXPECT_EQ(server_.calls[0].key, kKeyEnter);
}

// Rebuild fills the tree from the "Tr" outline; top-level items come out expanded.
TEST_F(Outlines, TreeNodesIconsAndParameters) {
    QTreeWidget tree;
    TreeBuilder builder(&tree, store_->Store(), "Tr", &TreeIcons());
    builder.Rebuild();
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    QTreeWidgetItem* radio = tree.topLevelItem(0);
    EXPECT_EQ(radio->text(0), "Radio");
    EXPECT_TRUE(radio->isExpanded());
    ASSERT_EQ(radio->childCount(), 2);
    EXPECT_EQ(radio->child(1)->text(0), "Keys");
    EXPECT_FALSE(radio->icon(0).isNull());
    // Lookup goes by the whole CallSheet parameter text, so a part of it, such as the sheet name
    // alone, matches nothing.
    EXPECT_EQ(builder.FindByParameter("[St_ChBank]GI_Sheet_Mch,Bank 16,0,1"), radio->child(0));
    EXPECT_EQ(builder.FindByParameter("GI_Sheet_Mch"), nullptr);
    // SelectedCell follows the tree's current item.
    tree.setCurrentItem(tree.topLevelItem(1));
    ASSERT_NE(builder.SelectedCell(), nullptr);
    EXPECT_EQ(builder.SelectedCell()->parameter, "GI_Sheet_Common");
    // Removing children also drops their parameters from the lookup.
    builder.ClearChildren(radio);
    EXPECT_EQ(radio->childCount(), 0);
    EXPECT_EQ(builder.FindByParameter("GI_Sheet_Keys"), nullptr);
}

}  // namespace
