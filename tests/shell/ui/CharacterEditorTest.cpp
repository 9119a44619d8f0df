// The character editor painted with the mouse: OK stores exactly the drawn
// dots as the five column bytes of the character, through the dispatcher.
#include "shell/ui/CharacterEditor.h"

#include "base/Prompt.h"
#include "cells/CellDispatcher.h"
#include "cells/CellLabels.h"
#include "definitions/ChoiceIndex.h"
#include "shell/DocumentHost.h"
#include "support/LineStore.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Start of the user character patterns in the working image. Character n uses the bytes kPatterns
// + 5·n to kPatterns + 5·n + 4, so character 3, which the cell below edits, reads back from 0xEF
// to 0xF3.
constexpr int kPatterns = 0xE0;  // five column bytes per user character

// Text lines for the LineStore: each '#' key is followed by its text lines, and a lone '#' ends
// the list. The clear confirmation text here is the exact string the Cancel test expects to see
// asked.
std::vector<std::string> EditorOverlay() {
    return {"#GI_Sys_AppTitle", "Title",
            "#GI_AppInd_CharacterEditorCaption", "Character",
            "#GI_AppInd_Button_OkCancel", "OK", "Cancel",
            "#GI_AppMess_Confirm_CEdit_Clear", "Clear all dots?",
            "#"};
}

// Sends the event synchronously, so the editor has handled it before this returns. `button` is the
// button whose state changed, and `held` is the set of buttons down after the event, as
// QMouseEvent expects.
void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The inner dialogs that the character editor seam passes other requests to. Only choice lists are
// counted, so a test can see that a call went through; every other request is ignored.
struct FakeInnerDialogs : CellDialogs {
    int lists = 0;
    void OpenChoiceList(CellContext&, const std::string&, int, int) override { ++lists; }
    void OpenBitDialog(CellContext&, uint32_t, int, int, int, int, const std::string&) override {}
    void OpenTextEntry(CellContext&, const std::string&, int, const uint8_t*, bool) override {}
    void OpenDotEditor(CellContext&, const std::string&, int) override {}
};

class CharacterEditorTest : public testing::Test {
protected:
    // The working image gets the model bits and is copied as the initial image before the old
    // patterns are written. Cell CT_CEdit/CL_Pcg with index 3 makes every test edit character 3.
    CharacterEditorTest() {
        doc_.model = ModelType::Pmr256;
        doc_.working.Resize(map::kMapSize);
        SetModelBits(doc_.working, doc_.model);
        doc_.initial = doc_.working;
        // 80 bytes are 16 characters of 5 columns each, all 0x5A, so an untouched character reads
        // back as five 0x5A bytes.
        for (int a = kPatterns; a < kPatterns + 80; ++a) doc_.working.SetByte(a, 0x5A);  // old patterns
        cell_.category = ct::CT_CEdit;
        cell_.label = cl::CL_Pcg;
        cell_.index = 3;
        origin_.definition = &cell_;
        // Questions from the editor are answered from `prompt_`'s queue; the destructor puts back
        // the prompt that was installed before.
        previous_ = SetAppPrompt(&prompt_);
        // The main window is shown so the window-modal editor has a visible parent to block.
        main_.resize(400, 300);
        main_.show();
    }
    ~CharacterEditorTest() override { SetAppPrompt(previous_); }

    // Forty '0' characters open an empty grid; the seam test opens forty '1' characters and finds
    // dot (4, 7) shown.
    CharacterEditor* Open() {
        return OpenCharacterEditor(&main_, dispatcher_, store_.Store(), origin_, std::string(40, '0'),
                                   CharacterEditor::DotSizeFor(100));
    }
    // A press on the first dot, moves with the button held but no button changing, and a release
    // on the last dot. Each point is the centre of DotRect, so DotAt maps it back to the same dot.
    // The left button draws and the right button erases.
    void Stroke(CharacterEditor* ed, Qt::MouseButton button, std::vector<QPoint> dots) {
        QWidget* box = ed->DotBox();
        Mouse(box, QEvent::MouseButtonPress, ed->DotRect(dots[0].x(), dots[0].y()).center(), button, button);
        for (size_t i = 1; i < dots.size(); ++i)
            Mouse(box, QEvent::MouseMove, ed->DotRect(dots[i].x(), dots[i].y()).center(), Qt::NoButton, button);
        Mouse(box, QEvent::MouseButtonRelease, ed->DotRect(dots.back().x(), dots.back().y()).center(), button,
              Qt::NoButton);
    }
    // Reads back the five stored column bytes of one character from the working image, column 0
    // first.
    std::vector<int> Columns(int character) {
        std::vector<int> out;
        for (int c = 0; c < 5; ++c) out.push_back(doc_.working.GetByte(kPatterns + 5 * character + c));
        return out;
    }

    // Declaration order is construction order: host_ needs doc_, choices_ needs store_, and
    // dispatcher_ needs all three, so these members cannot be reordered.
    ModelDocument doc_;
    DocumentHost host_{doc_};
    LineStore store_{EditorOverlay()};
    ChoiceIndex choices_{&store_.Store()};
    CellDispatcher dispatcher_{host_, store_.Store(), choices_};
    CellSpec cell_;
    CellContext origin_;
    ScriptedPrompt prompt_;
    Prompt* previous_;
    QWidget main_;
};

TEST_F(CharacterEditorTest, MouseDrawnDotsAreStoredAsTheFiveColumnBytesOnOk) {
    QPointer<CharacterEditor> ed = Open();
    // Window-modal and already visible means Open returned without running a nested event loop.
    EXPECT_EQ(ed->windowModality(), Qt::WindowModal) << "the main window waits while the editor is open";
    EXPECT_TRUE(ed->isVisible()) << "shown without waiting";
    Stroke(ed, Qt::LeftButton, {{0, 0}, {0, 1}, {0, 2}});  // column 0, rows 0-2
    Stroke(ed, Qt::LeftButton, {{4, 7}});                   // column 4, row 7
    Stroke(ed, Qt::LeftButton, {{2, 4}, {2, 5}});
    Stroke(ed, Qt::RightButton, {{2, 5}});                  // erased again
    QTest::mouseClick(ed->OkButton(), Qt::LeftButton);
    // Lets the work started by OK finish before the bytes are read back.
    QApplication::processEvents();
    // Each column byte holds row r in bit r. Column 0, rows 0–2 gives 0x07. Column 2 keeps only
    // row 4 after the right-button erase of row 5, giving 0x10. Column 4, row 7 gives 0x80.
    EXPECT_EQ(Columns(3), (std::vector<int>{0x07, 0x00, 0x10, 0x00, 0x80}));
    EXPECT_EQ(Columns(2), (std::vector<int>{0x5A, 0x5A, 0x5A, 0x5A, 0x5A})) << "other characters untouched";
    // The dialog deletes itself later, so the deferred deletions are delivered before the QPointer
    // is checked.
    QTest::qWait(0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ed.isNull()) << "the dialog released itself";
}

TEST_F(CharacterEditorTest, CancelLeavesTheCharacterAndTheClearButtonAsksFirst) {
    QPointer<CharacterEditor> ed = Open();
    Stroke(ed, Qt::LeftButton, {{1, 1}});
    // The answer is queued before the click because the question is asked during ToolClicked
    // itself.
    prompt_.Queue(PromptAnswer::Cancel);
    ed->ToolClicked(CharacterEditor::kImageClear);
    ASSERT_EQ(prompt_.Asked().size(), 1u);
    EXPECT_EQ(prompt_.Asked()[0].text, "Clear all dots?");
    EXPECT_TRUE(ed->Pattern().Shown(1, 1)) << "cancelled: nothing cleared";
    QTest::mouseClick(ed->CancelButton(), Qt::LeftButton);
    // Cancel closes the dialog; delivering the deferred deletion lets `ed` become null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Columns(3), (std::vector<int>{0x5A, 0x5A, 0x5A, 0x5A, 0x5A}));
    EXPECT_TRUE(ed.isNull());
}

TEST_F(CharacterEditorTest, DotSizeFollowsTheFontPercentageAndTheGridFitsTheBox) {
    // The dot size scales with the percentage: 14·150/100 = 21. It does not shrink below 14, so 50
    // % still gives 14.
    EXPECT_EQ(CharacterEditor::DotSizeFor(100), 14);
    EXPECT_EQ(CharacterEditor::DotSizeFor(150), 21);
    EXPECT_EQ(CharacterEditor::DotSizeFor(50), 14);
    QPointer<CharacterEditor> ed = Open();
    // The expected numbers fit a 2-pixel offset and a 15-pixel pitch (14 + 1): 2 + 1·15 = 17 and 2
    // + 2·15 = 32.
    EXPECT_EQ(ed->DotRect(1, 2), QRect(17, 32, 14, 14));
    EXPECT_EQ(ed->DotAt(QPoint(17, 32)), QPoint(1, 2));
    // QRect::right() is x + width − 1, so the box reaches 5 pixels past the last dot's edge on
    // both axes.
    EXPECT_EQ(ed->DotBox()->size(), QSize(ed->DotRect(4, 7).right() + 5, ed->DotRect(4, 7).bottom() + 5));
    // The tool buttons follow the tool, one at a time.
    ed->ToolClicked(CharacterEditor::kImageShift);
    EXPECT_EQ(ed->Pattern().CurrentTool(), CharacterPattern::kShift);
    int checked = 0;
    // Exactly one toolbar action may be checked after the tool changes.
    for (QAction* a : ed->ToolBar()->actions()) checked += a->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
    ed->close();
}

// Enter on a character cell reaches the editor through the dialog seam
// with the dot size of the font percentage; other dialogs pass through.
TEST_F(CharacterEditorTest, TheDialogSeamOpensTheEditorForTheDotEditor) {
    FakeInnerDialogs inner;
    // The percentage callback returns 150, which is where the expected dot size of 21 comes from.
    CharacterEditorDialogs dialogs(inner, &main_, dispatcher_, store_.Store(), [] { return 150; });
    dialogs.OpenDotEditor(origin_, std::string(40, '1'), 14);
    // Found as a child because the seam parents the editor to `main_`.
    CharacterEditor* ed = main_.findChild<CharacterEditor*>();
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->DotSize(), 21);
    EXPECT_TRUE(ed->Pattern().Shown(4, 7));
    // A choice list is not for the seam, so it must arrive at the inner dialogs once.
    dialogs.OpenChoiceList(origin_, "L", 3, 1);
    EXPECT_EQ(inner.lists, 1);
    ed->close();
}

}  // namespace
