#pragma once
// The widget-free half of the navigation tree and the sheet switching:
// sheet references, the remembered grid positions, which outline nodes a
// model shows, and the definition lines of the memory-channel branches.
#include "radio/MemoryMap.h"

#include <string>
#include <vector>

class EepromImage;
class TextStore;

// "[Style]Key,parameters": everything before the first comma is the head;
// inside it the text between "[" and "]" is the style, the rest the key.
struct SheetReference {
    std::string style;
    std::string key;
    std::string parameters;
};
SheetReference ParseSheetReference(const std::string& reference);

// Where a sheet's grid stood when the sheet was last closed.
struct SheetPosition {
    std::string key;
    int col = -1, row = -1;
    int leftCol = -1, topRow = -1;
};

// Newest first, one entry per definition key (exact comparison), unbounded.
// Bank sheets of one family share their key and so share one entry.
class SheetHistory {
public:
    void Put(const SheetPosition& position);
    // nullptr when the key was never remembered.
    const SheetPosition* Find(const std::string& key) const;
    const SheetPosition* Newest() const { return entries_.empty() ? nullptr : &entries_.front(); }
    int Count() const { return static_cast<int>(entries_.size()); }

private:
    std::vector<SheetPosition> entries_;
};

// Option flags of a tree node (Flag0..Flag3 of its cell) that hide it.
bool TreeNodeHidden(int optionFlags, ModelType model, bool makerMode);

// The definition lines added under the memory-channel node: the bank
// operation, then one line per bank, or one bank-free line when byte 0x61
// bit 2 is set. Formats come from line 0 of the GI_Tree_Branch_Mch_* keys.
std::vector<std::string> MemoryBranchLines(TextStore& store, ModelType model, const EepromImage& image);

// Fills "%d" and "%s" of an overlay format in order from args ("%%" gives
// "%"); a missing argument gives nothing and any other "%" stays as it is,
// so a damaged definition cannot read past the arguments.
std::string FormatArgs(const std::string& format, const std::vector<std::string>& args);

// "Bank" then a non-empty item at the front of a bank sheet's parameters:
// the bank number, else -1.
int BankOfParameters(const std::string& parameters);
