#pragma once
// The bit dialog's own sheet definition, held in memory and read through a
// private text store: a header row of bit numbers and a row of selectable
// cells bound to CL_FBits with indexes 1 ... N.
#include "base/TextStore.h"

#include <string>
#include <vector>

enum class BitNumbering {
    Decimal,    // bit numbers as "%d"
    Hex,        // as "%X"
    TenAsZero,  // as "%d", with 0 shown for bit 10
};

class BitDialogDefinition {
public:
    static constexpr const char* kSheetKey = "GI_Sheet_FBitsR";

    // lo and hi: the first and last bit number (hi >= lo).
    BitDialogDefinition(int lo, int hi, BitNumbering numbering = BitNumbering::Decimal);
    BitDialogDefinition(const BitDialogDefinition&) = delete;
    BitDialogDefinition& operator=(const BitDialogDefinition&) = delete;

    const std::vector<std::string>& Lines() const { return lines_; }
    // A store fed from the lines; valid as long as this object.
    TextStore& Store() { return store_; }

private:
    std::vector<std::string> lines_;
    std::vector<const char*> pointers_;
    TextStore store_;
};
