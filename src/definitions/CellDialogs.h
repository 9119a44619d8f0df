#pragma once
// The small windows a cell opens (choice list, bit dialog, text entry, dot
// editor). The cell dispatcher asks for them through this interface; the
// sheet windows implement it, tests implement it with scripted fakes. Every
// dialog reports back later as an edit call on `origin` with commit mode 2
// (kCommitChoice) and `link` carrying the answer; a cancelled dialog reports
// nothing.
#include "definitions/CellContext.h"

#include <cstdint>
#include <string>

class CellDialogs {
public:
    virtual ~CellDialogs() = default;

    // A choice list (overlay list key and kind) opened on the current value.
    // Answer: link label = kind (or the list's pseudo-label), link index = value.
    virtual void OpenChoiceList(CellContext& origin, const std::string& listKey, int kind,
                                int currentValue) = 0;
    // The members lo..hi of a set; member k is bit (26 - k) of `set`.
    // headerMode: 0 decimal, 1 hexadecimal, 2 decimal with 10 shown as 0.
    // sheetKey empty: the built-in bit dialog sheet. Answer: link label Flex0,
    // inputText = the new set as a decimal number.
    virtual void OpenBitDialog(CellContext& origin, uint32_t set, int lo, int hi, int headerMode,
                               int markStyle, const std::string& sheetKey) = 0;
    // A fixed-length character field (bytes in the radio's character code),
    // with the 80 bytes of the user character patterns for the preview.
    // Answer: link label Flex0, inputText = the new text.
    virtual void OpenTextEntry(CellContext& origin, const std::string& bytes, int length,
                               const uint8_t* patterns, bool selectAll) = 0;
    // The dot editor of one user character: 40 characters "0"/"1", row-major
    // 8 rows x 5 columns. Answer: link label Flex0, inputText = the 40 dots.
    virtual void OpenDotEditor(CellContext& origin, const std::string& dots, int dotSize) = 0;
};
