#pragma once
// Fonts of the definitions as Qt fonts, and text measurement with them.
#include "definitions/FontDesc.h"
#include "definitions/TextMeasurer.h"

#include <QColor>
#include <QFont>

// A missing face falls back to the default sans-serif font. Negative heights
// are pixel character heights; positive ones are cell heights, taken here
// as pixel sizes too (Qt has no cell-height notion).
QFont ToQFont(const FontDesc& font);
// System colours (0x800000nn) map to the application palette.
QColor ToQColor(uint32_t colour);

class QtTextMeasurer : public TextMeasurer {
public:
    int LineWidth(const FontDesc& font, std::string_view line) const override;
    int LineHeight(const FontDesc& font) const override;
};
