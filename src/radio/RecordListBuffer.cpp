/*
 * Holds decoded ChannelRecord copies of consecutive rows and writes them back through StoreRecord
 * at the target rows, so each record is encoded for its new place. RunRowEdit clamps the selection
 * to the allowed range and then runs one command. Carry, delete and insert move blocks by copying
 * them into a buffer before pasting. Rows left empty are refilled from the initial image by
 * ResetRows, and confirmations, status texts and repaints go through AppPrompt and AppHub.
 */
#include "radio/RecordListBuffer.h"

#include "base/TextStore.h"
#include "radio/EepromImage.h"
#include "base/NotificationHub.h"
#include "base/Prompt.h"

#include <algorithm>
#include <cstdint>

// ---------------------------------------------------------------- buffer

void RecordListBuffer::ClearBuffer() {
    records_.clear();
    // kind_ 0 makes HoldsKind false for every kind, so an empty buffer never pastes.
    kind_ = 0;
    first_ = 0;
    count_ = 0;
}

void RecordListBuffer::CopyRange(const EepromImage& image, int k, int first, int count) {
    ClearBuffer();
    if (count <= 0) return;
    // Loading only reads the image.
    EepromImage* source = const_cast<EepromImage*>(&image);
    records_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ChannelRecord rec(source);
        rec.LoadRecord(k, first + i);
        records_.push_back(rec);
    }
    kind_ = k;
    first_ = first;
    count_ = count;
}

void RecordListBuffer::PasteRange(EepromImage& image, int k, int first, int n) {
    if (!HoldsKind(k)) return;
    // A paste never stores more than was copied: 5 copied rows with n = 3 stores 3.
    const int total = std::min(count_, n);
    for (int i = 0; i < total; ++i) {
        scratch_.image = &image;
        scratch_.LoadRecord(k, first + i);
        // Bits inside the mask come from the row already at the target, the rest from the copy.
        // Copy 0x05 onto target 0x18 gives 0x1D normally and 0x18 with keepAttributes_.
        const uint8_t placeMask = keepAttributes_ ? 0x1F : 0x18;
        ChannelRecord copy = records_[static_cast<size_t>(i)];
        copy.attribute = static_cast<uint8_t>((copy.attribute & ~placeMask) | (scratch_.attribute & placeMask));
        copy.image = &image;
        copy.StoreRecord(k, first + i);
    }
}

void RecordListBuffer::PasteRangeRaw(EepromImage& image, int k, int first, int n) {
    keepAttributes_ = true;
    PasteRange(image, k, first, n);
    // Reset right after, so later PasteRange calls carry the marks with the record again.
    keepAttributes_ = false;
}

// ---------------------------------------------------------------- commands

namespace {
// System colours of the status panel: window text on button face.
constexpr uintptr_t kColourWindowText = 0x80000008;
constexpr int kColourButtonFace = static_cast<int>(0x8000000F);

bool Confirm(const char* key) {
    return AppPrompt().Ask(AppText().GetMessage(key), AppText().GetText("GI_Sys_AppTitle"), PromptIcon::Warning,
                           PromptButtons::OkCancel) == PromptAnswer::Ok;
}

void StatusText(const char* key) {
    AppHub().PostText(kNotifyStatusText, reinterpret_cast<const void*>(kColourWindowText), kColourButtonFace,
                      AppText().GetMessage(key));
}

// Rows of kinds other than the channel kinds always count as in use.
bool AnyInUse(EepromImage& image, int k, int first, int last) {
    ChannelRecord rec(&image);
    for (int row = first; row <= last; ++row) {
        rec.LoadRecord(k, row);
        if (rec.used) return true;
    }
    return false;
}

void ResetRows(EepromImage& image, const EepromImage& initial, int k, int a, int b) {
    RecordListBuffer fresh;
    // The raw paste keeps the target's attribute bits within 0x1F, so a reset row gets the initial
    // contents but keeps its own marks and place bits.
    fresh.CopyRange(initial, k, a, b - a + 1);
    fresh.PasteRangeRaw(image, k, a, b - a + 1);
    for (int i = a; i <= b; ++i) AppHub().Post(kNotifyRepaintIndex, nullptr, i);
}

void SetSelection(RowSelection& sel, int first, int last) {
    sel.selectionFlags |= RowSelection::kNewSelection;
    sel.selectionFirst = first;
    sel.selectionLast = last;
}

void Focus(RowSelection& sel, int row) {
    sel.redirect = 1;
    sel.resultIndex = row;
}
}  // namespace

bool RunRowEdit(RowEdit command, RowSelection& sel, ChannelRecord& rec, int rangeFirst, int rangeLast,
                RecordListBuffer& clipboard, const EepromImage& initial) {
    EepromImage& image = *rec.image;
    const int k = rec.kind;
    const int x = rec.index;
    bool done = false;

    int s1 = x, s2 = x;
    // Without a multi-row selection the command works on rec's row alone; a reversed selection is
    // put in order.
    if (sel.selectionFlags & RowSelection::kMultiRow) {
        s1 = std::min(sel.selectionFirst, sel.selectionLast);
        s2 = std::max(sel.selectionFirst, sel.selectionLast);
    }
    // Every index a command touches stays inside the range.
    const bool inRange = x >= rangeFirst && x <= rangeLast && rangeFirst <= rangeLast;
    s1 = std::max(s1, rangeFirst);
    s2 = std::min(s2, rangeLast);
    // Clamping can empty the selection: with range 0..127, selection 130..135 gives s1 = 130 and
    // s2 = 127, while 120..130 becomes 120..127.
    const bool selectionOk = inRange && s1 <= s2;

    switch (command) {
    case RowEdit::Copy:
        if (!selectionOk) break;
        clipboard.CopyRange(image, k, s1, s2 - s1 + 1);
        SetSelection(sel, s1, s2);
        StatusText("GI_AppMess_S_Copy");
        done = true;
        break;

    case RowEdit::Paste: {
        if (!inRange || !clipboard.HoldsKind(k)) break;
        // Paste starts at rec's row and is cut at the range end: 10 copied rows at x = 125 with
        // rangeLast 127 gives n = 3.
        const int n = std::min(clipboard.Count(), rangeLast - x + 1);
        if (n <= 0) break;
        // Only the rows about to be overwritten are checked, and the question is asked only if one
        // of them is in use.
        if (AnyInUse(image, k, x, x + n - 1) && !Confirm("GI_AppMess_Conv_Overwrite")) break;
        clipboard.PasteRangeRaw(image, k, x, n);
        if (n == 1)
            AppHub().Post(kNotifyRepaintIndex, nullptr, x);
        else
            AppHub().Post(kNotifyRepaintAll, nullptr, 0);
        SetSelection(sel, x, x + n - 1);
        StatusText("GI_AppMess_S_Paste");
        done = true;
        break;
    }

    case RowEdit::CarryUp:
    case RowEdit::CarryDown: {
        const bool down = command == RowEdit::CarryDown;
        // A block already at the range edge has no neighbour to swap with.
        if (!selectionOk || (down ? s2 >= rangeLast : s1 <= rangeFirst)) break;
        const int d = down ? 1 : -1;
        RecordListBuffer neighbour, block;
        // Both copies are taken before any store, so the overlapping paste reads no row it has
        // already written. For 4..6 moving down, rows 4..6 go to 5..7 and the old row 7 goes to 4.
        neighbour.CopyRange(image, k, down ? s2 + 1 : s1 - 1, 1);
        block.CopyRange(image, k, s1, s2 - s1 + 1);
        block.PasteRange(image, k, s1 + d, s2 - s1 + 1);
        neighbour.PasteRange(image, k, down ? s1 : s2, 1);
        SetSelection(sel, s1 + d, s2 + d);
        Focus(sel, down ? s2 + d : s1 + d);
        done = true;
        break;
    }

    case RowEdit::Clear:
        if (!selectionOk || !IsClearable(k)) break;
        // Unlike delete, clear always asks.
        if (!Confirm("GI_AppMess_Conv_Clear")) break;
        ResetRows(image, initial, k, s1, s2);
        StatusText("GI_AppMess_S_Clear");
        done = true;
        break;

    case RowEdit::Delete: {
        if (!selectionOk || !IsClearable(k)) break;
        if (AnyInUse(image, k, s1, s2) && !Confirm("GI_AppMess_Conv_Delete")) break;
        // Channel marks that named a deleted row now name s1.
        ChannelRecord first(&image);
        first.LoadRecord(k, s1);
        ChannelRecord other(&image);
        for (int row = s1 + 1; row <= s2; ++row) {
            other.LoadRecord(k, row);
            first.attribute |= other.attribute & 0x07;
        }
        first.StoreRecord(k, s1);
        // Rows below close the gap: with range 0..9, deleting 3..4 moves 5..9 to 3..7 and resets
        // 8..9.
        if (s2 < rangeLast) {
            RecordListBuffer below;
            below.CopyRange(image, k, s2 + 1, rangeLast - s2);
            below.PasteRange(image, k, s1, rangeLast - s2);
        }
        ResetRows(image, initial, k, rangeLast - (s2 - s1), rangeLast);
        // A delete shows no selection afterwards, only focus on s1.
        sel.selectionFlags &= static_cast<uint8_t>(~RowSelection::kNewSelection);
        Focus(sel, s1);
        AppHub().Post(kNotifyRepaintAll, nullptr, 0);
        StatusText("GI_AppMess_S_Delete");
        done = true;
        break;
    }

    case RowEdit::Insert: {
        if (!selectionOk || !IsClearable(k)) break;
        // The rows checked are the ones that will be pushed past the range end.
        if (AnyInUse(image, k, rangeLast - (s2 - s1), rangeLast) && !Confirm("GI_AppMess_Conv_Overflow")) break;
        // With range 0..9, inserting at 3..4 moves 3..7 to 5..9 and resets 3..4.
        if (s2 < rangeLast) {
            RecordListBuffer moved;
            moved.CopyRange(image, k, s1, rangeLast - s2);
            moved.PasteRange(image, k, s2 + 1, rangeLast - s2);
        }
        ResetRows(image, initial, k, s1, s2);
        AppHub().Post(kNotifyRepaintAll, nullptr, 0);
        SetSelection(sel, s1, s2);
        StatusText("GI_AppMess_S_Insert");
        done = true;
        break;
    }
    }
    // Reloaded whether or not anything was done, since a command may have rewritten rec's row.
    rec.Reload();
    return done;
}
