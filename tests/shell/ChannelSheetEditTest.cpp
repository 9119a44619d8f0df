// The shipped channel sheet on screen over the real cell dispatcher and a
// shipped initial image: typing into an empty channel goes where the user
// means it to, and the edit lands in the image.
#include "base/TextStore.h"
#include "cells/CellDispatcher.h"
#include "cells/CellLabels.h"
#include "definitions/ChoiceIndex.h"
#include "definitions/ui/SheetPage.h"
#include "radio/ChannelRecord.h"
#include "radio/EepromImage.h"
#include "shell/DocumentHost.h"
#include "support/RecordTestSupport.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The sheet needs a widget application: ShellGuiEnv.cpp makes it for this
// whole test program.

// A document and nothing else: no dialogs, commands do nothing.
struct ShippedDocument {
    explicit ShippedDocument(ModelType m) {
        doc.model = m;
        doc.working = ShippedInitialImage(m);
        doc.initial = ShippedInitialImage(m);
    }
    ModelDocument doc;
    DocumentHost host{doc};
    EepromImage& image = doc.working;
};

// The shipped overlay as the program's text for the lifetime of the object.
struct ShippedOverlay {
    ShippedOverlay() : loaded(store.SetSourceFile(BuiltDataPath("KTR3300.OVL"))), previous(SetAppText(&store)) {}
    ~ShippedOverlay() { SetAppText(previous); }
    TextStore store;
    bool loaded;
    TextStore* previous;
};

TEST(ChannelSheetEdit, TypingIntoAnEmptyChannelsNameStartsAtItsReceiveFrequency) {
    const ModelType model = ModelType::Lmr256;
    ShippedOverlay overlay;
    ASSERT_TRUE(overlay.loaded);
    TextStore& store = overlay.store;
    ShippedDocument shipped(model);
    ChoiceIndex choices(&store);
    CellDispatcher dispatcher(shipped.host, store, choices);

    SheetEnvironment env;
    env.model = model;
    env.image = &shipped.image;
    SheetPage page(nullptr, nullptr, 0, 0, store, "GI_Sheet_Mch_Lmr", nullptr, SheetKind::ProductMemoryChannel, env);
    page.SetOptions("Bank 16,0,0");
    page.SetCellServer(&dispatcher);
    page.SetReplayDelayStart(0);
    page.Build();
    page.resize(1200, 600);
    page.show();
    QApplication::processEvents();

    const int row = 3;
    ChannelRecord before(&shipped.image);
    before.LoadRecord(ChannelKindOf(model), row);
    ASSERT_FALSE(before.used) << "the initial image's channels start empty";

    int nameCol = 0, nameRow = 0, rxCol = 0, rxRow = 0, txCol = 0, txRow = 0;
    ASSERT_TRUE(page.Layout().FindSelectable(cl::CL_Mch_Text, row, nameCol, nameRow));
    ASSERT_TRUE(page.Layout().FindSelectable(cl::CL_Mch_Freq_R, row, rxCol, rxRow));
    ASSERT_TRUE(page.Layout().FindSelectable(cl::CL_Mch_Freq_T, row, txCol, txRow));
    page.SelectCell(nameCol, nameRow);
    page.Grid()->setFocus();

    QTest::keyClicks(page.Grid(), "1");
    ASSERT_TRUE(page.EditorShown());
    EXPECT_EQ(std::make_pair(page.CurrentCol(), page.CurrentRow()), std::make_pair(rxCol, rxRow));
    EXPECT_EQ(page.Editor()->text(), "1");
    QTest::keyClicks(page.Editor(), "45.5");
    QTest::keyClick(page.Editor(), Qt::Key_Return);
    EXPECT_FALSE(page.EditorShown());

    ChannelRecord after(&shipped.image);
    after.LoadRecord(ChannelKindOf(model), row);
    EXPECT_TRUE(after.used);
    EXPECT_EQ(after.rxFrequency, 145500000);
    EXPECT_EQ(after.txFrequency, 145500000);
    ChannelRecord neighbour(&shipped.image);
    neighbour.LoadRecord(ChannelKindOf(model), row + 1);
    EXPECT_FALSE(neighbour.used);

    CellSpec tx = page.CellAt(txCol, txRow);
    CellContext show;
    show.definition = &tx;
    dispatcher.DispatchCell(show, false);
    EXPECT_EQ(show.displayText, "<-");
}

}  // namespace
