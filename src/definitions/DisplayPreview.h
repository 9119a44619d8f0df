#pragma once
// Bytes drawn as the radio's display shows them: 5 x 8 dot glyphs in cells
// of 6 x 9 dots. Codes 16-31 are the user's own characters (five column
// bytes each, from the image); every other code comes from the built-in
// display font. Drawing goes through QPainter, so the same code serves the
// screen, the printer and images in tests.
#include <QColor>
#include <QRect>

#include <cstdint>
#include <string>

class QPainter;

constexpr int kGlyphColumns = 5;
constexpr int kGlyphRows = 8;
constexpr int kCellDotsWide = 6;
constexpr int kCellDotsHigh = 9;
constexpr int kUserCharFirst = 16;
constexpr int kUserCharCount = 16;
constexpr int kUserPatternBytes = kUserCharCount * kGlyphColumns;  // 80

// Colours of the preview (0x00BBGGRR values of the system's colour scheme).
constexpr uint32_t kPreviewBeyondField = 32896;  // characters past the field length
constexpr uint32_t kPreviewFrame = 8421504;       // frame around each glyph

// The five column bytes of a code in the built-in font (bit r = dot row r,
// row 0 at the top). Codes below 32 give the glyph of the space.
const uint8_t* BuiltInGlyph(uint8_t code);

// Columns of a code as the display draws it: user patterns for 16-31 when
// patterns (80 bytes) are given, else the built-in font.
void GlyphColumns(uint8_t code, const uint8_t* patterns, uint8_t out[kGlyphColumns]);

struct DisplayPreviewLayout {
    int fieldLength = 16;     // characters at or beyond it are drawn in olive
    int charsPerLine = 16;    // a
    int lines = 1;            // b; nothing is drawn beyond this line
    bool frame = false;       // grey rectangle around each glyph
    bool centred = false;     // horizontally centred, else one dot from the left
    QColor colour = Qt::black;  // the dots of characters inside the field
};

// Where the dots land; exposed so that viewers can hit-test and tests can
// check without guessing.
struct DisplayPreviewGeometry {
    int dot = 1;   // e: size of one dot in pixels
    int left = 0;  // pixel x of dot column 0
    int top = 0;   // pixel y of dot row 0
    QRect DotRect(int character, int column, int row, int charsPerLine) const;
};
DisplayPreviewGeometry PreviewGeometry(const QRect& rect, const DisplayPreviewLayout& layout);

void DrawDisplayPreview(QPainter& painter, const QRect& rect, const std::string& bytes,
                        const DisplayPreviewLayout& layout, const uint8_t* patterns);

// QColor of a 0x00BBGGRR colour value.
QColor PreviewColour(uint32_t bbggrr);
