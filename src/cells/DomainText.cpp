/*
 * Pure text and number conversions used by the domain codecs: character filters and case helpers,
 * snapping a typed frequency onto a channel raster and printing it, DTCS codes as three octal
 * digits plus a polarity letter, IF frequencies as a sign bit plus five BCD digits, reading the
 * cells of a list section from the text store, and setting a cell definition's display-mode bits.
 * None of them keep state between calls. SectionEntries only reads the TextStore it is given, and
 * SetDisplayMode only writes the definition it is given.
 */
#include "cells/DomainText.h"

#include "base/TextStore.h"
#include "definitions/CellSpec.h"

#include <cstdio>
#include <cstdlib>

namespace domain {

// A character that appears several times in text is kept each time, and the order of the
// characters in keep does not matter.
std::string Keep(std::string_view text, std::string_view keep) {
    std::string out;
    for (char c : text) {
        if (keep.find(c) != std::string_view::npos) out.push_back(c);
    }
    return out;
}

std::string KeepDigits(std::string_view text) { return Keep(text, "0123456789"); }

// Empty or all-whitespace text gives an empty string, so callers can test the result with empty().
std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Only ASCII a-z are changed; every other byte, including non-ASCII ones, passes through as it is.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool IsDigit(int key) { return key >= '0' && key <= '9'; }
bool IsHexDigit(int key) { return IsDigit(key) || (key >= 'a' && key <= 'f') || (key >= 'A' && key <= 'F'); }
bool IsPrintable(int key) { return key >= 0x20 && key <= 0x7E; }

std::optional<int> SnapFrequency(int typedHz) {
    if (typedHz < 0 || typedHz > kMaxTypedHz) return std::nullopt;
    // The resolution the user typed: the largest power of ten (up to
    // 100 kHz) that divides the value.
    long long r = 1;
    while (r < 100000 && typedHz % (r * 10) == 0) r *= 10;
    const long long typed = typedHz;
    // Candidates start at the 100 kHz boundary below the typed value and go up in 1250 Hz steps,
    // stopping once they pass typed + r - 1. Example: 145006000 gives r 1000, and the first
    // candidate at or above it, 145006250, divides by 6250, so that is returned. 145001000 only
    // reaches 145001250, which fits no raster, so the result is nullopt.
    for (long long c = typed / 100000 * 100000; c <= typed + r - 1; c += 1250) {
        if (c < typed) continue;
        if (c % 5000 == 0 || c % 6250 == 0 || c % 7500 == 0) return static_cast<int>(c);
    }
    return std::nullopt;
}

// The last Hz digit is dropped by the /10. Example: 145500000 gives 145 and 500000/10 = 50000, so
// "145.50000".
std::string FormatFrequency(int hz) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%05d", hz / 1000000, (hz % 1000000) / 10);
    return buf;
}

// Only the first three characters must be octal digits, and code is their base-8 value, so "023"
// gives 19. A fourth character must be N or I. Any other character there, or a length other than 3
// or 4, gives nullopt.
std::optional<DtcsEntry> ParseDtcs(std::string_view t) {
    if (t.size() != 3 && t.size() != 4) return std::nullopt;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        if (t[static_cast<size_t>(i)] < '0' || t[static_cast<size_t>(i)] > '7') return std::nullopt;
        code = code * 8 + (t[static_cast<size_t>(i)] - '0');
    }
    DtcsEntry e;
    e.code = code;
    if (t.size() == 4) {
        if (t[3] == 'I') e.inverted = true;
        else if (t[3] != 'N') return std::nullopt;
    }
    return e;
}

std::string FormatDtcs(int code, bool inverted) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d%d%d%c", (code >> 6) & 7, (code >> 3) & 7, code & 7, inverted ? 'I' : 'N');
    return buf;
}

// Bit 7 of byte 0 is the sign. The next two nibbles print as the whole part and the last three as
// the fraction, in hex so that BCD nibbles read as decimal, followed by "00". Example: 0x80 0x45
// 0x50 gives "- 4.55000".
std::string FormatIfFrequency(const uint8_t b[3]) {
    const unsigned mhz = static_cast<unsigned>(((b[0] & 0x0F) << 4) | (b[1] >> 4));
    const unsigned khz = static_cast<unsigned>(((b[1] & 0x0F) << 8) | b[2]);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%c%2X.%03X00", (b[0] & 0x80) ? '-' : ' ', mhz, khz);
    return buf;
}

// Only the last five decimal digits of the magnitude are stored, one per nibble. Example: -4550
// with keep0 0 gives 0x80 0x45 0x50, which is the FormatIfFrequency example read back.
void EncodeIfFrequency(int kHz, uint8_t keep0, uint8_t out[3]) {
    const bool negative = kHz < 0;
    int m = negative ? -kHz : kHz;
    const int d[5] = {m / 10000 % 10, m / 1000 % 10, m / 100 % 10, m / 10 % 10, m % 10};
    out[0] = static_cast<uint8_t>((negative ? 0x80 : 0) | (keep0 & 0x70) | d[0]);
    out[1] = static_cast<uint8_t>((d[1] << 4) | d[2]);
    out[2] = static_cast<uint8_t>((d[3] << 4) | d[4]);
}

std::vector<ListEntry> SectionEntries(TextStore& store, const std::string& listKey, int label) {
    std::vector<ListEntry> entries;
    const std::string key = listKey + "_Cells";
    CellCounters counters{};
    CellSpec spec;
    for (int n = 0;; ++n) {
        std::string line;
        if (n == 0) line = store.GetLine(key, 0);  // a missing list is a broken overlay
        else if (!store.TryGetLine(key, n, line)) break;
        if (!line.empty() && line[0] == '#') break;
        std::string_view rest = line;
        do {
            rest = ParseCell(spec, rest, nullptr, &counters, false);
            if (spec.label == label) entries.push_back({n, spec.index, spec.HasParameter() ? spec.parameter : spec.Text()});
        } while (!rest.empty());
    }
    return entries;
}

void SetDisplayMode(CellSpec* definition, int mode) {
    if (definition == nullptr) return;
    // A null definition is ignored. Otherwise Flag0 and Flag1 are cleared and mode & 3, shifted
    // left by two, is written into the two bits.
    definition->options = static_cast<uint8_t>((definition->options & ~(kOptFlag0 | kOptFlag1)) | ((mode & 3) << 2));
}

}  // namespace domain
