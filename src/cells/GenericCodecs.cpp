/*
 * Generic cell codecs for list choices, integers, fixed-point decimals, timers, minute:second
 * times and addresses, plus dash and read-only cells. Each value codec works on a CellCall and an
 * int passed by reference, in one order: first a committed editor text is applied, or refused
 * through RefuseInput when it does not parse. Next, a Space or BackSpace step is applied in
 * interactive calls. Then ctx.displayText is rebuilt and fully selected, and last the editor or a
 * dialog is opened for the pressed key. The return value is 1 when the value changed and 0
 * otherwise, and writing the value back is left to the caller.
 */
#include "cells/GenericCodecs.h"

#include "base/TextStore.h"
#include "definitions/CellDialogs.h"
#include "definitions/CellSpec.h"
#include "definitions/ChoiceIndex.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr uint32_t kDashGrey = 12632256;  // 0xC0C0C0
constexpr int kMaxKept = 9;               // characters of a typed number that count
// Caps a scaled decimal before rounding, so the rounded, stepped value stays well inside int
// before its cast.
constexpr long long kDecimalLimit = (1LL << 30) - 2;

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// The characters of text that belong to allowed, at most limit of them.
std::string Keep(std::string_view text, std::string_view allowed, size_t limit) {
    // Characters outside allowed do not count toward limit, only kept ones do. For example, "1 2
    // 3" with limit 2 gives "12".
    std::string kept;
    for (char c : text) {
        if (kept.size() >= limit) break;
        if (allowed.find(c) != std::string_view::npos) kept.push_back(c);
    }
    return kept;
}

bool HasDigit(std::string_view text) {
    for (char c : text)
        if (IsDigit(static_cast<unsigned char>(c))) return true;
    return false;
}

// The kept characters read as one number. Texts such as "-", "." or "1-2"
// would otherwise read as 0 or silently as a part of what was typed.
std::optional<double> ReadNumber(const std::string& kept) {
    // Text with no digit is refused first. strtod must then consume the whole text, so "1-2" or
    // "1.2.3" gives nullopt instead of a partial number.
    if (!HasDigit(kept)) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(kept.c_str(), &end);
    if (end == kept.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3, because the cast truncates toward
// zero after the shift.
long long RoundHalfAway(double v) { return static_cast<long long>(v < 0 ? v - 0.5 : v + 0.5); }

// Rounds toward negative infinity: -7 / 2 gives -4, where plain / gives -3. b must not be zero.
long long FloorDiv(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// hi is checked first, so when lo > hi the result is lo.
long long Clamp(long long v, long long lo, long long hi) {
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return v;
}

// One step up or down in [lo, hi], wrapping at both ends.
long long StepWrap(long long v, long long delta, long long lo, long long hi) {
    // An overshoot jumps to the far end instead of carrying over. With lo 1 and hi 10, 10 plus 3
    // gives 1, not 3.
    v += delta;
    if (v < lo) v = hi;
    else if (v > hi) v = lo;
    return v;
}

// The loop stops at 18 factors, so the result never exceeds 10^18 and stays within long long.
long long Pow10(int n) {
    long long p = 1;
    for (int i = 0; i < n && i < 18; ++i) p *= 10;
    return p;
}

// Removes up to n trailing "0" characters, and the decimal point when the
// removal reaches it (a number never ends in a bare point).
void TrimZeros(std::string& text, int n) {
    // Example: "12.000" with n 3 becomes "12" once the point is reached, while "12.500" with n 3
    // stops at "12.5".
    if (n <= 0) return;
    for (int removed = 0; removed < n && !text.empty() && text.back() == '0'; ++removed) text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
}

void SelectAll(CellContext& ctx) {
    ctx.caretStart = 0;
    ctx.caretLength = static_cast<int>(ctx.displayText.size());
}

std::string TypedChar(int key) { return std::string(1, static_cast<char>(key)); }

// The typed text is quoted after the message so that the refusal shows exactly what was entered.
void Refuse(const char* what, const std::string& typed) {
    RefuseInput(std::string(what) + ": \"" + typed + "\"");
}

}  // namespace

// ---------------------------------------------------------------- ChoiceCell

int ChoiceCell(CellCall& call, const std::string& listKey, int kind, int& value) {
    // A choice comes from one of two sources. The first is a linked list-dialog commit, taken only
    // when its label equals kind and FindChoice knows the index. The second is Space or BackSpace
    // moving through the list with StepChoice. Enter opens the list dialog only when nothing
    // changed, and kResultDialog is set.
    CellContext& ctx = call.ctx;
    int changed = 0;
    if (ctx.link != nullptr) {
        const CellSpec* chosen = ctx.link->definition;
        if (ctx.commitMode == kCommitChoice && chosen != nullptr && chosen->label == kind) {
            // The list dialog only offers listed values; anything else (a
            // script's "@N", a stale dialog) would store an undefined setting.
            if (call.choices.FindChoice(listKey, kind, chosen->index) != nullptr) {
                value = chosen->index;
                changed = 1;
            } else {
                RefuseInput("Not in the list: " + std::to_string(chosen->index));
            }
        }
    }
    if (call.Interactive() && changed == 0) {
        const int key = ctx.key;
        if (key == kKeySpace || key == kKeyBackSpace) {
            const int next = call.choices.StepChoice(listKey, kind, value, key == kKeySpace ? 1 : -1);
            changed = 1;
            value = next;
        }
    }
    const std::string* text = call.choices.FindChoice(listKey, kind, value);
    // A value that has no list text shows as empty, not as a number.
    ctx.displayText = text ? *text : std::string();
    SelectAll(ctx);
    if (call.Interactive() && changed == 0 && ctx.key == kKeyEnter && call.dialogs != nullptr) {
        call.dialogs->OpenChoiceList(ctx, listKey, kind, value);
        call.result = kResultDialog;
    }
    return changed;
}

// ---------------------------------------------------------------- IntegerCell

int IntegerCell(CellCall& call, int& value, int min, int max, const IntegerOptions& options) {
    // Committed text keeps up to nine digits, points or minus signs. It is rounded, bias is
    // subtracted, and the result is rounded to a multiple of step and then clamped. Example: bias
    // 1 and step 5 with "13" typed gives 12, 12/5 = 2.4 rounds to 2, so 10.
    CellContext& ctx = call.ctx;
    const long long step = options.step > 0 ? options.step : 1;
    int changed = 0;
    if (call.Committed()) {
        const std::string kept = Keep(ctx.inputText, "0123456789.-", kMaxKept);
        if (!kept.empty()) {
            if (const auto number = ReadNumber(kept)) {
                long long v = RoundHalfAway(*number) - options.bias;
                if (step != 1) v = RoundHalfAway(static_cast<double>(v) / static_cast<double>(step)) * step;
                value = static_cast<int>(Clamp(v, min, max));
                changed = 1;
            } else {
                Refuse("Not a number", ctx.inputText);
            }
        } else {
            Refuse("Not a number", ctx.inputText);
        }
    }
    // With clamp set, a stored value outside min-max is pulled into range and counted as a change,
    // so the caller writes the corrected value back even without input.
    if (options.clamp) {
        const int forced = static_cast<int>(Clamp(value, min, max));
        if (forced != value) {
            value = forced;
            changed = 1;
        }
    }
    const int key = ctx.key;
    const bool interactive = call.Interactive();
    if (interactive && (key == kKeySpace || key == kKeyBackSpace)) {
        // After wrapping, the value is floored to a multiple of step. With step 5 and range 0-20,
        // 7 plus Space gives 12, which floors to 10, and 20 plus Space wraps to 0.
        long long v = StepWrap(value, key == kKeySpace ? step : -step, min, max);
        v = FloorDiv(v, step) * step;
        value = static_cast<int>(v);
        changed = 1;
    }
    if (options.fixedText != nullptr) {
        ctx.displayText = options.fixedText;
    } else {
        // bias is added back for display, so the shown number is on the same scale as the one the
        // user types.
        ctx.displayText = std::to_string(static_cast<long long>(value) + options.bias);
    }
    SelectAll(ctx);
    if (interactive) {
        // A digit, or a minus sign when min is negative, opens the editor starting with that
        // character. Enter opens it empty.
        if (IsDigit(key) || (key == '-' && min < 0)) call.OpenEditor(TypedChar(key), true);
        else if (key == kKeyEnter) call.OpenEditor("", false);
    }
    return changed;
}

// ---------------------------------------------------------------- DecimalCell

namespace {
// value has a implied decimals and is shown with b, by scaling the fraction. Example: 1234 with a
// 2 and b 1 gives " 12.3", and -5 with a 2 and b 3 gives " -0.050".
std::string DecimalText(long long value, int a, int b, int trimZeros) {
    const long long unit = Pow10(a);
    const long long whole = value / unit;
    long long fraction = std::llabs(value % unit);
    if (b > a) fraction *= Pow10(b - a);
    else if (b < a) fraction /= Pow10(a - b);
    char buf[64];
    // A value between -1 and 0 keeps its sign, which the whole part cannot carry.
    if (value < 0 && whole == 0) std::snprintf(buf, sizeof buf, "%3s.%0*lld", "-0", b, fraction);
    else std::snprintf(buf, sizeof buf, "%3lld.%0*lld", whole, b, fraction);
    std::string text = buf;
    TrimZeros(text, trimZeros);
    return text;
}
}  // namespace

int DecimalCell(CellCall& call, int& value, const DecimalOptions& o) {
    CellContext& ctx = call.ctx;
    // The decimal counts are clamped to 0-9. min and max are given in shown units and scaled to
    // stored integers, so min 0.5 with 2 stored decimals becomes 50.
    const int a = o.storedDecimals < 0 ? 0 : (o.storedDecimals > 9 ? 9 : o.storedDecimals);
    const int b = o.shownDecimals < 0 ? 0 : (o.shownDecimals > 9 ? 9 : o.shownDecimals);
    const double scale = static_cast<double>(Pow10(a));
    const long long lo = RoundHalfAway(o.min * scale);
    const long long hi = RoundHalfAway(o.max * scale);
    const long long step = o.step > 0 ? o.step : 1;
    int changed = 0;
    if (call.Committed()) {
        const std::string kept = Keep(ctx.inputText, "0123456789.-", kMaxKept);
        const auto number = kept.empty() ? std::nullopt : ReadNumber(kept);
        if (number) {
            double scaled = *number * scale;
            // The scaled number is capped at plus or minus kDecimalLimit, rounded, floored to a
            // multiple of step, then clamped to lo-hi. Example: "1.237" with a 2 and step 5 gives
            // 123.7, which rounds to 124 and floors to 120.
            if (scaled > static_cast<double>(kDecimalLimit)) scaled = static_cast<double>(kDecimalLimit);
            if (scaled < -static_cast<double>(kDecimalLimit)) scaled = -static_cast<double>(kDecimalLimit);
            long long v = RoundHalfAway(scaled);
            v = FloorDiv(v, step) * step;
            if (v > hi) v = hi;
            if (v < lo) v = lo;
            value = static_cast<int>(v);
            changed = 1;
        } else {
            Refuse("Not a number", ctx.inputText);
        }
    }
    const int key = ctx.key;
    const bool interactive = call.Interactive();
    // Stepping needs cycle. Without cycle, Space opens the editor instead, as the branch below
    // shows.
    if (interactive && o.cycle && (key == kKeySpace || key == kKeyBackSpace)) {
        value = static_cast<int>(StepWrap(value, key == kKeySpace ? step : -step, lo, hi));
        changed = 1;
    }
    ctx.displayText = DecimalText(value, a, b, o.trimZeros);
    SelectAll(ctx);
    if (!interactive) return changed;
    // "." opens the editor on the current text with the caret just after its point, so the
    // fraction can be typed directly. With no point in the text, the caret goes to the end.
    if (key == '.') {
        const std::string current = ctx.displayText;
        call.OpenEditor(current, false);
        const size_t point = current.find('.');
        ctx.caretStart = point == std::string::npos ? static_cast<int>(current.size()) : static_cast<int>(point + 1);
        ctx.caretLength = 0;
    } else if (key == kKeyEnter || (key == kKeySpace && !o.cycle)) {
        call.OpenEditor(o.clearOnEnter ? std::string() : ctx.displayText, false);
    } else if (IsDigit(key) || key == '-') {
        call.OpenEditor(TypedChar(key), true);
    }
    return changed;
}

// ---------------------------------------------------------------- TimerCell

int TimerCell(CellCall& call, int& value, int unitsPerSecond, int min, int max, bool offAllowed, int trimZeros) {
    // value counts units of 1/unitsPerSecond seconds, and a non-positive unitsPerSecond counts as
    // 1. Committed text is filtered twice: digits and "." give the number, and digits with o/f
    // letters detect "off", which needs an o and then an f as the first two of those characters.
    CellContext& ctx = call.ctx;
    const int s = unitsPerSecond > 0 ? unitsPerSecond : 1;
    int changed = 0;
    if (call.Committed()) {
        const std::string number = Keep(ctx.inputText, "0123456789.", kMaxKept);
        const std::string letters = Keep(ctx.inputText, "0123456789ofOF", ctx.inputText.size());
        const bool off = letters.size() >= 2 && (letters[0] == 'o' || letters[0] == 'O') &&
                         (letters[1] == 'f' || letters[1] == 'F');
        if (off && offAllowed) {
            value = 0;
            changed = 1;
        } else if (const auto n = number.empty() ? std::nullopt : ReadNumber(number)) {
            // The added 0.0005 s absorbs floating error before truncation: 1.2 s at 10 units per
            // second is 12.005, which is cut to 12.
            const double units = (*n + 0.0005) * s;
            const long long v = units > 2e9 ? 2000000000LL : static_cast<long long>(units);
            value = static_cast<int>(Clamp(v, min, max));
            changed = 1;
        } else {
            Refuse(off ? "This timer cannot be off" : "Not a time", ctx.inputText);
        }
    }
    const int key = ctx.key;
    const bool interactive = call.Interactive();
    if (interactive && (key == kKeySpace || key == kKeyBackSpace)) {
        value = static_cast<int>(StepWrap(value, key == kKeySpace ? 1 : -1, min, max));
        changed = 1;
    }
    // The off text is used for 0 only when no key is being handled, so a keystroke at 0 edits the
    // numeric form.
    const bool keyHandled = interactive && key != kKeyNone;
    if (offAllowed && value == 0 && !keyHandled) {
        ctx.displayText = call.text.GetText("GI_AppInd_TimerOff");
    } else {
        const long long v = value;
        char buf[48];
        // Seconds are shown with three decimals: 12 at 10 units per second gives "  1.200" before
        // trimZeros trailing zeros are removed.
        std::snprintf(buf, sizeof buf, "%3lld.%03lld", v / s, std::llabs((v * 1000 / s) % 1000));
        ctx.displayText = buf;
        TrimZeros(ctx.displayText, trimZeros);
    }
    SelectAll(ctx);
    if (!interactive) return changed;
    if (key == kKeyEnter) call.OpenEditor(ctx.displayText, false);
    else if (IsDigit(key) || key == '.' || key == 'o' || key == 'O') call.OpenEditor(TypedChar(key), true);
    return changed;
}

// ---------------------------------------------------------------- MinSecCell

int MinSecCell(CellCall& call, int& value, int minSeconds, int maxSeconds, int stepSeconds) {
    CellContext& ctx = call.ctx;
    // value counts steps of c seconds. c is stepSeconds only when it divides a minute, otherwise
    // 1. Example: step 15 gives 4 steps a minute, and 0-300 s becomes steps 0-20.
    const int c = (stepSeconds > 0 && stepSeconds <= 60 && 60 % stepSeconds == 0) ? stepSeconds : 1;
    const int perMinute = 60 / c;
    const int lo = minSeconds / c;
    const int hi = maxSeconds / c;
    int changed = 0;
    if (call.Committed()) {
        const std::string kept = Keep(ctx.inputText, "0123456789:", ctx.inputText.size());
        // More than five kept characters, which is longer than "mm:ss", or text with no digit is
        // refused.
        if (kept.size() > 5 || !HasDigit(kept)) {
            Refuse("Not a time (mm:ss)", ctx.inputText);
        } else {
            const size_t colon = kept.find(':');
            const std::string minutesText = kept.substr(0, colon);
            const std::string secondsText = colon == std::string::npos ? std::string() : kept.substr(colon + 1);
            // A second ":" makes the seconds part unreadable.
            if (secondsText.find(':') != std::string::npos) {
                Refuse("Not a time (mm:ss)", ctx.inputText);
            } else {
                // Text without a minutes part, such as ":30", keeps the current minutes.
                const long long minutes = minutesText.empty() ? FloorDiv(value, perMinute) : std::atoll(minutesText.c_str());
                const long long seconds = secondsText.empty() ? 0 : std::atoll(secondsText.c_str());
                // Example with step 15: "2:38" gives 38/15 = 2 plus 8 for the minutes, so 10. The
                // remainder 8 is at least 7, so it becomes 11, shown as " 2:45".
                long long v = seconds / c + perMinute * minutes;
                if (c > 1 && seconds % c >= c / 2) ++v;  // half a step or more counts as one
                value = static_cast<int>(Clamp(v, lo, hi));
                changed = 1;
            }
        }
    }
    const int key = ctx.key;
    const bool interactive = call.Interactive();
    if (interactive && (key == kKeySpace || key == kKeyBackSpace)) {
        value = static_cast<int>(StepWrap(value, key == kKeySpace ? 1 : -1, lo, hi));
        changed = 1;
    }
    char buf[48];
    const long long v = value;
    // Minutes are the floor of steps divided by steps per minute, and seconds are the remaining
    // steps times c.
    std::snprintf(buf, sizeof buf, "%2lld:%02lld", FloorDiv(v, perMinute), c * (v - FloorDiv(v, perMinute) * perMinute));
    ctx.displayText = buf;
    SelectAll(ctx);
    if (!interactive) return changed;
    if (key == kKeyEnter) call.OpenEditor(ctx.displayText, false);
    else if (IsDigit(key) || key == ':') call.OpenEditor(TypedChar(key), true);
    return changed;
}

// ---------------------------------------------------------------- AddressCell

int AddressCell(CellCall& call, int& value, int width, int min, int max, bool noPadding) {
    // Unlike IntegerCell, an address outside min-max is refused, not clamped, and value keeps its
    // old number. A minus sign is only kept when min is negative.
    CellContext& ctx = call.ctx;
    int changed = 0;
    if (call.Committed()) {
        const std::string kept = Keep(ctx.inputText, min < 0 ? "0123456789-" : "0123456789", kMaxKept);
        const auto number = ReadNumber(kept);
        if (!number) {
            Refuse("Not an address", ctx.inputText);
        } else if (*number < min || *number > max) {
            RefuseInput("Address out of range " + std::to_string(min) + "-" + std::to_string(max) + ": \"" +
                        ctx.inputText + "\"");
        } else {
            value = static_cast<int>(*number);
            changed = 1;
        }
    }
    const int key = ctx.key;
    const bool interactive = call.Interactive();
    if (interactive && (key == kKeySpace || key == kKeyBackSpace)) {
        value = static_cast<int>(StepWrap(value, key == kKeySpace ? 1 : -1, min, max));
        changed = 1;
    }
    char buf[48];
    // Zero padding is limited to 0-20 digits, and noPadding prints the plain number. Example:
    // width 4 shows 7 as "0007".
    const int w = noPadding ? 0 : (width < 0 ? 0 : (width > 20 ? 20 : width));
    std::snprintf(buf, sizeof buf, "%0*d", w, value);
    ctx.displayText = buf;
    SelectAll(ctx);
    if (!interactive) return changed;
    if (IsDigit(key) || (key == '-' && min < 0)) call.OpenEditor(TypedChar(key), true);
    else if (key == kKeyEnter) call.OpenEditor(ctx.displayText, false);
    return changed;
}

// ---------------------------------------------------------------- Dash / NoEdit

void DashCell(CellCall& call, const char* text) {
    // A null text shows as empty and no caret is set. The grey colour is only applied while
    // painting.
    CellContext& ctx = call.ctx;
    ctx.displayText = text ? text : "";
    ctx.caretStart = 0;
    ctx.caretLength = 0;
    if (ctx.definition != nullptr) {
        // Display mode 1 in the two bits, and 1 in the two bits above them.
        ctx.definition->options = static_cast<uint8_t>((ctx.definition->options & ~0x3C) | kOptFlag0 | kOptFlag2);
    }
    if (call.Painting()) ctx.textColour = kDashGrey;
}

// This only changes what is shown: value and result flags are not touched, so a read-only cell
// never reports a change.
void NoEditCell(CellCall& call, const std::string& text) {
    call.ctx.displayText = text;
    call.ctx.caretStart = 0;
    call.ctx.caretLength = 0;
}
