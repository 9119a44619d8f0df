/*
 * Converts the definitions' font and colour descriptions into Qt objects and measures text with
 * the resulting fonts. ToQFont starts from the system general font and overrides face, size, style
 * and pitch. QtTextMeasurer builds a fresh font and QFontMetrics from it on every call.
 */
#include "definitions/ui/FontConvert.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <QString>

QFont ToQFont(const FontDesc& font) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (!font.face.empty()) {
        const QString face = QString::fromUtf8(font.face.data(), static_cast<qsizetype>(font.face.size()));
        // An unknown face keeps the system font's family and only adds a sans-serif style hint.
        if (QFontDatabase::hasFamily(face)) f.setFamily(face);
        else f.setStyleHint(QFont::SansSerif);
    }
    // The sign of height is dropped, so -12 and 12 both give 12 pixels; the point size is used
    // only when height is 0.
    const int h = font.height < 0 ? -font.height : font.height;
    if (h > 0) f.setPixelSize(h);
    else if (font.size > 0) f.setPointSize(font.size);
    f.setBold(font.style & kFsBold);
    f.setItalic(font.style & kFsItalic);
    f.setUnderline(font.style & kFsUnderline);
    f.setStrikeOut(font.style & kFsStrikeOut);
    if (font.pitch == FontPitch::Fixed) f.setFixedPitch(true);
    return f;
}

QColor ToQColor(uint32_t colour) {
    // With the high bit set, the low byte picks a palette role, and values not listed fall back to
    // Window.
    if (colour & 0x80000000u) {
        const QPalette pal = QGuiApplication::palette();
        switch (colour & 0xFFu) {
            case 0x05: return pal.color(QPalette::Base);
            case 0x08: return pal.color(QPalette::Text);
            case 0x0D: return pal.color(QPalette::Highlight);
            case 0x0E: return pal.color(QPalette::HighlightedText);
            case 0x0F: return pal.color(QPalette::Button);
            case 0x10: return pal.color(QPalette::Dark);
            case 0x11: return pal.color(QPalette::Disabled, QPalette::Text);
            case 0x12: return pal.color(QPalette::ButtonText);
            case 0x14: return pal.color(QPalette::Light);
            case 0x04: return pal.color(QPalette::Window);
            case 0x07: return pal.color(QPalette::WindowText);
            case 0x09: return pal.color(QPalette::HighlightedText);
            default: return pal.color(QPalette::Window);
        }
    }
    // Otherwise the low byte is red, the next byte green and the third blue, so 0x0000FF is pure
    // red; bits above 23 play no part.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

int QtTextMeasurer::LineWidth(const FontDesc& font, std::string_view line) const {
    QFontMetrics m(ToQFont(font));
    return m.horizontalAdvance(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
}

int QtTextMeasurer::LineHeight(const FontDesc& font) const { return QFontMetrics(ToQFont(font)).height(); }
