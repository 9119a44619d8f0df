// Row edit commands on a record list: clipboard, carry, clear, delete,
// insert, confirmations and the notifications they post.
#include "radio/RecordListBuffer.h"

#include "base/NotificationHub.h"
#include "support/QtTestApp.h"
#include "support/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// Copy of one received notification, with its text taken at delivery so it can still be checked
// after the hub moves on.
struct Seen {
    uint8_t id;
    const void* sender;
    int value;
    std::string text;
};

// Installs its own hub as the application hub for the test's lifetime and restores the previous
// one on destruction. Notifications posted by commands therefore land in seen through Listen.
// image starts as a copy of the shipped Lmr256 image, and that original is also passed to
// RunRowEdit as initial.
class RowEditTest : public testing::Test {
protected:
    RowEditTest() {
        EnsureQtApp();
        previousHub_ = SetAppHub(&hub);
        hub.AddListener(&RowEditTest::Listen, this);
        initial = ShippedInitialImage(ModelType::Lmr256);
        image = initial;
    }
    ~RowEditTest() override { SetAppHub(previousHub_); }

    // Static trampoline: the hub passes the fixture back as the void* registered in the
    // constructor.
    static void Listen(void* self, const Notification& n) {
        static_cast<RowEditTest*>(self)->seen.push_back({n.id, n.sender, n.value, n.Text()});
    }

    // Channel rows named by their original row number, e.g. "R13".
    void FillRows(int first, int last) {
        // Each row gets a distinct frequency 145000000 + 12500*row and a name "R<row>". For
        // example row 5 is 145062500 and "R5". The record is stored back at the same row.
        for (int row = first; row <= last; ++row) {
            ChannelRecord rec(&image);
            rec.LoadRecord(kind::ChannelLmr, row);
            MakeChannel(rec, 145000000 + 12500 * row, "R" + std::to_string(row));
            rec.StoreRecord(0, row);
        }
    }
    // Unused rows read as "-", so emptied or refilled rows can be compared like names.
    std::string NameAt(int row, int k = kind::ChannelLmr) {
        ChannelRecord rec(&image);
        rec.LoadRecord(k, row);
        return rec.used ? rec.TrimmedName() : "-";
    }
    // Runs the command on the record loaded at row, using the fixture's selection, clipboard and
    // initial image. It then ticks the hub so posted notifications reach seen before the test
    // checks them. A false result covers both a cancelled question and a refused command.
    bool Run(RowEdit command, int row, int rangeFirst, int rangeLast, int k = kind::ChannelLmr) {
        ChannelRecord rec(&image);
        rec.LoadRecord(k, row);
        const bool done = RunRowEdit(command, sel, rec, rangeFirst, rangeLast, clipboard, initial);
        hub.Tick();
        return done;
    }
    // Sets up a multi-row selection from first to last. Tests that instead assign RowSelection()
    // leave only the row passed to Run as the target.
    void Select(int first, int last) {
        sel = RowSelection();
        sel.selectionFlags = RowSelection::kMultiRow;
        sel.selectionFirst = first;
        sel.selectionLast = last;
    }
    bool SawId(uint8_t id) const {
        for (const Seen& s : seen)
            if (s.id == id) return true;
        return false;
    }

    // Records every question asked and answers from a queue. With nothing queued, the answer
    // cancels, as several tests rely on.
    OverlayAndPrompt app;
    NotificationHub hub;
    EepromImage initial;
    EepromImage image;
    RecordListBuffer clipboard;
    RowSelection sel;
    std::vector<Seen> seen;

private:
    NotificationHub* previousHub_;
};
}  // namespace

// Copying rows 5..9 puts 5 records on the clipboard. Pasting at 253 within 0..255 has room for
// only 253..255, so R8 and R9 are dropped and row 252 stays unused. The new selection covers only
// the rows actually pasted.
TEST_F(RowEditTest, PasteIsClippedAtTheEndOfTheList) {
    FillRows(5, 9);
    Select(5, 9);
    ASSERT_TRUE(Run(RowEdit::Copy, 5, 0, 255));
    EXPECT_EQ(clipboard.Count(), 5);
    EXPECT_TRUE(SawId(kNotifyStatusText));
    EXPECT_EQ(seen.back().text, AppText().GetMessage("GI_AppMess_S_Copy"));

    sel = RowSelection();
    ASSERT_TRUE(Run(RowEdit::Paste, 253, 0, 255));
    EXPECT_TRUE(app.prompt.Asked().empty()) << "rows 253-255 were unused";
    EXPECT_EQ(NameAt(252), "-");
    EXPECT_EQ(NameAt(253), "R5");
    EXPECT_EQ(NameAt(254), "R6");
    EXPECT_EQ(NameAt(255), "R7");
    EXPECT_EQ(sel.selectionFirst, 253);
    EXPECT_EQ(sel.selectionLast, 255);
    EXPECT_TRUE(sel.selectionFlags & RowSelection::kNewSelection);
    EXPECT_TRUE(SawId(kNotifyRepaintAll));
    ChannelRecord moved(&image);
    moved.LoadRecord(kind::ChannelLmr, 253);
    EXPECT_EQ(moved.rxFrequency, 145000000 + 12500 * 5) << "record re-encoded in the upper storage";
}

// Pasting at 253 reaches used row 254. With no answer queued the question cancels, leaving image,
// clipboard and selection as they were. After queuing Ok, pasting at 254 writes R5 and R6 into 254
// and 255.
TEST_F(RowEditTest, PasteOverUsedRowsAsksAndCancelChangesNothing) {
    FillRows(5, 9);
    FillRows(254, 254);
    Select(5, 9);
    Run(RowEdit::Copy, 5, 0, 255);
    const EepromImage before = image;
    sel = RowSelection();
    sel.selectionFirst = 42;
    sel.selectionLast = 43;
    const RowSelection selBefore = sel;

    EXPECT_FALSE(Run(RowEdit::Paste, 253, 0, 255));
    ASSERT_EQ(app.prompt.Asked().size(), 1u);
    EXPECT_EQ(app.prompt.Asked()[0].text, AppText().GetMessage("GI_AppMess_Conv_Overwrite"));
    EXPECT_EQ(app.prompt.Asked()[0].buttons, PromptButtons::OkCancel);
    EXPECT_EQ(app.prompt.Asked()[0].icon, PromptIcon::Warning);
    EXPECT_EQ(app.prompt.Asked()[0].caption, AppText().GetText("GI_Sys_AppTitle"));
    EXPECT_TRUE(image.Equals(before));
    EXPECT_EQ(clipboard.Count(), 5);
    EXPECT_EQ(sel.selectionFlags, selBefore.selectionFlags);
    EXPECT_EQ(sel.selectionFirst, 42);

    app.prompt.Queue(PromptAnswer::Ok);
    EXPECT_TRUE(Run(RowEdit::Paste, 254, 0, 255));
    EXPECT_EQ(NameAt(254), "R5");
    EXPECT_EQ(NameAt(255), "R6");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().text, AppText().GetMessage("GI_AppMess_S_Paste"));
}

// A one-row paste posts a repaint of that index only (value 40) rather than a full repaint.
TEST_F(RowEditTest, SingleRowPasteRepaintsOneIndex) {
    FillRows(1, 1);
    Run(RowEdit::Copy, 1, 0, 255);
    seen.clear();
    Run(RowEdit::Paste, 40, 0, 255);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].id, kNotifyRepaintIndex);
    EXPECT_EQ(seen[0].value, 40);
    EXPECT_FALSE(SawId(kNotifyRepaintAll));
}

// CarryDown at row 12 swaps the block 10..12 with its neighbour 13: R13 moves up to 10, the block
// and selection shift to 11..13, and resultIndex follows to 13. CarryUp on 3..5 mirrors this, with
// R2 dropping to row 5.
TEST_F(RowEditTest, CarryMovesTheSelectionAndItsNeighbour) {
    FillRows(0, 15);
    Select(10, 12);
    ASSERT_TRUE(Run(RowEdit::CarryDown, 12, 0, 15));
    EXPECT_EQ(NameAt(10), "R13");
    EXPECT_EQ(NameAt(11), "R10");
    EXPECT_EQ(NameAt(12), "R11");
    EXPECT_EQ(NameAt(13), "R12");
    EXPECT_EQ(sel.selectionFirst, 11);
    EXPECT_EQ(sel.selectionLast, 13);
    EXPECT_EQ(sel.redirect, 1);
    EXPECT_EQ(sel.resultIndex, 13);
    EXPECT_TRUE(app.prompt.Asked().empty());

    Select(3, 5);
    ASSERT_TRUE(Run(RowEdit::CarryUp, 3, 0, 15));
    EXPECT_EQ(NameAt(2), "R3");
    EXPECT_EQ(NameAt(5), "R2");
    EXPECT_EQ(sel.resultIndex, 2);

    // Nothing beyond the selection inside the range.
    const EepromImage before = image;
    sel = RowSelection();
    // With no multi-row selection, row 15 has no neighbour below inside 0..15, and a block
    // starting at row 0 has none above. Both are refused without a change.
    EXPECT_FALSE(Run(RowEdit::CarryDown, 15, 0, 15));
    Select(0, 3);
    EXPECT_FALSE(Run(RowEdit::CarryUp, 0, 0, 15));
    EXPECT_TRUE(image.Equals(before));
}

// Moving row 4 down changes the mark byte from 4 to 5. Pasting a copy of that channel onto used
// row 9 needs Ok, and the mark stays 5.
TEST_F(RowEditTest, ChannelMarksTravelWithMovesButNotWithPastes) {
    FillRows(0, 15);
    image.SetByte(0x49, 4);  // first channel mark on row 4
    sel = RowSelection();
    Run(RowEdit::CarryDown, 4, 0, 15);
    EXPECT_EQ(image.GetByte(0x49), 5) << "the mark follows the moved channel";

    Run(RowEdit::Copy, 5, 0, 15);
    sel = RowSelection();
    app.prompt.Queue(PromptAnswer::Ok);
    Run(RowEdit::Paste, 9, 0, 15);
    EXPECT_EQ(image.GetByte(0x49), 5) << "a pasted copy does not take the mark";
    EXPECT_EQ(NameAt(9), "R4");
}

// The first delete asks and, with no answer queued, cancels. After Ok, rows 5..15 move up by two
// and the two freed rows at the end of the range are restored from initial. Row 16, outside the
// range, is untouched.
TEST_F(RowEditTest, DeleteInABankMovesRowsUpAndRefillsTheEnd) {
    FillRows(0, 15);
    Select(3, 4);
    EXPECT_FALSE(Run(RowEdit::Delete, 3, 0, 15)) << "used rows: asks, and the default answer cancels";
    ASSERT_EQ(app.prompt.Asked().size(), 1u);
    EXPECT_EQ(app.prompt.Asked()[0].text, AppText().GetMessage("GI_AppMess_Conv_Delete"));
    EXPECT_EQ(NameAt(3), "R3");

    app.prompt.Queue(PromptAnswer::Ok);
    ASSERT_TRUE(Run(RowEdit::Delete, 3, 0, 15));
    for (int row = 3; row <= 13; ++row) EXPECT_EQ(NameAt(row), "R" + std::to_string(row + 2)) << row;
    EXPECT_EQ(NameAt(14), "-");
    EXPECT_EQ(NameAt(15), "-");
    EXPECT_EQ(0, std::memcmp(image.Data() + 0x0400 + 20 * 14, initial.Data() + 0x0400 + 20 * 14, 40));
    EXPECT_FALSE(sel.selectionFlags & RowSelection::kNewSelection);
    EXPECT_EQ(sel.resultIndex, 3);
    EXPECT_TRUE(SawId(kNotifyRepaintAll));
    EXPECT_EQ(NameAt(16), "-") << "rows beyond the bank range untouched";
    EXPECT_EQ(seen.back().text, AppText().GetMessage("GI_AppMess_S_Delete"));
}

// A mark on row 8 inside the deleted block 6..9 is redirected to row 6, the first deleted row.
TEST_F(RowEditTest, DeletedMarksPointAtTheFirstDeletedRow) {
    FillRows(0, 15);
    image.SetByte(0x4A, 8);
    Select(6, 9);
    app.prompt.Queue(PromptAnswer::Ok);
    Run(RowEdit::Delete, 6, 0, 15);
    EXPECT_EQ(image.GetByte(0x4A), 6);
}

// Inserting two rows at 3..4 pushes rows 3..13 down into 5..15. Since 14 and 15 were unused,
// nothing is asked. Afterwards row 15 holds R13, so the next insert would push a used row out: it
// asks the overflow question, cancels by default and leaves the image unchanged.
TEST_F(RowEditTest, InsertPushesRowsDownAndAsksOnlyForUsedOverflow) {
    FillRows(0, 13);
    Select(3, 4);
    ASSERT_TRUE(Run(RowEdit::Insert, 3, 0, 15));
    EXPECT_TRUE(app.prompt.Asked().empty()) << "rows 14 and 15 were unused";
    EXPECT_EQ(NameAt(3), "-");
    EXPECT_EQ(NameAt(4), "-");
    for (int row = 5; row <= 15; ++row) EXPECT_EQ(NameAt(row), "R" + std::to_string(row - 2)) << row;
    EXPECT_EQ(sel.selectionFirst, 3);
    EXPECT_EQ(sel.selectionLast, 4);
    EXPECT_TRUE(sel.selectionFlags & RowSelection::kNewSelection);
    EXPECT_TRUE(SawId(kNotifyRepaintAll));
    EXPECT_EQ(seen.back().text, AppText().GetMessage("GI_AppMess_S_Insert"));

    // Now row 15 (old R13) is in use: the next insert asks.
    const EepromImage before = image;
    Select(0, 0);
    EXPECT_FALSE(Run(RowEdit::Insert, 0, 0, 15));
    ASSERT_EQ(app.prompt.Asked().size(), 1u);
    EXPECT_EQ(app.prompt.Asked()[0].text, AppText().GetMessage("GI_AppMess_Conv_Overflow"));
    EXPECT_TRUE(image.Equals(before));
}

// Clear asks even when the target row is unused. After Ok, each cleared row posts its own repaint
// in row order, and the status text comes last.
TEST_F(RowEditTest, ClearAlwaysAsks) {
    sel = RowSelection();
    const EepromImage before = image;
    EXPECT_FALSE(Run(RowEdit::Clear, 20, 0, 255));
    ASSERT_EQ(app.prompt.Asked().size(), 1u);
    EXPECT_EQ(app.prompt.Asked()[0].text, AppText().GetMessage("GI_AppMess_Conv_Clear"));
    EXPECT_TRUE(image.Equals(before));

    FillRows(20, 21);
    Select(20, 21);
    app.prompt.Queue(PromptAnswer::Ok);
    ASSERT_TRUE(Run(RowEdit::Clear, 20, 0, 255));
    EXPECT_EQ(NameAt(20), "-");
    EXPECT_EQ(NameAt(21), "-");
    // Each reset row repainted, then the status text in window text on button face.
    std::vector<int> repainted;
    for (const Seen& s : seen)
        if (s.id == kNotifyRepaintIndex) repainted.push_back(s.value);
    EXPECT_EQ(repainted, (std::vector<int>{20, 21}));
    EXPECT_EQ(seen.back().id, kNotifyStatusText);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(seen.back().sender), 0x80000008u);
    EXPECT_EQ(static_cast<uint32_t>(seen.back().value), 0x8000000Fu);
    EXPECT_EQ(seen.back().text, AppText().GetMessage("GI_AppMess_S_Clear"));
}

// DTMF rows count as used, so paste asks, while clear, delete and insert are refused without a
// question, leaving the count at 1. Delete on tone pairs asks, making 2, and cancels. Pasting a
// DTMF clipboard into the tone list is refused without asking.
TEST_F(RowEditTest, ListKindsCountAsInUse) {
    // DTMF codes (not clearable): paste always asks; clear, delete and insert do nothing.
    sel = RowSelection();
    Run(RowEdit::Copy, 2, 0, 9, kind::Dtmf);
    EXPECT_TRUE(clipboard.HoldsKind(kind::Dtmf));
    EXPECT_FALSE(Run(RowEdit::Paste, 3, 0, 9, kind::Dtmf));
    EXPECT_EQ(app.prompt.Asked().size(), 1u);
    const EepromImage before = image;
    for (RowEdit command : {RowEdit::Clear, RowEdit::Delete, RowEdit::Insert})
        EXPECT_FALSE(Run(command, 3, 0, 9, kind::Dtmf));
    EXPECT_EQ(app.prompt.Asked().size(), 1u);
    EXPECT_TRUE(image.Equals(before));

    // Tone pairs are clearable: delete asks.
    EXPECT_FALSE(Run(RowEdit::Delete, 1, 0, 8, kind::ToneTable));
    EXPECT_EQ(app.prompt.Asked().size(), 2u);
    // A clipboard of another kind pastes nothing.
    EXPECT_FALSE(Run(RowEdit::Paste, 1, 0, 8, kind::ToneTable));
    EXPECT_EQ(app.prompt.Asked().size(), 2u);
}

// Row 40 lies outside 16..31, so every command returns false without touching the image or
// clipboard and without asking.
TEST_F(RowEditTest, RowOutsideTheRangeDoesNothing) {
    FillRows(0, 40);
    const EepromImage before = image;
    sel = RowSelection();
    for (RowEdit command : {RowEdit::Copy, RowEdit::Paste, RowEdit::CarryDown, RowEdit::Clear, RowEdit::Delete,
                            RowEdit::Insert})
        EXPECT_FALSE(Run(command, 40, 16, 31));
    EXPECT_TRUE(image.Equals(before));
    EXPECT_EQ(clipboard.Count(), 0);
    EXPECT_TRUE(app.prompt.Asked().empty());
}

// Bits 3-4 of a channel's attribute describe its place: a channel moved or
// pasted into another bank takes that bank's SmarTrunk bit, never its own.
TEST_F(RowEditTest, MovesAndPastesKeepTheBankBitsOfTheirPlace) {
    // Rows 14..17 are filled so that moves, pastes, deletes and inserts carry channels across the
    // bank boundary. bankBits reads the two bank flags, which must not change at any step.
    FillRows(14, 17);
    image.SetByte(0x336, 0x80);  // bank 0 on, bank 1 off
    image.SetByte(0x337, 0x00);
    auto bankBits = [&] { return image.GetByte(0x336) & 0xC0; };

    sel = RowSelection();
    ASSERT_TRUE(Run(RowEdit::CarryDown, 15, 0, 31));
    EXPECT_EQ(NameAt(15), "R16");
    EXPECT_EQ(NameAt(16), "R15");
    EXPECT_EQ(bankBits(), 0x80);

    sel = RowSelection();
    ASSERT_TRUE(Run(RowEdit::CarryUp, 15, 0, 31));
    EXPECT_EQ(NameAt(14), "R16");
    EXPECT_EQ(bankBits(), 0x80);

    sel = RowSelection();
    Run(RowEdit::Copy, 14, 0, 31);
    app.prompt.Queue(PromptAnswer::Ok);
    ASSERT_TRUE(Run(RowEdit::Paste, 17, 0, 31));
    EXPECT_EQ(NameAt(17), "R16");
    EXPECT_EQ(bankBits(), 0x80);

    // Deleting row 0 moves rows 16-17 of bank 1 into bank 0 and back.
    image.SetByte(0x336, 0x40);  // bank 0 off, bank 1 on
    Select(0, 0);
    ASSERT_TRUE(Run(RowEdit::Delete, 0, 0, 31));
    EXPECT_EQ(NameAt(15), "R15");
    EXPECT_EQ(bankBits(), 0x40);
    Select(0, 0);
    ASSERT_TRUE(Run(RowEdit::Insert, 0, 0, 31));
    EXPECT_EQ(NameAt(16), "R15");
    EXPECT_EQ(bankBits(), 0x40);
}

// Insert asks only when a row pushed out at the end is in use; Delete only
// when a deleted row is.
TEST_F(RowEditTest, ConfirmationFollowsTheRowsAtStake) {
    struct Case {
        RowEdit command;
        int usedRow;
        bool asks;
    };
    // With selection 3..4 in range 0..15, Insert pushes out rows 14 and 15, so only a used row
    // there asks; a used row 13 just moves to 15. Delete asks only when row 3 or 4 is used, not
    // row 2 or 5.
    for (const Case& c : {Case{RowEdit::Insert, 13, false}, Case{RowEdit::Insert, 14, true},
                          Case{RowEdit::Insert, 15, true}, Case{RowEdit::Delete, 2, false},
                          Case{RowEdit::Delete, 4, true}, Case{RowEdit::Delete, 5, false}}) {
        SCOPED_TRACE(testing::Message() << int(c.command) << " used row " << c.usedRow);
        // Image and prompt log are reset for each case so the cases stay independent.
        image = initial;
        app.prompt.Clear();
        FillRows(c.usedRow, c.usedRow);
        Select(3, 4);
        // Nothing is queued, so a case that asks must cancel and return false.
        EXPECT_EQ(Run(c.command, 3, 0, 15), !c.asks) << "an unanswered question cancels";
        EXPECT_EQ(app.prompt.Asked().size(), c.asks ? 1u : 0u);
    }
}
