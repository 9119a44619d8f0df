/*
 * Widget-free helpers for the tree and sheet switching: parsing sheet references, a newest-first
 * list of grid positions with one entry per key, node visibility from option flags, filling
 * overlay formats, and building the memory-channel branch lines. MemoryBranchLines chooses between
 * one bank-free line and per-bank lines from a bit of the image and fills its formats through
 * FormatArgs; BankOfParameters reads the bank number back out of a parameters text.
 */
#include "shell/Navigation.h"

#include "base/TextStore.h"
#include "base/TextUtil.h"
#include "definitions/CellSpec.h"
#include "radio/EepromImage.h"

#include <algorithm>

using namespace deftext;

// Example: "[Grid]Key,Bank 16,3,48" gives style "Grid", key "Key", parameters "Bank 16,3,48". With
// no bracket pair, or "]" before "[", the whole head becomes the key, brackets included.
SheetReference ParseSheetReference(const std::string& reference) {
    SheetReference out;
    const size_t comma = reference.find(',');
    const std::string head = reference.substr(0, comma);
    if (comma != std::string::npos) out.parameters = reference.substr(comma + 1);
    const size_t open = head.find('[');
    const size_t close = head.find(']');
    if (open != std::string::npos && close != std::string::npos && open < close) {
        out.style = head.substr(open + 1, close - open - 1);
        out.key = head.substr(close + 1);
    } else {
        out.key = head;
    }
    return out;
}

// Removing an entry with the same key before inserting at the front keeps one entry per key and
// the newest first.
void SheetHistory::Put(const SheetPosition& position) {
    auto same = std::find_if(entries_.begin(), entries_.end(),
                             [&](const SheetPosition& p) { return p.key == position.key; });
    if (same != entries_.end()) entries_.erase(same);
    entries_.insert(entries_.begin(), position);
}

const SheetPosition* SheetHistory::Find(const std::string& key) const {
    for (const SheetPosition& p : entries_)
        if (p.key == key) return &p;
    return nullptr;
}

// Each flag is tested on its own and any match hides the node, so a node with both Flag1 and Flag2
// is hidden on every model.
bool TreeNodeHidden(int optionFlags, ModelType model, bool makerMode) {
    if ((optionFlags & kOptFlag0) && !makerMode) return true;
    if ((optionFlags & kOptFlag1) && !IsLmrModel(model)) return true;  // removed on PMR models
    if ((optionFlags & kOptFlag2) && IsLmrModel(model)) return true;   // removed on LMR models
    if ((optionFlags & kOptFlag3) && !IsNurvModel(model)) return true;
    return false;
}

// Example: "%s ch %d%%" with {"Lmr", "128"} gives "Lmr ch 128%". A lone "%" at the very end, or
// before any other letter, is copied as it stands.
std::string FormatArgs(const std::string& format, const std::vector<std::string>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out.push_back(c);
            continue;
        }
        const char f = format[i + 1];
        if (f == '%') {
            out.push_back('%');
            ++i;
        } else if (f == 'd' || f == 's') {
            if (next < args.size()) out += args[next];
            ++next;
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<std::string> MemoryBranchLines(TextStore& store, ModelType model, const EepromImage& image) {
    const std::string family = IsLmrModel(model) ? "Lmr" : "Pmr";
    const int banks = Is128Model(model) ? 8 : 16;
    const int channels = Is128Model(model) ? 128 : 256;
    std::vector<std::string> lines;
    lines.push_back(FormatArgs(store.GetText("GI_Tree_Branch_Mch_BankOperation"),
                               {std::to_string(banks), "17"}));
    // The bank-free line takes the family and channel count; otherwise each bank gets a line, e.g.
    // bank 3 fills the format with "3", family, "16", "3", "48".
    if (image.GetByte(0x61) & 0x04) {
        lines.push_back(FormatArgs(store.GetText("GI_Tree_Branch_Mch_Free"),
                                   {family, std::to_string(channels), "17"}));
    } else {
        const std::string format = store.GetText("GI_Tree_Branch_Mch_Bank");
        for (int b = 0; b < banks; ++b) {
            lines.push_back(FormatArgs(format, {std::to_string(b), family, "16", std::to_string(b),
                                                std::to_string(b * 16)}));
        }
    }
    return lines;
}

// Example: "  Bank 16,3,48" skips the leading blanks, finds "Bank" before the first space and
// parses item 1 of "16,3,48", giving 3. Text with no space, another first word or an empty second
// item gives -1.
int BankOfParameters(const std::string& parameters) {
    const std::string_view t = SkipBlanks(parameters);
    const size_t blank = t.find(' ');
    if (blank == std::string_view::npos || t.substr(0, blank) != "Bank") return -1;
    // "Bank count,number,first": the second item names the bank.
    const auto item = Field(t.substr(blank + 1), ',', 1);
    if (!item || Trim(*item).empty()) return -1;
    return static_cast<int>(ParseDecimal(Trim(*item)));
}
