#pragma once
// A font as the definitions describe it, free of any toolkit. The GUI turns
// it into a QFont (definitions/ui/FontConvert.h).
#include "definitions/NameTables.h"

#include <cstdint>
#include <string>

struct FontDesc {
    static constexpr int kPixelsPerInch = 96;

    int charset = 1;                 // DEFAULT_CHARSET
    std::string face;                // empty: the toolkit's default face
    uint32_t colour = kClWindowText;
    // Height and size describe the same thing and are kept in step, as the
    // toolkit does: negative heights are character heights in pixels,
    // positive ones cell heights; size is in points.
    int height = -11;
    int size = 8;
    uint8_t style = 0;               // FontStyleBits
    FontPitch pitch = FontPitch::Default;

    void SetHeight(int h);
    void SetSize(int points);
    bool operator==(const FontDesc&) const = default;
};

// Applies a seven-field font specification "charset,face,colour,height,size,style,pitch".
void ApplyFontSpec(FontDesc& font, std::string_view spec);
