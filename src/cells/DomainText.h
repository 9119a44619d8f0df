#pragma once
// Small text and number helpers shared by the domain codecs, and the pure
// conversions they are built on (kept apart so that they can be checked
// without a cell).
#include <cstdint>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

class CellSpec;
class TextStore;

namespace domain {

// The characters of text that appear in keep, in their order.
std::string Keep(std::string_view text, std::string_view keep);
std::string KeepDigits(std::string_view text);
std::string Trim(std::string_view text);
std::string Upper(std::string_view text);
bool IsDigit(int key);
bool IsHexDigit(int key);
bool IsPrintable(int key);  // space to "~"

// Channel frequencies.
constexpr int kMaxTypedHz = 799999999;
// The typed frequency moved onto the 5, 6.25 or 7.5 kHz raster within the
// resolution it was typed with; nullopt when no raster frequency is there.
std::optional<int> SnapFrequency(int typedHz);
// "145.50000": MHz with five decimals.
std::string FormatFrequency(int hz);

// A DTCS tone typed as three octal digits and an optional "N" or "I".
struct DtcsEntry {
    int code = 0;
    bool inverted = false;
};
std::optional<DtcsEntry> ParseDtcs(std::string_view trimmedUpper);
std::string FormatDtcs(int code, bool inverted);

// IF frequency bytes (sign and five BCD digits) and their text.
std::string FormatIfFrequency(const uint8_t bytes[3]);
// kHz (signed) as the three bytes; bits 4-6 of byte 0 are taken from keep0.
void EncodeIfFrequency(int kHz, uint8_t keep0, uint8_t out[3]);

// The cells of a list's "<key>_Cells" section that carry label: their
// index (the value) and text, in the order of the section.
struct ListEntry {
    int line = 0;
    int value = 0;
    std::string text;
};
std::vector<ListEntry> SectionEntries(TextStore& store, const std::string& listKey, int label);

// The two display-mode bits of a cell definition (Flag0, Flag1).
void SetDisplayMode(CellSpec* definition, int mode);

}  // namespace domain
