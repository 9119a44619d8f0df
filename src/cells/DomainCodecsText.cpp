// Channel frequencies, the IF frequency, character fields, the clone
// comment, user character patterns and the raw debug byte.
#include "cells/DomainCodecs.h"

#include "cells/DomainText.h"
#include "definitions/CellDialogs.h"
#include "definitions/DisplayPreview.h"
#include "radio/ChannelRecord.h"
#include "radio/EepromImage.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace domain;

namespace {
// Offset in the EEPROM image where the user character patterns begin; Patterns and PatternCell
// both address from here, each pattern taking kGlyphColumns bytes.
constexpr int kPatternBase = 0xE0;
// Offset of the three bytes holding the IF frequency, which IfFrequencyCell reads and writes as
// one block.
constexpr int kIfAddress = 0x12;
constexpr uint32_t kColourRed = 255;
constexpr int kDotEditorDot = 14;  // pixels per dot at a font size of 100 %


// The text a dialog answered with (commit mode 2) or the editor's text.
const std::string& CommittedText(const CellCall& call) {
    // The null check on the link means a choice commit with no linked dialog falls back to the
    // editor's own text.
    if (call.ctx.commitMode == kCommitChoice && call.ctx.link != nullptr) return call.ctx.link->inputText;
    return call.ctx.inputText;
}

// Points into the live image, so a preview drawn right after a pattern write already shows the new
// dots.
const uint8_t* Patterns(const CellCall& call) { return call.image.Data() + kPatternBase; }

QColor DotColour(const CellCall& call) {
    // Printing always uses black dots; on screen the dots take the canvas pen's colour.
    if (call.ctx.flags & kCellPrinting) return Qt::black;
    return call.ctx.canvas->pen().color();
}

// Only a horizontal alignment of 1 counts as centred, and a cell without a definition is never
// centred.
bool Centred(const CellCall& call) { return call.ctx.definition != nullptr && call.ctx.definition->HAlign() == 1; }

// Fills a preview layout from the cell and its definition, then draws the bytes using the image's
// user patterns and marks the cell as already drawn.
void PaintPreview(CellCall& call, const std::string& bytes, int fieldLength, int perLine, int lines) {
    DisplayPreviewLayout layout;
    layout.fieldLength = fieldLength;
    layout.charsPerLine = perLine;
    layout.lines = lines;
    layout.centred = Centred(call);
    layout.colour = DotColour(call);
    DrawDisplayPreview(*call.ctx.canvas, call.ctx.cellRect, bytes, layout, Patterns(call));
    call.ctx.drawnByServer = true;
}

// ---------------------------------------------------------------- frequency

// Reads the typed text; on success the raster frequency, else the user has
// been told why.
std::optional<int> TypedFrequency(const std::string& input) {
    // Everything but digits and the decimal point is dropped, so "145.500 MHz" becomes "145.500",
    // and at most nine characters are kept.
    std::string kept = Keep(input, "0123456789.");
    if (kept.size() > 9) kept.resize(9);
    // Empty or blank input returns nothing without a message; text that has no digits at all, such
    // as "." or "abc", is refused.
    if (KeepDigits(kept).empty()) {
        if (!Trim(input).empty()) RefuseInput("Type the frequency in MHz, for example 145.5.");
        return std::nullopt;
    }
    if (std::count(kept.begin(), kept.end(), '.') > 1) {
        RefuseInput("\"" + kept + "\" is not a frequency: it has more than one decimal point.");
        return std::nullopt;
    }
    // Adding 0.5 before the later truncation rounds to the nearest hertz; for example, 145.5 gives
    // 145500000.5 and then 145500000.
    const double hz = std::strtod(kept.c_str(), nullptr) * 1000000.0 + 0.5;
    // The limit is compared with the same half hertz added, so a value exactly at the maximum
    // passes.
    if (hz > kMaxTypedHz + 0.5) {
        RefuseInput(kept + " MHz is above the highest frequency the radio stores (799.995 MHz).");
        return std::nullopt;
    }
    // SnapFrequency decides whether the value lies on a raster; an empty result is refused, and
    // the snapped value is what the caller stores.
    const std::optional<int> snapped = SnapFrequency(static_cast<int>(hz));
    if (!snapped) RefuseInput(kept + " MHz is not on a 5, 6.25 or 7.5 kHz raster.");
    return snapped;
}
}  // namespace

// Serves both the receive cell and, with transmit set, the transmit cell of one channel record; it
// returns 1 only when a commit changed the record.
int FrequencyCell(CellCall& call, bool transmit) {
    CellContext& ctx = call.ctx;
    ChannelRecord& rec = call.record;
    int changed = 0;

    if (call.Committed()) {
        // Taken before any write, so a channel whose two frequencies were equal can keep them in
        // step when the receive frequency changes.
        const bool simplexBefore = rec.rxFrequency == rec.txFrequency;
        if (const std::optional<int> hz = TypedFrequency(ctx.inputText)) {
            const int value = std::clamp(*hz, 0, 999999999);
            if (transmit) {
                rec.txFrequency = value;
            } else {
                const bool wasUsed = rec.used;
                rec.rxFrequency = value;
                if (!wasUsed) {
                    // A new channel starts simplex and open. An empty row's
                    // bytes are all 0xFF, which also reads as transmit
                    // inhibit: that is no choice of the user's, so a channel
                    // made by typing its frequency can transmit.
                    rec.txFrequency = value;
                    // Only the two low bits of the flags byte are cleared; every other bit stays
                    // as it was.
                    rec.flags = static_cast<uint8_t>(rec.flags & ~0x03);
                    rec.used = true;
                } else if (simplexBefore) {
                    rec.txFrequency = value;
                }
            }
            changed = 1;
        }
    }

    const std::string text = rec.used ? FormatFrequency(transmit ? rec.txFrequency : rec.rxFrequency) : "";
    // A transmit cell equal to the receive frequency shows "<-" only while no key and no commit
    // are pending; the editor is still seeded with the real value held in text.
    const bool arrow = transmit && rec.used && rec.txFrequency == rec.rxFrequency && ctx.key == kKeyNone &&
                       ctx.commitMode == kCommitNone;
    ctx.displayText = arrow ? "<-" : text;
    ctx.caretStart = 0;
    ctx.caretLength = static_cast<int>(ctx.displayText.size());
    SetDisplayMode(ctx.definition, arrow ? 1 : 2);

    // After a successful commit, no editor is opened in the same call, even if a key is pending.
    if (!call.Interactive() || changed) return changed;
    int key = ctx.key;
    // Space and BackSpace act like Enter and open the editor on the current value.
    if (key == kKeySpace || key == kKeyBackSpace) key = kKeyEnter;
    if (key == kKeyEnter) {
        call.OpenEditor(text, false);
    } else if (key == '.') {
        // Typing '.' seeds the editor with the current value, or a lone "." on an unused row, and
        // puts an empty caret right after the first decimal point.
        const std::string seed = text.empty() ? "." : text;
        call.OpenEditor(seed, false);
        ctx.caretStart = static_cast<int>(seed.find('.')) + 1;
        ctx.caretLength = 0;
    } else if (key == '=' && transmit) {
        call.OpenEditor(FormatFrequency(rec.rxFrequency), false);
    } else if (IsDigit(key)) {
        call.OpenEditor(std::string(1, static_cast<char>(key)), true);
    }
    return changed;
}

// ---------------------------------------------------------------- IF frequency

int IfFrequencyCell(CellCall& call) {
    CellContext& ctx = call.ctx;
    uint8_t bytes[3];
    // The cell always works from the three stored bytes, and the old first byte is handed to the
    // encoder together with the new value.
    call.image.ReadBlock(kIfAddress, bytes, 3);
    int changed = 0;
    if (call.Committed()) {
        // Unlike channel frequencies, a minus sign is kept here, so a negative IF can be typed.
        const std::string kept = Keep(ctx.inputText, "0123456789-.");
        if (KeepDigits(kept).empty()) {
            if (!Trim(ctx.inputText).empty()) RefuseInput("Type the IF frequency in MHz, for example 21.7.");
        } else {
            const double mhz = std::strtod(kept.c_str(), nullptr);
            // The magnitude is capped at 99.975 MHz and rounded to whole kHz; for example, 21.7
            // gives 21700, a multiple of 25 that is accepted, while 21.71 gives 21710 and is
            // refused.
            const double magnitude = std::min(std::fabs(mhz), 99.975);
            const int khz = static_cast<int>(std::floor(magnitude * 1000.0 + 0.5));
            if (khz % 25 != 0) {
                RefuseInput(kept + " MHz is not a multiple of 25 kHz.");
            } else {
                uint8_t next[3];
                // The sign is applied only after the magnitude has been rounded and checked.
                EncodeIfFrequency(mhz < 0 ? -khz : khz, bytes[0], next);
                call.image.WriteBlock(kIfAddress, next, 3);
                // The local copy is updated so the text below is formatted from the bytes just
                // written.
                std::copy(next, next + 3, bytes);
                changed = 1;
            }
        }
    }
    const std::string text = FormatIfFrequency(bytes);
    ctx.displayText = text;
    ctx.caretStart = 0;
    ctx.caretLength = static_cast<int>(text.size());
    if (!call.Interactive() || changed) return changed;
    int key = ctx.key;
    if (key == kKeySpace || key == kKeyBackSpace) key = kKeyEnter;
    if (key == kKeyEnter) call.OpenEditor(Trim(text), false);
    else if (IsDigit(key) || key == '.' || key == '-') call.OpenEditor(std::string(1, static_cast<char>(key)), true);
    return changed;
}

// ---------------------------------------------------------------- character fields

int TextCell(CellCall& call, std::string& field, int length) {
    CellContext& ctx = call.ctx;
    int changed = 0;
    // A text commit and a dialog choice both store the committed text, padded with spaces or cut
    // to exactly length characters; for example, "CQ" in a 6-character field becomes "CQ" and four
    // spaces.
    if ((ctx.commitMode == kCommitText) || call.Chosen()) {
        std::string next = CommittedText(call);
        next.resize(static_cast<size_t>(length), ' ');
        field = next;
        changed = 1;
    }
    // Shown up to the first zero byte, without the padding.
    const std::string raw = field.substr(0, std::min(field.size(), field.find('\0')));
    // A field holding only spaces shows as empty text.
    const auto end = raw.find_last_not_of(' ');
    const std::string shown = raw.substr(0, end == std::string::npos ? 0 : end + 1);
    ctx.caretStart = 0;
    if (call.Painting()) {
        ctx.displayText.clear();
        // While painting, the raw bytes are drawn 16 characters per line, with enough lines for
        // the whole field; for example, a 20-character field needs (20+15)/16 = 2 lines, and the
        // display text stays empty.
        PaintPreview(call, raw, length, 16, (length + 15) / 16);
    } else {
        ctx.displayText = shown;
    }
    ctx.caretLength = static_cast<int>(shown.size());
    // Without a dialog provider, keys never open an editor for this cell.
    if (!call.Interactive() || changed || call.dialogs == nullptr) return changed;
    int key = ctx.key;
    if (key == kKeyBackSpace) key = kKeyEnter;
    // Enter opens the text dialog on the shown text and a printable key opens it seeded with that
    // character; the final flag is set only when Enter opened it.
    if (key == kKeyEnter || IsPrintable(key)) {
        const bool typed = key != kKeyEnter;
        const std::string seed = typed ? std::string(1, static_cast<char>(key)) : shown;
        call.dialogs->OpenTextEntry(ctx, seed, length, Patterns(call), !typed);
        call.result = kResultDialog;
    }
    return changed;
}

// Edits a 16-byte comment stored directly in the image at address, not in a channel record.
int CommentCell(CellCall& call, int address) {
    constexpr int kLength = 16;
    CellContext& ctx = call.ctx;
    int changed = 0;
    if (call.Committed()) {
        std::string next = ctx.inputText;
        next.resize(kLength, ' ');
        call.image.WriteBlock(address, reinterpret_cast<const uint8_t*>(next.data()), kLength);
        changed = 1;
    }
    // Only printable ASCII reaches the radio's comment lines.
    std::string text(kLength, ' ');
    // Any byte outside 0x20 to 0x7E is replaced by a space in the image itself, so merely showing
    // the cell can rewrite the image while still returning 0; for example, an erased 0xFF byte
    // becomes 0x20.
    for (int i = 0; i < kLength; ++i) {
        uint8_t b = call.image.GetByte(address + i);
        if (b < 0x20 || b > 0x7E) {
            b = ' ';
            call.image.SetByte(address + i, b);
        }
        text[static_cast<size_t>(i)] = static_cast<char>(b);
    }
    const auto end = text.find_last_not_of(' ');
    // Trailing spaces are dropped from the shown text, and a blank comment shows as empty.
    text.erase(end == std::string::npos ? 0 : end + 1);
    ctx.displayText = text;
    ctx.caretStart = 0;
    ctx.caretLength = static_cast<int>(text.size());
    if (!call.Interactive() || changed) return changed;
    int key = ctx.key;
    if (key == kKeySpace || key == kKeyBackSpace) key = kKeyEnter;
    if (key == kKeyEnter) call.OpenEditor(text, false);
    else if (IsPrintable(key)) call.OpenEditor(std::string(1, static_cast<char>(key)), true);
    return changed;
}

// ---------------------------------------------------------------- user character patterns

namespace {
// Unpacks column bytes into a row-major string of '0' and '1', one character per dot; bit r of
// each column byte is row r, so the first kGlyphColumns characters come from bit 0.
std::string PatternDots(const uint8_t* columns) {
    std::string dots;
    for (int r = 0; r < kGlyphRows; ++r) {
        for (int c = 0; c < kGlyphColumns; ++c) dots.push_back((columns[c] >> r) & 1 ? '1' : '0');
    }
    return dots;
}
}  // namespace

int PatternCell(CellCall& call, int row) {
    CellContext& ctx = call.ctx;
    // Rows outside the user character range show nothing and never touch the image.
    if (row < 0 || row >= kUserCharCount) {
        ctx.displayText.clear();
        return 0;
    }
    // Each pattern takes kGlyphColumns bytes; for example, row 2 starts at kPatternBase + 2 *
    // kGlyphColumns.
    const int address = kPatternBase + kGlyphColumns * row;
    uint8_t columns[kGlyphColumns];
    call.image.ReadBlock(address, columns, kGlyphColumns);
    int changed = 0;
    if (call.Committed() || call.Chosen()) {
        const std::string& dots = CommittedText(call);
        // Only a string of exactly kGlyphRows * kGlyphColumns characters, each '0' or '1', is
        // accepted; anything else is refused and the image is left unchanged.
        const bool valid = dots.size() == kGlyphRows * kGlyphColumns &&
                           dots.find_first_not_of("01") == std::string::npos;
        if (!valid) {
            RefuseInput("A character pattern is 40 dots \"0\" or \"1\", 8 rows of 5.");
        } else {
            uint8_t next[kGlyphColumns] = {};
            for (int r = 0; r < kGlyphRows; ++r) {
                for (int c = 0; c < kGlyphColumns; ++c) {
                    // The inverse of PatternDots: the character at r * kGlyphColumns + c sets bit
                    // r of column c.
                    if (dots[static_cast<size_t>(r * kGlyphColumns + c)] == '1') next[c] |= static_cast<uint8_t>(1u << r);
                }
            }
            call.image.WriteBlock(address, next, kGlyphColumns);
            std::copy(next, next + kGlyphColumns, columns);
            changed = 1;
        }
    }
    if (call.Painting()) {
        ctx.displayText.clear();
        // The preview draws the single character code kUserCharFirst + row, whose dots come from
        // the image's patterns and so show this row's pattern.
        PaintPreview(call, std::string(1, static_cast<char>(kUserCharFirst + row)), 1, 1, 1);
    } else {
        // Without a canvas the pattern reads as its dots, row by row.
        ctx.displayText = PatternDots(columns);
    }
    ctx.caretStart = 0;
    ctx.caretLength = 0;
    if (!call.Interactive() || changed || call.dialogs == nullptr) return changed;
    if (ctx.key == kKeyEnter) {
        // The editor's dots grow with the view's font size, never below the base size.
        const int dotSize = std::max(kDotEditorDot, kDotEditorDot * call.fontPercent / 100);
        call.dialogs->OpenDotEditor(ctx, PatternDots(columns), dotSize);
        call.result = kResultDialog;
    }
    return changed;
}

// ---------------------------------------------------------------- debug byte

int DebugByteCell(CellCall& call, int address, const EepromImage* reference) {
    CellContext& ctx = call.ctx;
    // Addresses outside the image show nothing and return 0.
    if (!call.image.IsValidAddress(address)) {
        ctx.displayText.clear();
        return 0;
    }
    uint8_t value = call.image.GetByte(address);
    int changed = 0;
    if (call.Committed()) {
        const std::string hex = Keep(ctx.inputText, "0123456789abcdefABCDEF");
        if (hex.empty()) {
            if (!Trim(ctx.inputText).empty()) RefuseInput("Type the byte as one or two hexadecimal digits.");
        } else {
            // Non-hex characters are dropped first and only the first two remaining digits count;
            // for example, "1a3" stores 0x1A.
            const int v = static_cast<int>(std::strtol(hex.substr(0, 2).c_str(), nullptr, 16));
            value = static_cast<uint8_t>(v);
            call.image.SetByte(address, value);
            changed = 1;
        }
    } else if (call.Chosen()) {
        // The bit dialog holds the byte at bit 18 of a wider value, matching the shift used when
        // it is opened below, so bits 18 to 25 give the byte back.
        const unsigned long long bits = std::strtoull(ctx.link->inputText.c_str(), nullptr, 10);
        value = static_cast<uint8_t>((bits >> 18) & 0xFF);
        call.image.SetByte(address, value);
        changed = 1;
    }
    char buf[8];
    // Always two uppercase hex digits; for example, 10 shows as "0A".
    std::snprintf(buf, sizeof buf, "%02X", value);
    ctx.displayText = buf;
    ctx.caretStart = 0;
    ctx.caretLength = 2;
    // The text turns red only when a reference image is given and holds a different byte at this
    // address; otherwise the colour is left as it was.
    if (reference != nullptr && reference->IsValidAddress(address) && reference->GetByte(address) != value) {
        ctx.textColour = kColourRed;
    }
    if (!call.Interactive() || changed) return changed;
    if (ctx.key == kKeyEnter && call.dialogs != nullptr) {
        call.dialogs->OpenBitDialog(ctx, static_cast<uint32_t>(value) << 18, 1, 8, 1, 0, "GI_Sheet_Sel_Bit_EeDebugWin");
        call.result = kResultDialog;
    } else if (IsHexDigit(ctx.key)) {
        // A hex digit starts a fresh edit holding just that digit.
        call.OpenEditor(std::string(1, static_cast<char>(ctx.key)), true);
    }
    return changed;
}
