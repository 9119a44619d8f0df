// Codecs built on the generic ones: tones, user tones, beep frequencies,
// code lists, key assignments and the 2-tone decode windows.
#include "cells/DomainCodecs.h"

#include "base/TextStore.h"
#include "cells/DomainText.h"
#include "cells/GenericCodecs.h"
#include "definitions/CellDialogs.h"
#include "definitions/ChoiceIndex.h"
#include "radio/ChannelRecord.h"
#include "radio/EepromImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

using namespace domain;

namespace {
// Labels of the list a choice came from, read back through LinkLabel to tell the lists apart.
constexpr int kLabelFlex0 = 1;
constexpr int kLabelFlex1 = 2;
constexpr int kLabelFlexDtcs = 4;
constexpr int kLabelFlexKeyOpt = 5;

constexpr char kToneList[] = "GI_Sheet_Sel_Mch_CTone";
constexpr char kToneItems[] = "GI_AppItem_Ctcss";
// Tone-list entries for "off" and for DTCS. Any other entry is a CTCSS index, as ChoiceOfTone maps
// it.
constexpr int kToneOff = 52;
constexpr int kToneDtcs = 53;
// Typed code numbers are short, so the list cell's editor is capped at this many characters.
constexpr int kCellListEditorLimit = 10;  // a typed code number is short

void SelectAll(CellContext& ctx) {
    ctx.caretStart = 0;
    ctx.caretLength = static_cast<int>(ctx.displayText.size());
}

// Text of a list entry, or an empty string when the list has none for that value.
std::string ListText(CellCall& call, const std::string& key, int kind, int value) {
    const std::string* text = call.choices.FindChoice(key, kind, value);
    return text ? *text : std::string();
}

// Label -1 and index 0 stand for a call without a linked definition.
int LinkLabel(const CellCall& call) {
    return call.ctx.link != nullptr && call.ctx.link->definition != nullptr ? call.ctx.link->definition->label : -1;
}
int LinkIndex(const CellCall& call) {
    return call.ctx.link != nullptr && call.ctx.link->definition != nullptr ? call.ctx.link->definition->index : 0;
}

// The text is already trimmed and upper-cased, so "OF" and "OFF" both count as off.
bool StartsOff(const std::string& trimmedUpper) { return trimmedUpper.rfind("OF", 0) == 0; }

// ---------------------------------------------------------------- tones

int ChoiceOfTone(const ToneSetting& t) {
    // Off wins over DTCS, which wins over the CTCSS index.
    if (!t.on) return kToneOff;
    return t.dtcs ? kToneDtcs : t.ctcssIndex;
}

// The DTCS entry keeps the code and polarity. Every other entry clears them, and off also sets the
// CTCSS index to 0.
void ApplyToneChoice(ToneSetting& t, int index) {
    if (index == kToneDtcs) {  // the list's DTCS entry keeps the code and polarity
        t.on = true;
        t.dtcs = true;
        return;
    }
    t.dtcs = false;
    t.inverted = false;
    t.dtcsCode = 0;
    t.on = index != kToneOff;
    t.ctcssIndex = index == kToneOff ? 0 : index;
}

// The items of the tone name table, numbered across all its lines.
std::vector<std::string> ToneItems(TextStore& store) {
    std::vector<std::string> items;
    for (int n = 0; n < 256; ++n) {
        std::string line;
        if (n == 0) line = store.GetLine(kToneItems, 0);
        else if (!store.TryGetLine(kToneItems, n, line)) break;
        if (!line.empty() && line[0] == '#') break;
        size_t pos = 0;
        while (true) {
            const size_t comma = line.find(',', pos);
            items.push_back(Upper(Trim(line.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos))));
            if (comma == std::string::npos) break;
            pos = comma + 1;
        }
    }
    return items;
}

// A typed tone: a DTCS code, or the first tone name that begins with it.
bool CommitTone(CellCall& call, ToneSetting& tone) {
    // Blank input is ignored without a refusal. A DTCS code is tried before the tone names.
    const std::string typed = Upper(Trim(call.ctx.inputText));
    if (typed.empty()) return false;
    if (const auto dtcs = ParseDtcs(typed)) {
        tone.on = true;
        tone.dtcs = true;
        tone.inverted = dtcs->inverted;
        tone.dtcsCode = dtcs->code;
        tone.ctcssIndex = 0;
        return true;
    }
    const std::vector<std::string> items = ToneItems(call.text);
    int first = -1;
    int count = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].compare(0, typed.size(), typed) == 0) {
            if (first < 0) first = static_cast<int>(i);
            ++count;
        }
    }
    // A single prefix match always counts. Several matches count only for two or more typed
    // characters, and then the first matching tone wins. A single typed character that fits
    // several tones is refused.
    if (count == 1 || (count > 1 && typed.size() > 1)) {
        ApplyToneChoice(tone, first);
        return true;
    }
    if (count == 0) {
        RefuseInput("\"" + typed + "\" is neither a tone of the list nor a DTCS code such as 023N or 023I.");
    } else {
        RefuseInput("\"" + typed + "\" fits several tones; type more of it.");
    }
    return false;
}

std::string ToneText(CellCall& call, const ToneSetting& t) {
    if (t.on && t.dtcs) return FormatDtcs(t.dtcsCode, t.inverted);
    return ListText(call, kToneList, kLabelFlex0, ChoiceOfTone(t));
}
}  // namespace

int ToneCell(CellCall& call, bool transmit) {
    CellContext& ctx = call.ctx;
    ChannelRecord& rec = call.record;
    ToneSetting& tone = transmit ? rec.txTone : rec.rxTone;
    const bool isDtcs = tone.on && tone.dtcs;

    // A pick in the DTCS list does not touch the record; it only refills the open editor. The
    // picked code is masked to 9 bits, and the polarity is kept only when the tone is already
    // DTCS.
    if (call.Chosen() && LinkLabel(call) == kLabelFlexDtcs) {
        // A code picked in the DTCS list goes back into the open editor.
        ctx.displayText = FormatDtcs(LinkIndex(call) & 0x1FF, isDtcs && tone.inverted);
        SelectAll(ctx);
        if (ctx.editorFeedback) ctx.editorFeedback(ctx.displayText, 0, static_cast<int>(ctx.displayText.size()), 0);
        return 0;
    }

    // A receive edit is copied to transmit when both tones were equal before, so transmit follows
    // receive.
    const bool equalBefore = rec.rxTone == rec.txTone;
    const int key = call.Interactive() ? ctx.key : kKeyNone;
    int changed = 0;
    if (call.Committed()) {
        changed = CommitTone(call, tone) ? 1 : 0;
    } else if (isDtcs && (key == kKeySpace || key == kKeyBackSpace)) {
        tone.inverted = !tone.inverted;
        changed = 1;
    } else if (key > kKeySpace && key <= '~') {
        call.OpenEditor(std::string(1, static_cast<char>(key)), true);
        return 0;
    } else {
        int index = ChoiceOfTone(tone);
        if (ChoiceCell(call, kToneList, kLabelFlex0, index)) {
            ApplyToneChoice(tone, index);
            changed = 1;
        }
    }
    if (changed && !transmit && equalBefore) rec.txTone = rec.rxTone;

    // Transmit shows "<-" for an active tone that equals receive, but only on a plain display call
    // with no key and no commit. The display mode follows the arrow.
    const bool arrow = transmit && tone.on && rec.txTone == rec.rxTone && ctx.key == kKeyNone &&
                       ctx.commitMode == kCommitNone;
    ctx.displayText = arrow ? "<-" : ToneText(call, tone);
    // The caret is left alone when an editor was just opened.
    if (call.result != kResultEditor) SelectAll(ctx);
    if (transmit) SetDisplayMode(ctx.definition, arrow ? 1 : 2);
    return changed;
}

// ---------------------------------------------------------------- user CTCSS, user tones, beeps

int UserCtcssCell(CellCall& call) {
    constexpr int kDivider = 0x1A6;
    constexpr int kExponent = 0x1A7;
    // Tenths of a hertz = 2^e * 96000 / divider, with a divider of 0 read as 1 and the exponent
    // capped at 2. For example, divider 160 with exponent 0 gives 600, which is 60.0 Hz.
    int k = call.image.GetByte(kDivider);
    if (k == 0) k = 1;
    const int e = std::min<int>(call.image.GetByte(kExponent), 2);
    int tenths = (1 << e) * 96000 / k;
    DecimalOptions o;
    o.storedDecimals = 1;
    o.shownDecimals = 1;
    o.min = 60.0;
    o.max = 300.0;
    if (!DecimalCell(call, tenths, o)) return 0;
    // The finest divider that still fits in a byte.
    const double f = tenths / 10.0;
    // Takes the largest exponent whose rounded divider fits in a byte. For 100.0 Hz, exponent 2
    // needs 384 and does not fit, while exponent 1 needs 192 and reads back as exactly 1000
    // tenths.
    for (int ee = 2; ee >= 0; --ee) {
        const double kk = std::floor((1 << ee) * 9600.0 / f + 0.5);
        if (kk >= 0 && kk <= 255) {
            call.image.SetByte(kDivider, static_cast<uint8_t>(kk));
            call.image.SetByte(kExponent, static_cast<uint8_t>(ee));
            break;
        }
    }
    return 1;
}

namespace {
constexpr int kToneMin = 400;
constexpr int kToneMax = 3000;

bool Stepping(const CellCall& call) {
    return call.Interactive() && (call.ctx.key == kKeySpace || call.ctx.key == kKeyBackSpace);
}

// Writes value through set/get until what the image holds moves away from
// before: the stored resolution is coarser than 1 Hz, so one step alone can
// round back to the same bytes.
template <class Set, class Get>
void StepUntilMoved(const CellCall& call, int value, int before, Set set, Get get) {
    // Space steps up and BackSpace steps down. The loop below stops at the 400-3000 Hz range.
    const int step = call.ctx.key == kKeySpace ? 1 : -1;
    set(value);
    while (get() == before && value + step >= kToneMin && value + step <= kToneMax) {
        value += step;
        set(value);
    }
}
}  // namespace

int UserToneEncodeCell(CellCall& call) {
    ChannelRecord& rec = call.record;
    // StoreAndReload writes the record and reads it back, so after each set the field holds what
    // the image can keep.
    const int before = rec.encodeFrequency;
    int value = before;
    const bool stepping = Stepping(call);
    if (!IntegerCell(call, value, kToneMin, kToneMax)) return 0;
    auto set = [&rec](int v) {
        rec.encodeFrequency = v;
        rec.StoreAndReload();
    };
    auto get = [&rec] { return rec.encodeFrequency; };
    if (stepping) StepUntilMoved(call, value, before, set, get);
    else set(value);

    // The decode window follows the tone: 2 % either side, inside the range.
    const int f = rec.encodeFrequency;
    // For 1000 Hz the window target is 980 to 1021, clamped to 400-3000.
    const int low = std::max(kToneMin, static_cast<int>(0.98 * f));
    const int high = std::min(kToneMax, static_cast<int>(1.02 * f + 1));
    int v = low;
    // Lowers the stored low bound until its read-back is at or below the target, so the window
    // never ends up narrower than asked. At most 64 tries, and v stays positive. The high bound
    // below rises in the same way.
    for (int guard = 0; guard < 64 && v > 0; ++guard, --v) {
        rec.decodeLow[0] = v;
        rec.StoreAndReload();
        if (rec.decodeLow[0] <= low) break;
    }
    v = high;
    for (int guard = 0; guard < 64; ++guard, ++v) {
        rec.decodeHigh[0] = v;
        rec.StoreAndReload();
        if (rec.decodeHigh[0] >= high) break;
    }
    // The decode bounds changed too, so the other cells of the record must be redrawn.
    call.resultFlags |= kChangedOthers;
    call.ctx.displayText = std::to_string(rec.encodeFrequency);
    SelectAll(call.ctx);
    return 1;
}

int UserToneDecodeCell(CellCall& call, bool high) {
    ChannelRecord& rec = call.record;
    int& field = high ? rec.decodeHigh[0] : rec.decodeLow[0];
    const int before = field;
    int value = before;
    const bool stepping = Stepping(call);
    int changed = IntegerCell(call, value, kToneMin, kToneMax);
    if (changed) {
        auto set = [&rec, &field](int v) {
            field = v;
            rec.StoreAndReload();
        };
        auto get = [&field] { return field; };
        if (stepping) StepUntilMoved(call, value, before, set, get);
        else set(value);
        call.ctx.displayText = std::to_string(field);
        SelectAll(call.ctx);
    }
    // The conflict mark is set on every call where high is below low, not only after an edit.
    if (rec.decodeHigh[0] < rec.decodeLow[0]) call.ctx.flags |= kFlagConflict;
    return changed;
}

int UserToneLengthCell(CellCall& call, int address) {
    const int n = call.image.GetByte(address);
    // The byte counts units of 9.125 ms. For example, 100 shows as 913 ms, and 2327 ms is about
    // 255 units.
    int ms = static_cast<int>(std::floor(n * 9.125 + 0.5));
    if (!TimerCell(call, ms, 1000, 0, 2327, false)) return 0;
    // Stored back as the nearest whole unit, clamped to a byte.
    const int stored = std::clamp(static_cast<int>(std::floor(ms / 9.125 + 0.5)), 0, 255);
    call.image.SetByte(address, static_cast<uint8_t>(stored));
    return 1;
}

int BeepFrequencyCell(CellCall& call, int address) {
    // Shown frequency = 76800 / (n + 1) and stored byte = 76800 / f - 1, both rounded. For
    // example, n=63 is 1200 Hz. At high frequencies the steps are coarse (n=25 is 2954 Hz, n=26 is
    // 2844 Hz), which is why stepping goes through StepUntilMoved.
    auto shown = [](int n) { return static_cast<int>(std::floor(76800.0 / (n + 1) + 0.5)); };
    auto stored = [](int f) { return std::clamp(static_cast<int>(std::floor(76800.0 / f + 0.5)) - 1, 0, 255); };
    const int n = call.image.GetByte(address);
    const int before = shown(n);
    int value = before;
    const bool stepping = Stepping(call);
    if (!IntegerCell(call, value, kToneMin, kToneMax)) return 0;
    auto set = [&](int f) { call.image.SetByte(address, static_cast<uint8_t>(stored(f))); };
    auto get = [&] { return shown(call.image.GetByte(address)); };
    if (stepping) StepUntilMoved(call, value, before, set, get);
    else set(value);
    // Shows the read-back frequency, not the typed one.
    call.ctx.displayText = std::to_string(get());
    SelectAll(call.ctx);
    return 1;
}

// ---------------------------------------------------------------- code lists

namespace {
// The common-code and two-level codecs: codes first..last show as numbers,
// other values as entries of the first list; its entry `codeEntry` opens
// the second list.
struct TwoLists {
    std::string first;
    std::string second;
    // Entry of the first list that opens the second list. The codes firstCode..lastCode display as
    // plain numbers.
    int codeEntry = 1;
    int firstCode = 1;
    int lastCode = 32;
};

int TwoListCell(CellCall& call, int& value, const TwoLists& l) {
    CellContext& ctx = call.ctx;
    int changed = 0;
    if (call.Chosen()) {
        const int label = LinkLabel(call);
        const int index = LinkIndex(call);
        if (label == kLabelFlex0) {
            // From the first list, the code entry opens the second list on the current value, and
            // any other entry is stored as it is. A pick from the second list is always stored.
            if (index == l.codeEntry) {
                if (call.dialogs != nullptr) {
                    call.dialogs->OpenChoiceList(ctx, l.second, kLabelFlex1, value);
                    call.result = kResultDialog;
                }
            } else {
                value = index;
                changed = 1;
            }
        } else if (label == kLabelFlex1) {
            value = index;
            changed = 1;
        }
    } else if (call.Committed()) {
        const std::string typed = Upper(Trim(ctx.inputText));
        std::string digits = KeepDigits(typed);
        // "OFF" stores 0. Digits are cut to nine so atol stays in range, and a nonzero number is
        // clamped to the code range: "40" with codes 1-32 stores 32.
        if (StartsOff(typed)) digits = "0";
        if (digits.empty()) {
            if (!typed.empty()) {
                RefuseInput("Type a code number " + std::to_string(l.firstCode) + "-" + std::to_string(l.lastCode) +
                            " or \"off\".");
            }
        } else {
            if (digits.size() > 9) digits.resize(9);
            const long number = std::atol(digits.c_str());
            value = number == 0 ? 0 : static_cast<int>(std::clamp<long>(number, l.firstCode, l.lastCode));
            changed = 1;
        }
    } else if (call.Interactive()) {
        const int key = ctx.key;
        // A digit, "." or "o" starts typing in the editor.
        if (IsDigit(key) || key == '.' || key == 'o' || key == 'O') {
            call.OpenEditor(std::string(1, static_cast<char>(key)), true);
            return 0;
        }
        if (key == kKeySpace || key == kKeyBackSpace) {
            const int step = key == kKeySpace ? 1 : -1;
            int next = call.choices.StepChoice(l.first, kLabelFlex0, value, step);
            // Stepping skips the code entry, because that entry opens a list instead of being a
            // value.
            if (next == l.codeEntry) next = call.choices.StepChoice(l.first, kLabelFlex0, next, step);
            value = next;
            changed = 1;
        } else if (key == kKeyEnter && call.dialogs != nullptr) {
            call.dialogs->OpenChoiceList(ctx, l.first, kLabelFlex0, value);
            call.result = kResultDialog;
        }
    }
    if (value >= l.firstCode && value <= l.lastCode) ctx.displayText = std::to_string(value);
    else ctx.displayText = ListText(call, l.first, kLabelFlex0, value);
    SelectAll(ctx);
    return changed;
}
}  // namespace

int CommonCodeCell(CellCall& call, int& value) {
    TwoLists l;
    l.first = "GI_Sheet_Sel_RxC_AbcSel";
    l.second = "GI_Sheet_Sel_RxC_AbcCode";
    l.codeEntry = 1;
    l.firstCode = 1;
    l.lastCode = 32;
    return TwoListCell(call, value, l);
}

int TwoLevelCodeCell(CellCall& call, int& value, const std::string& firstList, const std::string& secondList) {
    TwoLists l;
    l.first = firstList;
    l.second = secondList;
    // g: the first entry of the first list's last line that has one; m: the
    // highest code of the second list.
    const std::vector<ListEntry> first = SectionEntries(call.text, firstList, kLabelFlex0);
    int lastLine = -1;
    int g = 1;
    for (const ListEntry& e : first) {
        if (e.line > lastLine) {
            lastLine = e.line;
            g = e.value;
        }
    }
    int m = g;
    for (const ListEntry& e : SectionEntries(call.text, secondList, kLabelFlex1)) m = std::max(m, e.value);
    l.codeEntry = g;
    l.firstCode = g;
    l.lastCode = m;
    return TwoListCell(call, value, l);
}

int CellListCell(CellCall& call, int& value, const std::string& listKey, int key) {
    CellContext& ctx = call.ctx;
    if (call.Committed()) {
        const std::string typed = Upper(Trim(ctx.inputText));
        double number = 0;
        // Blank input changes nothing.
        if (typed.empty()) return 0;
        if (!StartsOff(typed)) {
            const std::string kept = Keep(typed, "0123456789.-");
            // Text starting with "O" but not "OF", or text with no digit, is refused. Off is
            // matched as the number 0.
            if (typed[0] == 'O' || KeepDigits(kept).empty()) {
                RefuseInput("\"" + typed + "\" is not a code of the list: type its number.");
                return 0;
            }
            number = std::strtod(kept.c_str(), nullptr);
        }
        const std::vector<ListEntry> entries = SectionEntries(call.text, listKey, key);
        const ListEntry* best = nullptr;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (const ListEntry& e : entries) {
            // Each entry's text is parsed as a number, and the first entry with the smallest
            // distance wins. For example, typed 68 against "67.0" and "69.3" picks 67.0. Entry
            // text that is not a number parses as 0.
            const double d = std::fabs(std::strtod(Trim(e.text).c_str(), nullptr) - number);
            if (d < bestDistance) {
                bestDistance = d;
                best = &e;
            }
        }
        if (best == nullptr) {
            RefuseInput("The list has no entries.");
            return 0;
        }
        value = best->value;
        ctx.displayText = ListText(call, listKey, key, value);
        SelectAll(ctx);
        return 1;
    }
    // A digit or "o" opens a short editor. Every other case is an ordinary list cell.
    if (call.Interactive() && (IsDigit(ctx.key) || ctx.key == 'o' || ctx.key == 'O')) {
        call.OpenEditor(std::string(1, static_cast<char>(ctx.key)), true, kCellListEditorLimit);
        return 0;
    }
    return ChoiceCell(call, listKey, key, value);
}

// ---------------------------------------------------------------- key assignment

namespace {
// Image byte holding one high/low flag per option type. Type t uses bit 4+t, so types 1-3 use bits
// 5-7.
constexpr int kKeyOptions = 0x60;
int OptionType(int code) {
    switch (code) {
    // Two codes share each option type, and so they share its flag.
    case 29: case 32: return 1;
    case 30: case 33: return 2;
    case 31: case 34: return 3;
    default: return 0;
    }
}
std::string KeyList(const ModelFacts& f) {
    if (f.model == ModelType::NurvPmr) return "GI_Sheet_Sel_Keys_Nurv";
    if (f.model == ModelType::Pmr128 || f.model == ModelType::Pmr256) return "GI_Sheet_Sel_Keys_Pmr";
    return "GI_Sheet_Sel_Keys_Lmr";
}
}  // namespace

int KeyAssignCell(CellCall& call, int address) {
    CellContext& ctx = call.ctx;
    const std::string list = KeyList(call.facts);
    int code = call.image.GetByte(address);
    int changed = 0;
    // An answer from the high/low list sets the flag for a nonzero index and clears it for zero.
    // It acts only while the key's code has an option type.
    if (call.Chosen() && LinkLabel(call) == kLabelFlexKeyOpt) {
        const int t = OptionType(code);
        if (t != 0) {
            const uint8_t bit = static_cast<uint8_t>(1u << (4 + t));
            const uint8_t old = call.image.GetByte(kKeyOptions);
            call.image.SetByte(kKeyOptions, LinkIndex(call) != 0 ? old | bit : old & ~bit);
            call.resultFlags |= kChangedOthers;
            changed = 1;
        }
    } else {
        const bool fromList = call.Chosen();
        if (ChoiceCell(call, list, kLabelFlex0, code)) {
            call.image.SetByte(address, static_cast<uint8_t>(code));
            changed = 1;
            const int t = OptionType(code);
            // Only a code picked from the list opens the high/low list, seeded with the current
            // flag. Typed or stepped codes do not open it.
            if (fromList && t != 0 && call.dialogs != nullptr) {
                const int flag = (call.image.GetByte(kKeyOptions) >> (4 + t)) & 1;
                call.dialogs->OpenChoiceList(ctx, "GI_Sheet_Sel_KeyDisp_KeyOpt_HL", kLabelFlexKeyOpt, flag);
                call.result = kResultDialog;
            }
        }
    }
    std::string text = ListText(call, list, kLabelFlex0, code);
    // Codes with an option show their flag as " /H" or " /L".
    if (const int t = OptionType(code)) text += (call.image.GetByte(kKeyOptions) >> (4 + t)) & 1 ? " /H" : " /L";
    ctx.displayText = text;
    SelectAll(ctx);
    return changed;
}

// ---------------------------------------------------------------- 2-tone

namespace {
// Window centre in tenths of a hertz, truncated and clamped to 2500-32995. For example, bounds 970
// and 1030 give 10000, which is 1000.0 Hz.
int TenthsOf(int low, int high) {
    const int c = static_cast<int>((low + high) / 2.0 * 10);
    if (c <= 2500) return 2500;
    if (c > 32994) return 32995;
    return c;
}

// Finds the stored window whose centre comes nearest to c (0.1 Hz units),
// trying small offsets and nudges because the image keeps the bounds coarsely.
void SearchWindow(ChannelRecord& rec, int tone, int c) {
    auto write = [&](int low, int high) {
        rec.decodeLow[tone] = low;
        rec.decodeHigh[tone] = high;
        rec.StoreAndReload();
    };
    // The first try is a ±3% window. If the search below finds nothing closer, it is written back
    // at the end.
    write(static_cast<int>(RoundHalfEven(c * 0.97 / 10)), static_cast<int>(RoundHalfEven(c * 1.03 / 10)));
    const double f = std::clamp(c / 10.0, 250.0, 3300.0);
    // Offsets step in 0.5 Hz up to 0.15% of f, and nudges in whole hertz up to about 0.05% of f
    // plus one. For f=1000 this gives offsets 0, +0.5, -0.5, +1, -1 and nudges 0, +1, -1.
    const int a = static_cast<int>(0.0015 * f);
    const int s = static_cast<int>(0.0005 * f + 1);
    double best = 10000;
    int bestLow = rec.decodeLow[tone];
    int bestHigh = rec.decodeHigh[tone];
    // Both loops stop as soon as a stored window centres exactly on f. Each candidate costs one
    // store and reload.
    for (int i = 0; best > 0.00001; ++i) {
        const double o = i == 0 ? 0.0 : ((i + 1) / 2) * 0.5 * (i % 2 ? 1 : -1);
        if (std::fabs(o) > a) break;
        for (int j = 0; best > 0.00001; ++j) {
            const int nudge = j == 0 ? 0 : ((j + 1) / 2) * (j % 2 ? 1 : -1);
            if (std::abs(nudge) > s) break;
            const int high = static_cast<int>(RoundHalfEven((f + o) * 1.03 + nudge));
            const int low = static_cast<int>(RoundHalfEven((f + o) * 0.97 + nudge));
            write(low, high);
            const double d = std::fabs((rec.decodeLow[tone] + rec.decodeHigh[tone]) / 2.0 - f);
            if (d < best) {
                best = d;
                bestLow = low;
                bestHigh = high;
            }
        }
    }
    // Leaves the record holding the best window found.
    write(bestLow, bestHigh);
}
}  // namespace

int TwoToneDecodeCell(CellCall& call, int tone) {
    CellContext& ctx = call.ctx;
    ChannelRecord& rec = call.record;
    // Only tones 0 and 1 are served, and a record with index 0 shows an empty cell without edits.
    if (tone < 0 || tone > 1 || rec.index == 0) {
        ctx.displayText.clear();
        return 0;
    }
    int c = TenthsOf(rec.decodeLow[tone], rec.decodeHigh[tone]);
    int changed = 0;
    if (Stepping(call)) {
        // Each step must move the stored window, however coarse it is.
        const int step = ctx.key == kKeySpace ? 1 : -1;
        const int beforeLow = rec.decodeLow[tone];
        const int beforeHigh = rec.decodeHigh[tone];
        // Moves the target one tenth at a time until the stored window changes. The call counts as
        // a change even if the range end is reached first.
        for (int target = c + step; target >= 2500 && target <= 32995; target += step) {
            SearchWindow(rec, tone, target);
            if (rec.decodeLow[tone] != beforeLow || rec.decodeHigh[tone] != beforeHigh) break;
        }
        changed = 1;
    } else {
        DecimalOptions o;
        o.storedDecimals = 1;
        o.shownDecimals = 1;
        o.min = 250.0;
        o.max = 3299.5;
        if (DecimalCell(call, c, o)) {
            SearchWindow(rec, tone, c);
            changed = 1;
        }
    }
    // The text is redrawn from the stored bounds only after a change, so the typed value is not
    // shown when it could not be kept exactly.
    if (changed) {
        const int shown = TenthsOf(rec.decodeLow[tone], rec.decodeHigh[tone]);
        char buf[24];
        std::snprintf(buf, sizeof buf, "%3d.%d", shown / 10, shown % 10);
        ctx.displayText = buf;
        SelectAll(ctx);
    }
    return changed;
}

int TwoToneCodeTypeCell(CellCall& call) {
    constexpr int kType = 0x340;
    // A low nibble of 1 means type 1, and anything else type 0.
    int type = (call.image.GetByte(kType) & 0x0F) == 1 ? 1 : 0;
    if (!ChoiceCell(call, "GI_Sheet_Sel_2T_Code_Type", kLabelFlex0, type)) return 0;
    // A new type starts the 2-tone table afresh.
    call.image.SetByte(kType, type == 1 ? 0x01 : 0x0F);
    // The four table bytes after the type are reset to 0xFF, and the redraw flag below covers the
    // cells that show them.
    for (int a = kType + 1; a <= kType + 4; ++a) call.image.SetByte(a, 0xFF);
    call.resultFlags |= kChangedOthers;
    return 1;
}
