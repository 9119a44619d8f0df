// The live sheet: navigation, keys, the in-place editor, multi-selection,
// pop-up menu commands, replays, repaints and the marks, on a small sheet
// over a fake cell server that keeps its values in an image.
#include "definitions/ui/GuiTestSupport.h"
#include "definitions/ui/ImageList.h"
#include "definitions/ui/MenuBuilder.h"
#include "definitions/ui/SheetPage.h"
#include "base/NotificationHub.h"
#include "support/LineStore.h"
#include "support/QtTestApp.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Short form of LabelId for the many label lookups below.
int L(const char* name) { return LabelId(name); }

// Each test builds a SheetPage from text lines over the fake server and drives it with real Qt
// events.
class Sheet : public testing::Test {
protected:
    // A GUI application has to exist before any widget is made.
    void SetUp() override { EnsureGuiApp(); }

    void Make(const std::vector<std::string>& lines, const std::string& key = "T", bool popup = false,
              int startLabel = 0, int startIndex = 0) {
        // The old page is destroyed before the line store it was built from is replaced.
        page_.reset();
        std::vector<std::string> all = lines;
        // Adds a default Edit pop-up menu with a single item, unless the lines bring their own
        // menu body.
        if (std::find(all.begin(), all.end(), "#GI_PMenu_Edit_Body") == all.end()) {
            for (const char* l : {"#GI_PMenu_Edit_BasicCell", "{($Basic)(%CT_PopupMenu.)}", "#GI_PMenu_Edit_Body",
                                  "+Edit...\t{(%CT_PopupMenu.CL_PMenu_Edit:Enter)}", "#"})
                all.push_back(l);
        }
        store_ = std::make_unique<LineStore>(all, true);
        page_ = std::make_unique<SheetPage>(nullptr, nullptr, startLabel, startIndex, store_->Store(), key,
                                            &TreeIcons());
        page_->SetCellServer(&server_);
        page_->SetPopupMode(popup);
        // With no replay delay, replayed keys happen while the test is still processing events.
        page_->SetReplayDelayStart(0);
        page_->Build();
        page_->resize(420, 300);
        page_->show();
        // Key clicks go to the grid widget, so it takes focus; processing events lets showing and
        // focusing take effect.
        page_->Grid()->setFocus();
        QApplication::processEvents();
    }
    // Defaults to one fixed header row, one fixed number column and whole-line multi-selection.
    void MakeChannels(const std::string& style = "(FixedRows=1)(FixedCols=1)(MultiSelect=Line)") {
        Make(ChannelSheetLines(style));
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(page_->Grid(), static_cast<Qt::Key>(key), mods);
    }
    // Current position as (column, row), compared with the expected pairs below.
    std::pair<int, int> At() const { return {page_->CurrentCol(), page_->CurrentRow()}; }

    // Declared before page_, so it is destroyed after the page that is given its address.
    ImageCellServer server_;
    std::unique_ptr<LineStore> store_;
    std::unique_ptr<SheetPage> page_;
};

TEST_F(Sheet, OpensOnTheFirstSelectableCellAndTheStartTarget) {
    MakeChannels();
    // Column 0 and row 0 are fixed, so the first selectable cell is (1, 1).
    EXPECT_EQ(At(), std::make_pair(1, 1));
    // Opens on the cell bound to the text of channel 5, found at column 2, row 5.
    Make(ChannelSheetLines(), "T", false, L("CL_Mch_Text"), 5);
    EXPECT_EQ(At(), std::make_pair(2, 5));
    EXPECT_TRUE(page_->Grid()->isEnabled());
}

TEST_F(Sheet, SheetWithoutSelectableCellsOpensDisabled) {
    // The only cells lack the S flag, so nothing can be selected and the grid is disabled.
    std::vector<std::string> lines = {"#T_Style", "", "#T_BasicCell", "{($Basic)}", "#T_Cells", "{WH}a|{WH}b", "#"};
    for (const auto& m : CommonCellModelLines()) lines.push_back(m);
    Make(lines);
    EXPECT_FALSE(page_->Grid()->isEnabled());
}

TEST_F(Sheet, ArrowsMoveBetweenSelectableCellsOnly) {
    MakeChannels();
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        std::pair<int, int> expected;
    } const steps[] = {
        {Qt::Key_Right, Qt::NoModifier, {2, 1}},
        {Qt::Key_Right, Qt::NoModifier, {2, 1}},   // last column: stays
        {Qt::Key_Down, Qt::NoModifier, {2, 2}},
        {Qt::Key_Left, Qt::NoModifier, {1, 2}},
        {Qt::Key_Left, Qt::NoModifier, {1, 2}},    // the number column is not selectable
        {Qt::Key_PageDown, Qt::NoModifier, {2, 9}},  // column 1 ends at row 8: the nearest cell of row 9
        {Qt::Key_Down, Qt::NoModifier, {2, 9}},    // nothing further down
        {Qt::Key_Up, Qt::ControlModifier, {2, 9}}, // Ctrl alone does not move
        {Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, {2, 8}},
        {Qt::Key_Left, Qt::NoModifier, {1, 8}},
        {Qt::Key_Down, Qt::NoModifier, {2, 9}},    // the row below has its only cell in column 2
        {Qt::Key_PageUp, Qt::NoModifier, {2, 1}},
        {Qt::Key_Home, Qt::NoModifier, {2, 1}},
    };
    // Each key is sent in turn and the position checked after it, so every step starts where the
    // last one ended.
    for (const Step& s : steps) {
        Key(s.key, s.mods);
        EXPECT_EQ(At(), s.expected) << "key " << std::hex << s.key;
    }
}

TEST_F(Sheet, ArrowThatCannotMoveAndFunctionKeysReachTheCell) {
    MakeChannels();
    server_.ClearCalls();
    Key(Qt::Key_Left);   // leftmost selectable cell
    Key(Qt::Key_F5);
    std::vector<int> keys;
    for (const auto& c : server_.calls)
        if (c.fromEditor) keys.push_back(c.key);
    // Both keys reach the cell as their key codes shifted left by eight bits: 37 << 8 is 9472.
    EXPECT_EQ(keys, (std::vector<int>{37 << 8, 116 << 8}));
    EXPECT_EQ(keys[0], 9472);
}

TEST_F(Sheet, PopupSheetOfOneRowWrapsAround) {
    std::vector<std::string> lines = {"#T_Style", "", "#T_BasicCell", "{($Basic)}", "#T_Cells",
                                      "{SWH(%CL_Mch_No[1])}a|{SWH(%CL_Mch_No[2])}b|{SWH(%CL_Mch_No[3])}c", "#"};
    for (const auto& m : CommonCellModelLines()) lines.push_back(m);
    Make(lines, "T", true);
    page_->Grid()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page_->Grid()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // From (0, 0) two Rights reach the last cell; the third wraps to the first and Left wraps
    // back.
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    EXPECT_EQ(At(), std::make_pair(2, 0));
    Key(Qt::Key_Right);
    EXPECT_EQ(At(), std::make_pair(0, 0));
    Key(Qt::Key_Left);
    EXPECT_EQ(At(), std::make_pair(2, 0));

    // Opening places the selection on the nearest cell without wrapping around.
    lines[5] = "{WH}-|{SWH(%CL_Mch_No[1])}a|{SWH(%CL_Mch_No[2])}b";
    Make(lines, "T", true);
    // The first cell is not selectable, so opening lands on its neighbour at column 1.
    EXPECT_EQ(At(), std::make_pair(1, 0));
}

TEST_F(Sheet, TypingAFrequencyStoresItInTheImageAndRepaintsTheRow) {
    MakeChannels();
    Key(Qt::Key_Down);  // row 2: channel 2
    const int freq = L("CL_Mch_Freq_R");
    const int name = L("CL_Mch_Text");
    // A printable key typed on the grid opens the editor holding that character with the cursor
    // after it.
    QTest::keyClicks(page_->Grid(), "1");
    ASSERT_TRUE(page_->EditorShown());
    EXPECT_EQ(page_->Editor()->text(), "1");
    EXPECT_EQ(page_->Editor()->cursorPosition(), 1);
    QTest::keyClicks(page_->Editor(), "46.52");
    QApplication::processEvents();
    // Cleared just before Return so that calls[0] is the commit itself.
    server_.ClearCalls();
    QTest::keyClick(page_->Editor(), Qt::Key_Return);
    EXPECT_FALSE(page_->EditorShown());
    EXPECT_EQ(server_.Value(freq, 2), "146.52");
    const int a = ImageCellServer::Address(freq, 2);
    // The image holds the text: "146.52" puts '1' at the address and '2' five bytes later.
    EXPECT_EQ(server_.image.GetByte(a), '1');
    EXPECT_EQ(server_.image.GetByte(a + 5), '2');
    // The commit arrived as text, and the record's other cells repaint (same index), not other rows.
    ASSERT_FALSE(server_.calls.empty());
    EXPECT_EQ(server_.calls[0].commitMode, kCommitText);
    EXPECT_EQ(server_.calls[0].inputText, "146.52");
    // Cleared again so the paint counts come only from the repaint after the commit.
    server_.ClearCalls();
    QApplication::processEvents();
    EXPECT_GE(server_.PaintCount(name, 2), 1);
    EXPECT_GE(server_.PaintCount(freq, 2), 1);
    EXPECT_EQ(server_.PaintCount(name, 3), 0);
    EXPECT_TRUE(page_->Grid()->hasFocus());
}

TEST_F(Sheet, InPlaceEditorTakesNoMoreThanTheCellAllows) {
    MakeChannels();
    const int freq = L("CL_Mch_Freq_R");
    // Editor limit of 10 characters for the frequency of channel 1 only.
    server_.editorLimits[{freq, 1}] = 10;
    QTest::keyClicks(page_->Grid(), "1");
    ASSERT_TRUE(page_->EditorShown());
    QTest::keyClicks(page_->Editor(), "234567890123");
    // "1" plus twelve typed characters is 13; the editor keeps the first 10.
    EXPECT_EQ(page_->Editor()->text(), "1234567890");
    QTest::keyClick(page_->Editor(), Qt::Key_Escape);
    // The next cell has no limit of its own: the shared editor takes long text again.
    Key(Qt::Key_Down);
    QTest::keyClicks(page_->Grid(), "1");
    ASSERT_TRUE(page_->EditorShown());
    QTest::keyClicks(page_->Editor(), QString(30, QChar('2')));
    // The typed "1" and thirty more make 31 characters: the 10-character limit is not carried to
    // the next cell.
    EXPECT_EQ(page_->Editor()->text().size(), 31);
    QTest::keyClick(page_->Editor(), Qt::Key_Escape);
}

TEST_F(Sheet, EscapeLeavesTheImageUntouched) {
    MakeChannels();
    const int freq = L("CL_Mch_Freq_R");
    server_.SetValue(freq, 1, "430.0");
    EepromImage before;
    // A copy of the image before editing, to prove Escape writes nothing.
    before.Assign(server_.image);
    Key(Qt::Key_Return);
    ASSERT_TRUE(page_->EditorShown());
    // Return opens the editor on the current value, all of it selected, so typing replaces it.
    EXPECT_EQ(page_->Editor()->selectedText(), "430.0");
    QTest::keyClicks(page_->Editor(), "999");
    QTest::keyClick(page_->Editor(), Qt::Key_Escape);
    EXPECT_FALSE(page_->EditorShown());
    EXPECT_TRUE(server_.image.Equals(before));
    EXPECT_TRUE(page_->Grid()->hasFocus());
}

TEST_F(Sheet, EditorCommitsOnFinishEditingAndOnArrows) {
    MakeChannels();
    const int freq = L("CL_Mch_Freq_R");
    QTest::keyClicks(page_->Grid(), "4");
    ASSERT_TRUE(page_->EditorShown());
    // Sending notification 21 at once finishes the edit: the editor closes and the typed "4" is
    // committed.
    AppHub().SendNow(21, nullptr, 0);
    EXPECT_FALSE(page_->EditorShown());
    EXPECT_EQ(server_.Value(freq, 1), "4");
    // Down commits and moves on.
    QTest::keyClicks(page_->Grid(), "5");
    QTest::keyClick(page_->Editor(), Qt::Key_Down);
    EXPECT_EQ(server_.Value(freq, 1), "5");
    EXPECT_EQ(At(), std::make_pair(1, 2));
}

TEST_F(Sheet, PageKeysInTheEditorCommitAndMove) {
    MakeChannels();
    const int freq = L("CL_Mch_Freq_R");
    QTest::keyClicks(page_->Grid(), "9");
    ASSERT_TRUE(page_->EditorShown());
    // PageDown from the editor commits and then moves as PageDown on the grid does, to (2, 9).
    QTest::keyClick(page_->Editor(), Qt::Key_PageDown);
    EXPECT_FALSE(page_->EditorShown());
    EXPECT_EQ(server_.Value(freq, 1), "9");
    EXPECT_EQ(At(), std::make_pair(2, 9));
}

TEST_F(Sheet, DraggingTheMouseExtendsALineSelection) {
    MakeChannels();
    QWidget* vp = page_->Grid()->viewport();
    const QPoint from = page_->Grid()->CellRect(1, 2).center();
    const QPoint to = page_->Grid()->CellRect(1, 4).center();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, from);
    // A move event with the left button held, sent straight to the viewport as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), vp->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_EQ(At(), std::make_pair(1, 4));
    // Rows 2 to 4, from the press to the release, are marked; rows 1 and 5 are not.
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(page_->Marks().IsMarked(1, r), r >= 2 && r <= 4) << r;
    // A plain click afterwards ends the range.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, page_->Grid()->CellRect(2, 6).center());
    EXPECT_FALSE(page_->Marks().RangeMarked());
    EXPECT_FALSE(page_->Marks().IsMarked(1, 3));
}

TEST_F(Sheet, DraggingBeyondTheBottomEdgeKeepsScrolling) {
    // A header row and 100 looped rows, far more than the viewport shows.
    std::vector<std::string> lines = {"#T_Style", "(FixedRows=1)(MultiSelect=Line)", "#T_BasicCell", "{($Basic)}",
                                      "#T_Cells", "{WH}head", ":(LoopFrom 100)",
                                      "{SWH(%CT_Mch.CL_Mch_Freq_R[0])}000.00000", ":(LoopTo)", "#"};
    for (const auto& m : CommonCellModelLines()) lines.push_back(m);
    Make(lines);
    QWidget* vp = page_->Grid()->viewport();
    const QPoint start = page_->Grid()->CellRect(0, 2).center();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, start);
    // 20 pixels below the viewport, so the drag points past the bottom edge.
    const QPointF below(start.x(), vp->height() + 20);
    QMouseEvent move(QEvent::MouseMove, below, vp->mapToGlobal(below), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    const int lastVisible = page_->Grid()->LastVisibleRow();
    // Waits up to 5 seconds for the selection to pass two rows beyond the last visible one; no
    // further move events are sent, so the grid keeps scrolling on its own.
    ASSERT_TRUE(PumpEventsUntil([&] { return page_->CurrentRow() > lastVisible + 2; }, 5000));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, below.toPoint());
    const int stopped = page_->CurrentRow();
    EXPECT_GT(page_->Grid()->TopRow(), 1);
    EXPECT_TRUE(page_->Marks().IsMarked(0, 2));  // the drag extended the range from the press
    EXPECT_TRUE(page_->Marks().IsMarked(0, stopped));
    // After the release, 200 ms of events bring no further movement.
    PumpEventsFor(200);
    EXPECT_EQ(page_->CurrentRow(), stopped);  // releasing the button stops it
}

TEST_F(Sheet, RedirectMovesAndReplaysTheKey) {
    MakeChannels();
    // The fake server sends inputs on text cells over to the frequency cell of the same record.
    server_.redirectFrom = L("CL_Mch_Text");
    server_.redirectLabel = L("CL_Mch_Freq_R");
    Key(Qt::Key_Down);
    Key(Qt::Key_Right);
    // Down then Right from (1, 1) reach the text cell of channel 2 at (2, 2).
    EXPECT_EQ(At(), std::make_pair(2, 2));
    server_.ClearCalls();
    QTest::keyClicks(page_->Grid(), "7");
    EXPECT_EQ(At(), std::make_pair(1, 2));
    ASSERT_TRUE(page_->EditorShown());
    EXPECT_EQ(page_->Editor()->text(), "7");
    std::vector<std::pair<int, int>> edits;
    for (const auto& c : server_.calls)
        if (c.fromEditor) edits.emplace_back(c.label, c.key);
    // The key went first to the text cell and, after the redirect, was replayed to the frequency
    // cell.
    EXPECT_EQ(edits, (std::vector<std::pair<int, int>>{{L("CL_Mch_Text"), '7'}, {L("CL_Mch_Freq_R"), '7'}}));
}

TEST_F(Sheet, ShiftArrowsExtendALineSelectionAndAMenuCommandSeesIt) {
    MakeChannels();
    // Two Shift+Down from (1, 1) extend the range from row 1 to row 3.
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(At(), std::make_pair(1, 3));
    SheetLayout& l = page_->Layout();
    for (int r = 1; r <= 3; ++r) {
        EXPECT_TRUE(page_->Marks().IsMarked(1, r)) << r;
        // Line mode marks every slot of a marked row, so column 2 carries the row bit too.
        EXPECT_TRUE(l.SlotBits(2, r) & kSlotRowMarked) << r;  // "Line": the whole row
    }
    EXPECT_FALSE(page_->Marks().IsMarked(1, 4));
    EXPECT_FALSE(l.SlotBits(2, 4) & kSlotRowMarked);

    // The sheet's pop-up menu holds the Edit menu; its "Clear" acts on the current cell with the range.
    ASSERT_NE(page_->PopupMenuBuilder(), nullptr);
    QAction* clear = page_->PopupMenuBuilder()->FindByLabel(L("CL_PMenu_Clear"));
    ASSERT_NE(clear, nullptr);
    server_.ClearCalls();
    clear->trigger();
    ASSERT_FALSE(server_.calls.empty());
    // The command reaches the current cell, index 3, together with the marked range 1 to 3.
    const auto& call = server_.calls.front();
    EXPECT_TRUE(call.fromEditor);
    EXPECT_EQ(call.menuCommand, L("CL_PMenu_Clear"));
    EXPECT_EQ(call.label, L("CL_Mch_Freq_R"));
    EXPECT_EQ(call.index, 3);
    EXPECT_TRUE(call.selectionFlags & kSelectionExists);
    EXPECT_EQ(call.selectionFirst, 1);
    EXPECT_EQ(call.selectionLast, 3);
    // An input ends the range.
    EXPECT_FALSE(page_->Marks().RangeMarked());
    EXPECT_FALSE(page_->Marks().IsMarked(1, 1));
}

TEST_F(Sheet, RangeRequestMarksTheCellsOfTheRange) {
    MakeChannels();
    // The fake server answers this command by asking for the range 2 to 5 to be marked.
    server_.rangeCommand = L("CL_PMenu_Clear");
    server_.rangeLo = 2;
    server_.rangeHi = 5;
    page_->ApplyInput(1, 1, 0, L("CL_PMenu_Clear"), nullptr);
    EXPECT_TRUE(page_->Marks().RangeMarked());
    // Only rows 2 to 5 are marked, even though the input came from row 1.
    for (int r = 1; r <= 8; ++r) EXPECT_EQ(page_->Marks().IsMarked(1, r), r >= 2 && r <= 5) << r;
    // The anchor went to the far end of the range (index 5), so the marked range is 1 ... 5 from row 1.
    int lo, hi;
    ASSERT_TRUE(page_->Marks().MarkedIndexRange(1, lo, hi));
    EXPECT_EQ(hi, 5);
}

TEST_F(Sheet, MouseClickOnContinuationAndDoubleClickActivates) {
    std::vector<std::string> lines = {"#T_Style", "", "#T_BasicCell", "{($Basic)}", "#T_Cells",
                                      "{WH}x|{SWH(%CT_Mch.CL_Mch_Text[1])}name|{TWH}...|{SWH(%CT_Mch.CL_Mch_Tot[1])}t",
                                      "{WH}x|{SWH(%CT_Mch.CL_Mch_Text[2])}name|{TWH}...|{SWH(%CT_Mch.CL_Mch_Tot[2])}t",
                                      "#"};
    for (const auto& m : CommonCellModelLines()) lines.push_back(m);
    Make(lines);
    Key(Qt::Key_Down);
    Key(Qt::Key_Right);
    // Down then Right from (1, 0) land on the second selectable cell of row 1; the continuation
    // column in between is skipped.
    EXPECT_EQ(At(), std::make_pair(3, 1));
    const QRect cont = page_->Grid()->CellRect(2, 0);
    ASSERT_FALSE(cont.isEmpty());
    QTest::mouseClick(page_->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cont.center());
    // A click on the continuation cell at column 2 selects the cell it continues, at column 1.
    EXPECT_EQ(At(), std::make_pair(1, 0));
    server_.ClearCalls();
    QTest::mouseDClick(page_->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cont.center());
    ASSERT_FALSE(server_.calls.empty());
    bool activated = false;
    // The double click reaches the continued cell as kKeyActivate on index 1.
    for (const auto& c : server_.calls) activated |= c.fromEditor && c.key == kKeyActivate && c.index == 1;
    EXPECT_TRUE(activated);
}

TEST_F(Sheet, SelectionMoveAnnouncesTheNewCell) {
    MakeChannels();
    struct Seen {
        std::vector<std::vector<int32_t>> moves;
        // Keeps only notification 19 with a 12-byte payload, read as three 32-bit integers.
        static void On(void* self, const Notification& n) {
            if (n.id != 19 || n.PayloadLength() != 12) return;
            const auto* p = reinterpret_cast<const int32_t*>(n.Payload());
            static_cast<Seen*>(self)->moves.push_back({p[0], p[1], p[2]});
        }
    } seen;
    // Flushes what was posted while building, so the listener sees only the move.
    AppHub().Tick();  // what building the sheet posted
    AppHub().AddListener(&Seen::On, &seen);
    Key(Qt::Key_Down);
    AppHub().Tick();
    // Removed before seen goes out of scope.
    AppHub().RemoveListener(&Seen::On, &seen);
    ASSERT_EQ(seen.moves.size(), 1u);
    // Down from (1, 1) moves to the frequency cell of channel 2, announced as category, label and
    // index.
    EXPECT_EQ(seen.moves[0], (std::vector<int32_t>{CategoryId("CT_Mch"), L("CL_Mch_Freq_R"), 2}));
}

// The marks: the conflict triangle and the invalid cross sit at the bottom
// of the cell, after the text or at the left edge.
TEST_F(Sheet, ConflictAndInvalidMarksAreDrawnWhereTheCellAsks) {
    MakeChannels();
    const int freq = L("CL_Mch_Freq_R");
    // Row 3 gets text "1" and a conflict mark, row 4 an invalid mark at the left edge, row 5
    // nothing.
    server_.SetValue(freq, 3, "1");
    server_.marks[{freq, 3}] = kFlagConflict;
    server_.marks[{freq, 4}] = kFlagInvalid;
    server_.hints[{freq, 4}] = kMarkLeftEdge;
    QImage img(page_->Grid()->viewport()->size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        page_->Grid()->PaintCells(p, img.rect());
    }
    // Marks are as high as the tree icons; only the bottom e rows of each cell are searched.
    const int e = TreeIcons().Height();
    // Leftmost pixel of a colour in the bottom e rows of a cell; -1 when none.
    auto leftmost = [&](int col, int row, auto isColour) {
        const QRect r = page_->Grid()->CellRect(col, row);
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.bottom() + 1 - e; y <= r.bottom(); ++y)
                if (isColour(img.pixelColor(x, y))) return x - r.left();
        return -1;
    };
    // Loose colour thresholds, so antialiased edges still count.
    auto yellow = [](const QColor& c) { return c.red() > 200 && c.green() > 150 && c.blue() < 80; };
    auto red = [](const QColor& c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; };
    // The text is taken to begin 4 pixels into the cell, so its end is 4 plus the width of "1".
    const int textEnd = 4 + QFontMetrics(page_->Grid()->font()).horizontalAdvance("1");
    // Conflict: a warning triangle right after the text "1".
    const int conflictX = leftmost(1, 3, yellow);
    EXPECT_GE(conflictX, textEnd - 2);
    EXPECT_LE(conflictX, textEnd + e);
    EXPECT_EQ(leftmost(1, 3, red), -1);
    // Invalid, at the left edge: a red cross from left + e / 8.
    const int invalidX = leftmost(1, 4, red);
    EXPECT_GE(invalidX, e / 8);
    // E.g. with e = 16 the cross must begin between 2 and 5 pixels from the left.
    EXPECT_LE(invalidX, e / 8 + 3);
    // No mark where none was asked.
    EXPECT_EQ(leftmost(1, 5, yellow), -1);
    EXPECT_EQ(leftmost(1, 5, red), -1);
}

TEST_F(Sheet, MemoryChannelSheetShowsItsBankInTheTitleAfterAWarningCheck) {
    std::vector<std::string> lines = {"#T_Style", "(TitleString=Channels)(FixedRows=1)", "#T_BasicCell", "{($Basic)}",
                                      "#T_Cells", "{WH}No|{WH}Freq", ":(LoopFrom)",
                                      "{WH(%CT_Mch.CL_Mch_No[@ch0])}\\(@ch0)|{SWH(%CT_Mch.CL_Mch_Freq_R[@ch0])}000",
                                      ":(LoopTo)", "#", "#GI_AppInd_MchSheet_Printer_Head", "Bank",
                                      "#GI_AppInd_MchSheet_Printer_SmarTrunk", "(SmarTrunk)",
                                      "#GI_PMenu_Edit_BasicCell", "{($Basic)}", "#GI_PMenu_Edit_Body", "+Edit", "#"};
    for (const auto& m : CommonCellModelLines()) lines.push_back(m);
    store_ = std::make_unique<LineStore>(lines, true);
    SheetEnvironment env;
    env.model = ModelType::Lmr256;
    // An LMR 256-channel model, using the memory channel sheet kind.
    page_ = std::make_unique<SheetPage>(nullptr, nullptr, 0, 0, store_->Store(), "T", &TreeIcons(),
                                        SheetKind::ProductMemoryChannel, env);
    // Options in the same form as a bank branch of the tree: 16 channels of bank 3, starting at
    // channel 48.
    page_->SetOptions("Bank 16,3,48");
    page_->SetCellServer(&server_);
    page_->Build();
    // 16 channel rows plus the fixed header row.
    EXPECT_EQ(page_->Layout().RowCount(), 17);
    EXPECT_EQ(page_->Layout().CellAt(1, 1).index, 48);  // counter 0 starts at the bank's first channel
    auto* title = page_->findChild<QLabel*>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Channels");
    AppHub().Tick();  // the sheet announced itself (26); a warning check sends 26 too
    AppHub().SendNow(26, nullptr, 0);
    // After the check the title shows the bank, padded with a space on each side, in yellow.
    EXPECT_EQ(title->text(), " Bank 3 ");
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(Qt::yellow));
}

TEST_F(Sheet, OnPaperWindowCellsAreWhiteAndColouredCellsDarkGrey) {
    MakeChannels();
    const int freq = L("CL_Mch_Freq_R");
    server_.SetValue(freq, 1, "1");
    server_.marks[{freq, 1}] = kFlagInvalid;
    server_.hints[{freq, 1}] = kMarkLeftEdge;
    // Renders one cell for printing into a green image, so any pixel left green was never painted.
    auto render = [&](int col, int row) {
        const QSize size(page_->Grid()->ColumnWidth(col), page_->Grid()->RowHeight(row));
        QImage img(size, QImage::Format_ARGB32);
        img.fill(Qt::green);
        QPainter p(&img);
        page_->DrawCell(p, col, row, QRect(QPoint(0, 0), size), true);
        return img;
    };
    // The current cell is not highlighted on paper; a window-coloured cell stays white.
    const QImage cell = render(1, 1);
    EXPECT_EQ(cell.pixelColor(cell.width() - 3, 2), QColor(Qt::green));  // white cells are not filled
    // The invalid cross: black, in a square half the row high at the left edge.
    const int e = cell.height() / 2;
    bool black = false;
    for (int x = 0; x < e + e / 8; ++x)
        black |= cell.pixelColor(x, cell.height() - e / 2) == QColor(Qt::black);
    EXPECT_TRUE(black);
    // The header cell (clBtnFace) prints dark grey.
    const QImage header = render(1, 0);
    // Header cells do not stay white on paper but print in grey 0x606060.
    EXPECT_EQ(header.pixelColor(1, 1), QColor(0x60, 0x60, 0x60));
}

TEST_F(Sheet, CellsThatDrawThemselvesInkInTheCellsTextColour) {
    std::vector<std::string> lines = ChannelSheetLines();
    for (auto& l : lines) {
        const std::string bound = "(%CT_Mch.CL_Mch_Text[1])";
        // Adds a red font to the cell definition that carries the channel text binding.
        if (auto at = l.find(bound); at != std::string::npos) l.insert(at + bound.size(), "(Font=,,clRed)");
    }
    Make(lines);
    const int name = L("CL_Mch_Text");
    // The fake server draws this cell's content itself.
    server_.selfDrawn.insert({name, 3});
    int col = 0, row = 0;
    ASSERT_TRUE(page_->Layout().FindSelectable(name, 3, col, row));
    auto render = [&](bool printing) {
        const QSize size(page_->Grid()->ColumnWidth(col), page_->Grid()->RowHeight(row));
        QImage img(size, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        // A green pen left in the painter shows that DrawCell sets its own colour.
        p.setPen(Qt::green);  // whatever an earlier drawing left behind
        page_->DrawCell(p, col, row, QRect(QPoint(0, 0), size), printing);
        return img.pixelColor(size.width() / 2, size.height() / 2);
    };
    EXPECT_EQ(render(false), QColor(Qt::red));
    // Red on screen, black when printing.
    EXPECT_EQ(render(true), QColor(Qt::black));
}

TEST_F(Sheet, OnlyVisibleCellsAreDrawnAndScrollingKeepsTheLayout) {
    std::vector<std::string> lines = {"#T_Style", "(FixedRows=1)", "#T_BasicCell", "{($Basic)}", "#T_Cells",
                                      "{WH}head", ":(LoopFrom 200)", "{SWH(%CT_Mch.CL_Mch_Freq_R[0])}000.00000",
                                      ":(LoopTo)", "#"};
    for (const auto& m : CommonCellModelLines()) lines.push_back(m);
    Make(lines);
    server_.ClearCalls();
    QImage img(page_->Grid()->viewport()->size(), QImage::Format_ARGB32);
    {
        QPainter p(&img);
        page_->Grid()->PaintCells(p, img.rect());
    }
    const int visible = page_->Grid()->LastVisibleRow() - page_->Grid()->TopRow() + 1;
    // One paint asks the server for no more than the visible rows plus one, and under 40 in any
    // case.
    EXPECT_LE(static_cast<int>(server_.calls.size()), visible + 1);
    EXPECT_LT(static_cast<int>(server_.calls.size()), 40);
    // The address of a cell far down the sheet, to check that scrolling keeps the same layout
    // objects.
    const CellSpec* before = &page_->Layout().CellAt(0, 150);
    Key(Qt::Key_PageDown);
    Key(Qt::Key_PageDown);
    // Two page moves take the selection from row 1 to row 21 and scroll the grid.
    EXPECT_EQ(page_->CurrentRow(), 21);
    EXPECT_GT(page_->Grid()->TopRow(), 1);
    EXPECT_EQ(before, &page_->Layout().CellAt(0, 150));
}

}  // namespace
