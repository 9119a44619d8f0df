#pragma once
// Text measurement for automatic column widths and row heights. The GUI
// measures with the real fonts (definitions/ui/QtTextMeasurer.h); tools and
// tests use the fixed-width measurer.
#include "definitions/FontDesc.h"

#include <string_view>

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // Width in pixels of one line of text (no line feeds) in the font.
    virtual int LineWidth(const FontDesc& font, std::string_view line) const = 0;
    // Height in pixels of one text line in the font.
    virtual int LineHeight(const FontDesc& font) const = 0;
};

// Every character (UTF-8 sequence) is charWidth wide; a line is as high as
// the font's pixel height (the absolute value of a character height).
class FixedWidthMeasurer : public TextMeasurer {
public:
    explicit FixedWidthMeasurer(int charWidth = 8) : charWidth_(charWidth) {}
    int LineWidth(const FontDesc& font, std::string_view line) const override {
        int chars = 0;
        for (char c : line) {
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
        }
        return chars * charWidth_;
    }
    int LineHeight(const FontDesc& font) const override { return font.height < 0 ? -font.height : font.height; }

private:
    int charWidth_;
};
