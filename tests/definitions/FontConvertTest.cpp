/*
 * Checks that font descriptions parsed from spec strings turn into Qt fonts and colours, and that
 * the Qt text measurer grows with text and font size; the whole suite runs under one offscreen
 * QGuiApplication.
 */
#include "definitions/ui/FontConvert.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class QtFonts : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QGuiApplication::instance()) return;
        // Overwrite flag 0 keeps a platform already set in the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Static, because QGuiApplication keeps referring to argc and argv after it is
        // constructed.
        static int argc = 1;
        static char name[] = "test_definitions";
        static char* argv[] = {name, nullptr};
        static QGuiApplication* app = new QGuiApplication(argc, argv);
        (void)app;
    }
};

TEST_F(QtFonts, DescriptionsBecomeQtFonts) {
    FontDesc d;
    ApplyFontSpec(d, "DEFAULT_CHARSET,No Such Face Anywhere,clRed,-17,,fsBold+fsUnderline,fpFixed");
    const QFont f = ToQFont(d);
    EXPECT_EQ(f.pixelSize(), 17);
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.underline());
    EXPECT_FALSE(f.italic());
    EXPECT_NE(f.family(), QString("No Such Face Anywhere"));  // falls back to the default face
    // Colour values hold red in the low byte and blue in the third byte.
    EXPECT_EQ(ToQColor(0x000000FFu), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(0x00804020u), QColor(0x20, 0x40, 0x80));
}

TEST_F(QtFonts, MeasurerGrowsWithTextAndFont) {
    QtTextMeasurer m;
    FontDesc small, big;
    big.SetHeight(-34);
    small.SetHeight(-12);
    EXPECT_GT(m.LineWidth(small, "WWWW"), m.LineWidth(small, "W"));
    EXPECT_EQ(m.LineWidth(small, ""), 0);
    EXPECT_GT(m.LineHeight(big), m.LineHeight(small));
    EXPECT_GT(m.LineWidth(big, "abc"), m.LineWidth(small, "abc"));
}

}  // namespace
