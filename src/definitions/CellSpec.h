#pragma once
// One grid cell, menu item or tree node as described in the definitions'
// cell mark-up, and the parser that fills it.
#include "definitions/FontDesc.h"
#include "definitions/NameTables.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr int kCounterCount = 10;
using CellCounters = std::array<int32_t, kCounterCount>;

// Format flags.
enum : uint8_t {
    kFmtHAlignMask = 0x03,   // 0 left, 1 centre, 2 right
    kFmtVAlignMask = 0x0C,   // 0 top, 1 middle, 2 bottom (shifted by 2)
    kFmtAutoWidth = 0x10,
    kFmtAutoHeight = 0x20,
    kFmtJoinLeft = 0x40,
    kFmtBottomRule = 0x80,
};
// Option flags.
enum : uint8_t {
    kOptSelectable = 0x01,
    kOptContinuation = 0x02,
    kOptFlag0 = 0x04,
    kOptFlag1 = 0x08,
    kOptFlag2 = 0x10,
    kOptFlag3 = 0x20,
};

struct CellSpec {
    const CellSpec* model = nullptr;          // not owned
    CellCounters* counters = nullptr;         // only while this cell's text is parsed
    int32_t category = kCategoryNone;
    int32_t label = kLabelNone;
    int32_t index = 0;
    std::string parameter;                    // empty = none
    int32_t imageIndex = -1;
    uint8_t format = 0;
    uint8_t options = 0;
    uint32_t colour = kClWindow;
    std::optional<FontDesc> font;             // none: the model's (basic cell's) font
    std::optional<std::string> popupMenu;     // none: the model's
    std::optional<std::string> text;          // none reads as ""

    int HAlign() const { return format & kFmtHAlignMask; }
    int VAlign() const { return (format & kFmtVAlignMask) >> 2; }
    bool Selectable() const { return options & kOptSelectable; }
    bool Flag(int n) const { return options & (kOptFlag0 << n); }
    bool HasParameter() const { return !parameter.empty(); }
    const std::string& Text() const;
    // Own font, else the nearest model's; nullptr when no one has a font.
    const FontDesc* EffectiveFont() const;
    // Own pop-up menu name, else the nearest model's; "" when none.
    const std::string& EffectivePopupMenu() const;

    // Release own values and copy from the model (see ParseCell).
    void Reset(const CellSpec* newModel);
};

// Counters and indexes are 32-bit and wrap around past the largest value
// (a definition could count that far), instead of overflowing.
inline int32_t WrapIncrement(int32_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) + 1u);
}

// Takes the cell at the front of source (up to the first "|" not escaped by
// "\"), resets spec from model and, unless layoutOnly, parses it with the
// counters visible. Returns the rest after the "|" ("" when there was none).
std::string_view ParseCell(CellSpec& spec, std::string_view source, const CellSpec* model,
                           CellCounters* counters, bool layoutOnly);
// Applies attribute text (between braces, or a model include).
void ApplyAttributes(CellSpec& spec, std::string_view text);
// Number of cells a row line splits into.
int CountCells(std::string_view row);
