// Signalling codes: DTMF and 5-tone codes, digit strings, number sets,
// special tone digits, channel attributes and the MSK individual range.
#include "cells/DomainCodecs.h"

#include "cells/DomainText.h"
#include "cells/MskAddressPlan.h"
#include "definitions/CellDialogs.h"
#include "radio/ChannelRecord.h"
#include "radio/EepromImage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace domain;

namespace {
// Maps a stored DTMF digit value to its character: 0-9 as digits, 10-13 as A-D, 14 as "*" and 15
// as "#".
constexpr char kDtmfAlphabet[] = "0123456789ABCD*#";
// Maps a stored 5-tone digit value to its character, with 14 as "E". Value 15 is the filler that
// ends a code, so its entry is never shown.
constexpr char kFiveToneAlphabet[] = "0123456789ABCDE*";
constexpr char kHexAlphabet[] = "0123456789ABCDEF";
// Four code bytes hold eight nibbles, but at most seven digits are kept. The eighth nibble
// therefore always stays at the filler value 15.
constexpr int kFiveToneDigits = 7;
// Label of the first choice list, passed to OpenChoiceList so the answer can be told apart.
constexpr int kLabelFlex0 = 1;

// Selects the whole text so that typing into the cell replaces it.
void ShowAllSelected(CellContext& ctx, const std::string& text) {
    ctx.displayText = text;
    ctx.caretStart = 0;
    ctx.caretLength = static_cast<int>(text.size());
}

// Hex digit value of c in either case, or -1 for any other character. Callers filter the text with
// Keep first, except SpecialToneDigitCell, which refuses a -1.
int NibbleOf(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

// ---------------------------------------------------------------- DTMF

int DtmfCodeCell(CellCall& call) {
    CellContext& ctx = call.ctx;
    ChannelRecord& rec = call.record;
    int changed = 0;
    // A typed code keeps only hex digits, "*" and "#", up to 16 of them. A typed E or F stores 14
    // or 15, the same values as "*" and "#", so it displays as "*" or "#".
    if (call.Committed()) {
        const std::string kept = Upper(Keep(ctx.inputText, "0123456789abcdefABCDEF*#"));
        const int count = std::min<int>(static_cast<int>(kept.size()), 16);
        // Zeroes every slot so that digits of a longer earlier code do not linger past the new
        // count.
        std::fill(std::begin(rec.digits), std::end(rec.digits), 0);
        for (int i = 0; i < count; ++i) {
            const char c = kept[static_cast<size_t>(i)];
            rec.digits[i] = static_cast<uint8_t>(c == '*' ? 14 : c == '#' ? 15 : NibbleOf(c));
        }
        rec.digitCount = count;
        changed = 1;
    }
    std::string text;
    // The clamp and the 0x0F mask below keep the display inside the digit array and the 16-entry
    // alphabet, whatever the record holds.
    const int count = std::clamp(rec.digitCount, 0, 16);
    for (int i = 0; i < count; ++i) text.push_back(kDtmfAlphabet[rec.digits[i] & 0x0F]);
    ShowAllSelected(ctx, text);
    // Keys are handled only for an interactive call in which nothing was committed.
    if (!call.Interactive() || changed) return changed;
    int key = ctx.key;
    // Space and BackSpace open the editor on the current code, as Enter does. A code character
    // opens it seeded with that character.
    if (key == kKeySpace || key == kKeyBackSpace) key = kKeyEnter;
    if (key == kKeyEnter) call.OpenEditor(text, false);
    else if (IsHexDigit(key) || key == '*' || key == '#') call.OpenEditor(std::string(1, static_cast<char>(key)), true);
    return changed;
}

// ---------------------------------------------------------------- 5-tone

namespace {
// The flag byte of a code: bit (7 - i) marks digit i as a "+" digit.
uint8_t& FiveToneFlags(ChannelRecord& rec) { return rec.codeByte; }
}  // namespace

int FiveToneCodeCell(CellCall& call, bool receive) {
    CellContext& ctx = call.ctx;
    ChannelRecord& rec = call.record;
    // Low nibble of the common byte: the digit value that stands for the repeat tone. A typed "*"
    // or "G" stores it, and any stored digit equal to it shows as "*". For example, with repeat 0
    // a typed "0" comes back as "*".
    const int repeat = rec.commonByte & 0x0F;
    int changed = 0;
    if (call.Committed()) {
        // Only receive codes accept "+". F is dropped on the next line because 15 is the filler
        // that ends the code.
        std::string kept = Keep(ctx.inputText, receive ? "0123456789abcdefgABCDEFG*+" : "0123456789abcdefgABCDEFG*");
        kept.erase(std::remove_if(kept.begin(), kept.end(), [](char c) { return c == 'f' || c == 'F'; }), kept.end());
        kept = Upper(kept);
        // Blank input leaves the code as it was. Only non-blank input that filters to nothing is
        // refused.
        if (kept.empty()) {
            if (!Trim(ctx.inputText).empty()) {
                RefuseInput("A 5-tone code uses the digits 0-9, A-E, \"*\" or \"G\" for the repeat tone" +
                            std::string(receive ? " and \"+\"." : "."));
            }
        } else {
            if (kept.size() > kFiveToneDigits) kept.resize(kFiveToneDigits);
            uint8_t nibbles[8];
            // Unused nibbles stay 15 so that the display stops after the last typed digit.
            std::fill(std::begin(nibbles), std::end(nibbles), 15);
            uint8_t plus = 0;
            for (size_t i = 0; i < kept.size(); ++i) {
                const char c = kept[i];
                int d = 0;
                if (c == '*' || c == 'G') d = repeat;
                else if (c == '+') {
                    d = 0;
                    // A "+" digit is stored as 0 and marked by bit (7 - i) of the flag byte. For
                    // example, "1+3" gives flags 0x40.
                    plus = static_cast<uint8_t>(plus | (0x80u >> i));
                } else d = NibbleOf(c);
                nibbles[i] = static_cast<uint8_t>(d);
            }
            // Packs digits high nibble first. For example, "123" becomes the code bytes 0x12,
            // 0x3F, 0xFF, 0xFF.
            for (int b = 0; b < 4; ++b) rec.code[b] = static_cast<uint8_t>((nibbles[2 * b] << 4) | nibbles[2 * b + 1]);
            // Bit 0 of the flag byte is kept, and bits 7-1 are replaced by the new "+" marks.
            // Transmit codes leave the flag byte alone.
            if (receive) FiveToneFlags(rec) = static_cast<uint8_t>((FiveToneFlags(rec) & 0x01) | plus);
            changed = 1;
        }
    }
    std::string text;
    for (int i = 0; i < kFiveToneDigits; ++i) {
        const uint8_t byte = rec.code[i / 2];
        // The first filler nibble ends the code.
        const int d = (i % 2 == 0) ? byte >> 4 : byte & 0x0F;
        if (d == 15) break;
        // The "+" mark is tested before the repeat value, so a flagged digit shows "+" even though
        // it is stored as 0.
        if (receive && (FiveToneFlags(rec) & (0x80u >> i))) text.push_back('+');
        else if (d == repeat) text.push_back('*');
        else text.push_back(kFiveToneAlphabet[d]);
    }
    ShowAllSelected(ctx, text);
    if (!call.Interactive() || changed) return changed;
    int key = ctx.key;
    if (key == kKeySpace || key == kKeyBackSpace) key = kKeyEnter;
    if (key == kKeyEnter) call.OpenEditor(text, false);
    else if (IsHexDigit(key) || key == '*' || key == 'G' || key == 'g' || key == '#' || key == '+')
        call.OpenEditor(std::string(1, static_cast<char>(key)), true);
    return changed;
}

// ---------------------------------------------------------------- number sets

namespace {
// Bit of member i in a set of n. For n up to 8, members run from bit 7 downwards: with n=4, member
// 0 is bit 7 and member 3 is bit 4. Larger sets run from bit n-1 down to bit 0.
int SetBit(int i, int n) { return n <= 8 ? 7 - i : n - 1 - i; }
bool Member(int set, int i, int n) { return (set >> SetBit(i, n)) & 1; }
void Toggle(int& set, int i, int n) { set ^= 1 << SetBit(i, n); }
// Mask of every member bit. Callers keep any other bits of the set through & ~AllMembers.
int AllMembers(int n) {
    int all = 0;
    for (int i = 0; i < n; ++i) all |= 1 << SetBit(i, n);
    return all;
}

// Typed members: the display form ("1_3") or numbers apart ("1,3,10").
bool ParseMembers(const std::string& text, int a, int b, int& set) {
    const int n = b - a + 1;
    std::string t = Trim(text);
    int result = 0;
    // The display form is exactly n characters of digits and underscores with at least one
    // underscore. The second test also takes n run-together digits with no separators, such as
    // "1234" for 1..4.
    const bool displayForm = static_cast<int>(t.size()) == n && t.find_first_not_of("0123456789_") == std::string::npos &&
                             t.find('_') != std::string::npos;
    if (displayForm || (static_cast<int>(t.size()) == n && n > 1 && t.find_first_of(",; ") == std::string::npos)) {
        for (int i = 0; i < n; ++i) {
            const char c = t[static_cast<size_t>(i)];
            if (c == '_') continue;
            const int number = a + i;
            // Each non-underscore character must be the last digit of the member at its place. For
            // example, with a=1, b=4, "1_3_" gives members 1 and 3. Any mismatch refuses the whole
            // text.
            if (c != static_cast<char>('0' + number % 10)) return false;
            result |= 1 << SetBit(i, n);
        }
        set = result;
        return true;
    }
    // List form: parts are split at commas, semicolons or spaces, and empty parts are skipped.
    // Blank text sets nothing, so committing it empties the set.
    size_t pos = 0;
    while (pos < t.size()) {
        const size_t end = t.find_first_of(",; ", pos);
        const std::string part = t.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (!part.empty()) {
            if (part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos) return false;
            const int number = std::atoi(part.c_str());
            if (number < a || number > b) return false;
            result |= 1 << SetBit(number - a, n);
        }
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    set = result;
    return true;
}
}  // namespace

int NumberSetCell(CellCall& call, int& set, int a, int b, int layout) {
    CellContext& ctx = call.ctx;
    const int n = b - a + 1;
    // Sets of 1 to 26 members only, because the bit dialog numbers members from bit 25 down to bit
    // 0.
    if (n <= 0 || n > 26) {
        ctx.displayText.clear();
        return 0;
    }
    int changed = 0;
    if (call.Chosen()) {
        // The bit dialog numbers its members from 1 at bit 25 downwards.
        const unsigned long long bits = std::strtoull(ctx.link->inputText.c_str(), nullptr, 10);
        // Bits outside the member mask survive the dialog's answer.
        int next = set & ~AllMembers(n);
        for (int i = 0; i < n; ++i) {
            if ((bits >> (25 - i)) & 1) next |= 1 << SetBit(i, n);
        }
        set = next;
        changed = 1;
    } else if (call.Committed()) {
        int parsed = 0;
        if (ParseMembers(ctx.inputText, a, b, parsed)) {
            set = (set & ~AllMembers(n)) | parsed;
            changed = 1;
        } else {
            char reason[96];
            std::snprintf(reason, sizeof reason, "Type the members as numbers %d-%d, for example %d,%d.", a, b, a, b);
            RefuseInput(reason);
        }
    } else if (call.Interactive()) {
        const int key = ctx.key;
        if (IsDigit(key)) {
            // Key "0" stands for 10 and keys 1-9 for themselves. Only members inside a..b toggle,
            // so members above 10 cannot be reached by key.
            const int number = key == '0' ? 10 : key - '0';
            if (number >= a && number <= b) {
                Toggle(set, number - a, n);
                changed = 1;
            }
        } else if (key == kKeySpace) {
            // Space selects every member when none is set, and otherwise clears all. BackSpace
            // inverts the set.
            set = (set & AllMembers(n)) == 0 ? set | AllMembers(n) : set & ~AllMembers(n);
            changed = 1;
        } else if (key == kKeyBackSpace) {
            set ^= AllMembers(n);
            changed = 1;
        } else if (key == kKeyEnter && call.dialogs != nullptr) {
            uint32_t bits = 0;
            for (int i = 0; i < n; ++i) {
                if (Member(set, i, n)) bits |= 1u << (25 - i);
            }
            call.dialogs->OpenBitDialog(ctx, bits, a, b, layout, 0, std::string());
            // Tells the caller that a dialog was opened and its answer will come back as a choice.
            call.result = kResultDialog;
        }
    }
    std::string text;
    // Display: the last digit of each member, or "_", followed by a newline. For example, set
    // {1,3} over 1..4 shows "1_3_". Only one character is selected.
    for (int i = 0; i < n; ++i) text.push_back(Member(set, i, n) ? static_cast<char>('0' + (a + i) % 10) : '_');
    text.push_back('\n');
    ctx.displayText = text;
    ctx.caretStart = 0;
    ctx.caretLength = 1;
    return changed;
}

// ---------------------------------------------------------------- digit strings

int DigitStringCell(CellCall& call, uint32_t& value, int digits, bool hex) {
    CellContext& ctx = call.ctx;
    // At most eight digits, so that every digit fits as a nibble of the 32-bit value.
    digits = std::clamp(digits, 1, 8);
    int changed = 0;
    if (call.Committed()) {
        std::string kept = Keep(ctx.inputText, hex ? "0123456789abcdefABCDEF" : "0123456789");
        if (kept.empty()) {
            if (!Trim(ctx.inputText).empty()) {
                char reason[64];
                std::snprintf(reason, sizeof reason, "Type up to %d %s digits.", digits, hex ? "hexadecimal" : "decimal");
                RefuseInput(reason);
            }
        } else {
            // Short input is padded with leading zeros and long input loses its trailing digits.
            // With 4 digits, "12" becomes "0012" and "123456" becomes "1234".
            if (static_cast<int>(kept.size()) < digits) kept.insert(0, static_cast<size_t>(digits) - kept.size(), '0');
            kept.resize(static_cast<size_t>(digits));
            uint32_t v = 0;
            // Each digit goes into its own nibble in decimal mode too, so decimal values are
            // stored as BCD: "0012" becomes 0x0012.
            for (char c : kept) v = (v << 4) | static_cast<uint32_t>(NibbleOf(c));
            value = v;
            changed = 1;
        }
    }
    std::string text;
    // Most significant nibble first. The hex alphabet also displays BCD digits unchanged.
    for (int i = digits - 1; i >= 0; --i) text.push_back(kHexAlphabet[(value >> (4 * i)) & 0x0F]);
    ShowAllSelected(ctx, text);
    if (!call.Interactive() || changed) return changed;
    int key = ctx.key;
    if (key == kKeySpace || key == kKeyBackSpace) key = kKeyEnter;
    if (key == kKeyEnter) call.OpenEditor(text, false);
    else if (hex ? IsHexDigit(key) : IsDigit(key)) call.OpenEditor(std::string(1, static_cast<char>(key)), true);
    return changed;
}

// ---------------------------------------------------------------- special tone digit

int SpecialToneDigitCell(CellCall& call, int& value, int limit) {
    CellContext& ctx = call.ctx;
    // Digits 0 to limit are accepted, and limit is held to 9..15. Only the first character of the
    // typed text counts: with limit 12, "B" is accepted and "12" stores 1.
    limit = std::clamp(limit, 9, 15);
    int changed = 0;
    if (call.Committed()) {
        const std::string t = Upper(Trim(ctx.inputText));
        const int d = t.empty() ? -1 : NibbleOf(t[0]);
        if (d < 0 || d > limit) {
            if (!t.empty()) RefuseInput(std::string("Type one digit 0-9 or a letter A-") + kHexAlphabet[limit] + ".");
        } else {
            value = d;
            changed = 1;
        }
    }
    // A value outside 0-15 shows as an empty cell.
    const std::string text = value >= 0 && value <= 15 ? std::string(1, kHexAlphabet[value]) : std::string();
    ShowAllSelected(ctx, text);
    if (!call.Interactive() || changed) return changed;
    int key = ctx.key;
    if (key == kKeySpace || key == kKeyBackSpace) key = kKeyEnter;
    if (key == kKeyEnter) call.OpenEditor(text, false);
    else if (IsHexDigit(key) && NibbleOf(static_cast<char>(key)) <= limit) call.OpenEditor(std::string(1, static_cast<char>(key)), true);
    return changed;
}

// ---------------------------------------------------------------- channel attribute

int ChannelAttributeCell(CellCall& call) {
    CellContext& ctx = call.ctx;
    uint8_t& a = call.record.attribute;
    int changed = 0;
    if (call.Chosen()) {
        const uint8_t before = a;
        // The picked entry decides the edit. Entries 1 and 2 only set their bits. Entries 3 and 4
        // each set one of 0x04 and 0x08 and clear the other. Entry 5 toggles 0x10.
        switch (ctx.link->definition != nullptr ? ctx.link->definition->index : 0) {
        case 1: a |= 0x01; break;
        case 2: a |= 0x02; break;
        case 3: a = static_cast<uint8_t>((a | 0x04) & ~0x08); break;
        case 4: a = static_cast<uint8_t>((a & ~0x04) | 0x08); break;
        case 5: a ^= 0x10; break;
        default: break;
        }
        // The attribute flag is raised only when the byte really changed.
        if (a != before) {
            changed = 1;
            call.resultFlags |= kChangedAttribute;
        }
    }
    std::string text;
    if (a & 0x01) text += 'A';
    if (a & 0x02) text += 'B';
    // "E" needs 0x04 set with 0x08 clear. Bit 0x10 has no letter.
    if ((a & 0x04) && !(a & 0x08)) text += 'E';
    ShowAllSelected(ctx, text);
    if (!call.Interactive() || changed) return changed;
    // Only Enter opens the attribute list. The list depends on whether the model facts report bank
    // mode.
    if ((ctx.key == kKeyEnter) && call.dialogs != nullptr) {
        call.dialogs->OpenChoiceList(ctx, call.facts.bankMode ? "GI_Sheet_Sel_Mch_Atr_Bank" : "GI_Sheet_Sel_Mch_Atr_Free",
                                     kLabelFlex0, 0);
        call.result = kResultDialog;
    }
    return changed;
}

// ---------------------------------------------------------------- MSK individual range

void MskIndividualCell(CellCall& call) {
    CellContext& ctx = call.ctx;
    // Rows 0 and 1 only. Row 1 shows one below the group start: a group start of 200 shows "0199
    // (No Edit)". A group start of 0 shows "----" on both rows.
    const int g = call.plan.GroupStart();
    const int row = ctx.definition != nullptr ? ctx.definition->index : 0;
    std::string text;
    if (row != 0 && row != 1) {
        text = "error";
    } else if (g == 0) {
        text = "----";
    } else if (row == 0) {
        text = "0000 (No Edit)";
    } else {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d (No Edit)", g - 1);
        text = buf;
    }
    ShowAllSelected(ctx, text);
}
