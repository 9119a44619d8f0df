#pragma once
// Copies of consecutive decoded rows, and the row edit commands of the
// record sheets (copy, paste, carry up / down, clear, delete, insert) that
// work on whole records so that a row moved elsewhere is re-encoded for
// its new place.
#include "radio/ChannelRecord.h"

#include <cstdint>
#include <vector>

class EepromImage;

class RecordListBuffer {
public:
    void ClearBuffer();
    // Loads rows first ... first + count - 1 of kind k from image.
    void CopyRange(const EepromImage& image, int k, int first, int count);
    bool HoldsKind(int k) const { return kind_ != 0 && kind_ == k; }
    // Stores copy i at first + i, i < min(count, n); channel marks travel
    // with a record, the bits of its place are the target's.
    void PasteRange(EepromImage& image, int k, int first, int n);
    // As PasteRange, but every attribute bit is the target's.
    void PasteRangeRaw(EepromImage& image, int k, int first, int n);

    int Kind() const { return kind_; }
    int First() const { return first_; }
    int Count() const { return count_; }
    const ChannelRecord& Record(int i) const { return records_[static_cast<size_t>(i)]; }

private:
    std::vector<ChannelRecord> records_;
    int kind_ = 0;
    int first_ = 0;
    int count_ = 0;
    bool keepAttributes_ = false;
    ChannelRecord scratch_;
};

// The row selection the grid hands in and the commands hand back.
struct RowSelection {
    static constexpr uint8_t kMultiRow = 0x01;   // a multi-row selection exists
    static constexpr uint8_t kNewSelection = 0x02;  // a command set the selection to show
    uint8_t selectionFlags = 0;
    int selectionFirst = 0;
    int selectionLast = 0;
    // Focus moved to another row by the command.
    int redirect = 0;
    int resultIndex = 0;
};

enum class RowEdit { Copy, Paste, CarryUp, CarryDown, Clear, Delete, Insert };

// Notification ids the commands post.
constexpr uint8_t kNotifyStatusText = 4;
constexpr uint8_t kNotifyRepaintAll = 13;
constexpr uint8_t kNotifyRepaintIndex = 16;

// Runs one row edit command on rec's image, for rec's kind and row, inside
// rangeFirst..rangeLast. Emptied rows take the records of initial (the
// model's initial image). Confirmations go through AppPrompt(); repaints and
// status texts through AppHub(). rec is reloaded afterwards. Returns false
// when nothing was done (out of range, wrong clipboard, cancelled).
bool RunRowEdit(RowEdit command, RowSelection& selection, ChannelRecord& rec, int rangeFirst, int rangeLast,
                RecordListBuffer& clipboard, const EepromImage& initial);
