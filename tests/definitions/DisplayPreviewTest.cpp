// The display preview: strings drawn into an image and read back dot by dot
// against glyphs worked out by hand.
#include "definitions/DisplayPreview.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Picture = std::vector<std::string>;  // 8 rows of 5 dots, '#' set

// Every Picture lists the dot rows top to bottom, so row 0 is the empty row the font keeps above
// letters and digits.
const Picture kSpace = {".....", ".....", ".....", ".....", ".....", ".....", ".....", "....."};
const Picture kA = {".....", ".###.", "#...#", "#...#", "#...#", "#####", "#...#", "#...#"};
const Picture kZero = {".....", ".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."};
const Picture kSmallA = {".....", ".....", ".....", ".###.", "....#", ".####", "#...#", ".####"};
// The user's character 17: a diagonal and a full right column.
const uint8_t kUserColumns[5] = {0x02, 0x04, 0x08, 0x10, 0xFF};
// Same glyph as kUserColumns read column by column with bit r as row r: 0x02 sets only row 1 of
// column 0, and 0xFF sets all eight rows of column 4.
const Picture kUser = {"....#", "#...#", ".#..#", "..#.#", "...##", "....#", "....#", "....#"};

class Preview : public testing::Test {
protected:
    // Pixels per dot; Draw sizes the image from it, so PreviewGeometry must come back with exactly
    // this dot size.
    static constexpr int kDot = 2;
    QImage image_;
    // Zero except the five bytes SetUp fills at offset 5.
    uint8_t patterns_[kUserPatternBytes] = {};

    void SetUp() override { std::copy(kUserColumns, kUserColumns + 5, patterns_ + 5); }

    DisplayPreviewLayout Layout(int perLine, int lines, int field) {
        DisplayPreviewLayout l;
        l.charsPerLine = perLine;
        l.lines = lines;
        l.fieldLength = field;
        l.colour = Qt::black;
        return l;
    }
    // Draws into an image exactly (perLine * 6 + 1) x (lines * 9) dots big.
    DisplayPreviewGeometry Draw(const std::string& bytes, const DisplayPreviewLayout& layout, int extraWidth = 0) {
        const QRect rect(0, 0, (layout.charsPerLine * 6 + 1) * kDot + extraWidth, layout.lines * 9 * kDot);
        image_ = QImage(rect.size(), QImage::Format_RGB32);
        // White background, so any dot the preview leaves unset reads as white.
        image_.fill(Qt::white);
        QPainter painter(&image_);
        DrawDisplayPreview(painter, rect, bytes, layout, patterns_);
        // The painter is ended before pixels are read back.
        painter.end();
        // Geometry is worked out from the same rectangle and layout the drawing got, so the dot
        // rectangles the tests read come from the same inputs.
        return PreviewGeometry(rect, layout);
    }
    QColor DotAt(const DisplayPreviewGeometry& g, int character, int c, int r, int perLine) {
        // Samples one pixel, the centre of the dot's rectangle, which keeps the read away from the
        // dot's edges.
        const QRect d = g.DotRect(character, c, r, perLine);
        return image_.pixelColor(d.center());
    }
    void ExpectGlyph(const DisplayPreviewGeometry& g, int character, const Picture& p, int perLine,
                     QColor on = Qt::black) {
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 5; ++c) {
                // A '#' expects the on colour, anything else the white background.
                const QColor want = p[static_cast<size_t>(r)][static_cast<size_t>(c)] == '#' ? on : QColor(Qt::white);
                EXPECT_EQ(DotAt(g, character, c, r, perLine), want)
                    << "character " << character << " row " << r << " column " << c;
            }
        }
    }
};

TEST_F(Preview, TellingGlyphsAndAUserCharacterDotByDot) {
    // Byte 17 is appended separately; it is the character SetUp gave a user pattern.
    const std::string text = std::string(" A0a") + '\x11';
    // Field 16 is longer than the five characters, so all of them draw in the normal colour.
    const DisplayPreviewGeometry g = Draw(text, Layout(5, 1, 16));
    EXPECT_EQ(g.dot, kDot);
    const Picture* pictures[] = {&kSpace, &kA, &kZero, &kSmallA, &kUser};
    for (int i = 0; i < 5; ++i) ExpectGlyph(g, i, *pictures[i], 5);
    // Dot column 0 and the gap after each glyph stay empty.
    for (int y = 0; y < image_.height(); ++y) {
        for (int x = 0; x < kDot; ++x) EXPECT_EQ(image_.pixelColor(x, y), QColor(Qt::white));
        // Glyph i covers dot columns i*6+1 to i*6+5; its gap is column i*6+6, which for i = 0 is
        // pixel 12.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(image_.pixelColor((i * 6 + 6) * kDot, y), QColor(Qt::white));
    }
}

TEST_F(Preview, TheFontTableHoldsTheTellingRows) {
    const struct {
        uint8_t code;
        uint8_t columns[5];
    } rows[] = {
        {' ', {0x00, 0x00, 0x00, 0x00, 0x00}},
        {'A', {0xFC, 0x22, 0x22, 0x22, 0xFC}},
        {'0', {0x7C, 0xA2, 0x92, 0x8A, 0x7C}},
        {'a', {0x40, 0xA8, 0xA8, 0xA8, 0xF0}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(std::vector<uint8_t>(BuiltInGlyph(row.code), BuiltInGlyph(row.code) + 5),
                  std::vector<uint8_t>(row.columns, row.columns + 5))
            << row.code;
    }
    // Letters and digits keep dot row 0 empty; codes below 32 draw as space.
    for (int code = 32; code < 256; ++code) {
        const bool letterOrDigit = (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
        if (!letterOrDigit) continue;
        for (int c = 0; c < 5; ++c) EXPECT_EQ(BuiltInGlyph(static_cast<uint8_t>(code))[c] & 1, 0) << code;
    }
    EXPECT_EQ(BuiltInGlyph(5), BuiltInGlyph(' '));
    // Without patterns, 16-31 come from the font (as space).
    uint8_t out[5];
    GlyphColumns(17, nullptr, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), std::vector<uint8_t>(5, 0));
    // With patterns, 17 reads bytes 5 to 9, the only ones SetUp set.
    GlyphColumns(17, patterns_, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), std::vector<uint8_t>(kUserColumns, kUserColumns + 5));
}

TEST_F(Preview, CharactersBeyondTheFieldAreOliveAndBeyondTheLastLineNotDrawn) {
    // Two cells per line, two lines, field 3: characters 0 and 1 fill line one, 2 and 3 line two,
    // so index 3 lies past the field and index 4 past the last line.
    const DisplayPreviewGeometry g = Draw("AAAAA", Layout(2, 2, 3));
    ExpectGlyph(g, 0, kA, 2);
    ExpectGlyph(g, 2, kA, 2);  // second line, first column
    ExpectGlyph(g, 3, kA, 2, PreviewColour(kPreviewBeyondField));
    EXPECT_EQ(PreviewColour(kPreviewBeyondField), QColor(0x80, 0x80, 0x00));
    // The fifth character would be on a third line: nothing of it is drawn.
    EXPECT_EQ(image_.height(), 2 * 9 * kDot);
}

TEST_F(Preview, CentredCellsAndFrames) {
    DisplayPreviewLayout layout = Layout(2, 1, 16);
    layout.centred = true;
    layout.frame = true;
    // 20 extra pixels of width; centring puts half of them, 10, to the left.
    const DisplayPreviewGeometry g = Draw("0", layout, 20);
    EXPECT_EQ(g.left, 10);
    ExpectGlyph(g, 0, kZero, 2);
    const QRect first = g.DotRect(0, 0, 0, 2);
    const QColor grey = PreviewColour(kPreviewFrame);
    // Frame pixels: one left of the first dot, just right of its five dot columns, and just below
    // its eight dot rows.
    EXPECT_EQ(image_.pixelColor(first.left() - 1, first.top() + 3), grey);
    EXPECT_EQ(image_.pixelColor(first.left() + 5 * kDot, first.top() + 3), grey);
    EXPECT_EQ(image_.pixelColor(first.left() + 2, first.top() + 8 * kDot), grey);
}

TEST_F(Preview, DotSizeFollowsTheSmallerSideAndIsAtLeastOne) {
    DisplayPreviewLayout layout = Layout(16, 1, 16);
    // 16 cells need 97 dot columns and 9 dot rows: 291/97 = 3 beats 100/9 = 11, 1000/97 = 10 loses
    // to 18/9 = 2, and 10/97 and 5/9 both give 0, raised to 1.
    EXPECT_EQ(PreviewGeometry(QRect(0, 0, 97 * 3, 100), layout).dot, 3);
    EXPECT_EQ(PreviewGeometry(QRect(0, 0, 1000, 18), layout).dot, 2);
    EXPECT_EQ(PreviewGeometry(QRect(0, 0, 10, 5), layout).dot, 1);
}

}  // namespace
