// The sheet windows opened from a cell: the choice pop-up, the bit dialog,
// the text entry pop-up and the information window, driven through the
// grid, the fake cell server and back into its image.
#include "definitions/ui/GuiTestSupport.h"
#include "definitions/ui/ImageList.h"
#include "definitions/ui/SheetPage.h"
#include "definitions/ui/SheetWindows.h"
#include "base/NotificationHub.h"
#include "support/LineStore.h"

#include <QApplication>
#include <QImage>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

// Turns a label name into its id, for comparison with the cells and values that the server
// records.
int L(const char* name) { return LabelId(name); }

// Appends the sheets the windows open: a one-row choice of three Flex0 values (Low, Mid, High as
// 0, 1, 2), a three-row choice of the frequency setting's own values (Off, Low, High), a palette
// whose cells carry codes 65, 66, 16 and 32, an information sheet with a fixed caption and the
// text at index 9, and the OK and Cancel captions.
std::vector<std::string> WindowLines() {
    std::vector<std::string> lines = ChannelSheetLines();
    for (const char* l : {
             "#GI_Sheet_Sel_Pw_Style", "", "#GI_Sheet_Sel_Pw_BasicCell", "{($Basic)}", "#GI_Sheet_Sel_Pw_Cells",
             "{SWH(%Flex0[0])}Low|{SWH(%Flex0[1])}Mid|{SWH(%Flex0[2])}High", "#",
             "#GI_Sheet_Sel_Freq_Style", "", "#GI_Sheet_Sel_Freq_BasicCell", "{($Basic)}",
             "#GI_Sheet_Sel_Freq_Cells", "{SWH(%CT_Mch.CL_Mch_Freq_R[0])}Off",
             "{SWH(%CT_Mch.CL_Mch_Freq_R[1])}Low", "{SWH(%CT_Mch.CL_Mch_Freq_R[2])}High", "#",
             "#GI_Sheet_Sel_Text_Style", "", "#GI_Sheet_Sel_Text_BasicCell", "{($Basic)}",
             "#GI_Sheet_Sel_Text_Cells",
             "{SWH(%Flex0[65])}A|{SWH(%Flex0[66])}B|{SWH(%Flex0[16])}u|{SWH(%Flex0[32])}sp", "#",
             "#GI_Sheet_Info_Style", "", "#GI_Sheet_Info_BasicCell", "{($Basic)}", "#GI_Sheet_Info_Cells",
             "{WH}Model|{WH(%CT_Mch.CL_Mch_Text[9])}xxxxxxxx", "#",
             "#GI_AppInd_Button_OkCancel", "OK", "Cancel", "#",
         })
        lines.push_back(l);
    return lines;
}

class Windows : public testing::Test {
protected:
    // SheetWindows is handed to the server as its dialogs, so windows the server opens in answer
    // to a key go through it. The page is a child of main_, which owns it. The window is shown and
    // the grid focused so QTest key clicks reach the page, and processEvents lets the show finish
    // before a test starts.
    void SetUp() override {
        EnsureGuiApp();
        store_ = std::make_unique<LineStore>(WindowLines(), true);
        main_ = std::make_unique<QWidget>();
        main_->resize(640, 400);
        windows_ = std::make_unique<SheetWindows>(main_.get(), store_->Store(), &server_, &TreeIcons());
        server_.dialogs = windows_.get();
        page_ = new SheetPage(main_.get(), nullptr, 0, 0, store_->Store(), "T", &TreeIcons());
        page_->SetCellServer(&server_);
        page_->Build();
        page_->resize(600, 380);
        main_->show();
        page_->Grid()->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override {
        // Any open popup is cancelled first, so it reports nothing while main_ is torn down; the
        // posted deferred deletes are then run so that no window of this test outlives it.
        if (windows_->Current()) windows_->Current()->Cancel();
        QApplication::processEvents();
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Types a key into the sheet's current cell (the frequency of channel 1).
    void Open(char key) {
        // The key chooses the window: in these tests 'c' and 'f' give choice pop-ups, 'b' the bit
        // dialog and 't' the text entry.
        QTest::keyClick(page_->Grid(), key);
        // A failed ASSERT leaves only this helper, so callers cast and check the window again.
        ASSERT_NE(windows_->Current(), nullptr);
    }
    // Label id of the frequency setting; index 1 is the cell the page starts on.
    const int freq_ = L("CL_Mch_Freq_R");
    ImageCellServer server_;
    std::unique_ptr<LineStore> store_;
    std::unique_ptr<QWidget> main_;
    std::unique_ptr<SheetWindows> windows_;
    // The page is owned by main_ through its parent, so a test that deletes it must reset this
    // pointer.
    SheetPage* page_ = nullptr;
};

// Value 1 opens on column 1, "Mid". The first Right goes to 2, "High", and the second wraps past
// the last column to 0. Return reports 0 as the new value.
TEST_F(Windows, ChoicePopupOpensOnTheCurrentValueAndReportsThePick) {
    server_.SetValue(freq_, 1, "1");
    Open('c');
    auto* popup = dynamic_cast<ChoicePopup*>(windows_->Current());
    ASSERT_NE(popup, nullptr);
    SheetPage* sheet = popup->Sheet();
    EXPECT_TRUE(sheet->IsPopupMode());
    EXPECT_EQ(sheet->CurrentCol(), 1);  // "Mid", value 1
    QTest::keyClick(sheet->Grid(), Qt::Key_Right);
    QTest::keyClick(sheet->Grid(), Qt::Key_Right);  // wraps to "Low"
    EXPECT_EQ(sheet->CurrentCol(), 0);
    QTest::keyClick(sheet->Grid(), Qt::Key_Return);
    EXPECT_TRUE(popup->Done());
    EXPECT_EQ(server_.Value(freq_, 1), "0");
}

// Value 2 opens on row 2, "High". Down from the last row wraps to row 0, "Off", whose value 0 is
// reported.
TEST_F(Windows, ChoiceListOfTheSettingsOwnLabelOpensOnTheValueAndAnswersAsTheKind) {
    server_.SetValue(freq_, 1, "2");
    Open('f');
    auto* popup = dynamic_cast<ChoicePopup*>(windows_->Current());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Sheet()->CurrentRow(), 2);
    QTest::keyClick(popup->Sheet()->Grid(), Qt::Key_Down);  // wraps to "Off"
    EXPECT_EQ(popup->Sheet()->CurrentRow(), 0);
    QTest::keyClick(popup->Sheet()->Grid(), Qt::Key_Return);
    EXPECT_EQ(server_.Value(freq_, 1), "0");
}

// LoopFrom 300 repeats the one entry 300 times, so the list is taller than the screen's available
// area. The popup is built directly with value 250; it clamps its height to that area and leaves
// the grid to scroll.
TEST_F(Windows, AChoiceListTallerThanTheWorkAreaGetsScrollBarsAndTheWorkAreasHeight) {
    std::vector<std::string> lines = WindowLines();
    for (const char* l : {"#GI_Sheet_Sel_Long_Style", "", "#GI_Sheet_Sel_Long_BasicCell", "{($Basic)}",
                          "#GI_Sheet_Sel_Long_Cells", ":(LoopFrom 300)", "{SWH(%Flex0[0])}entry", ":(LoopTo)", "#"})
        lines.push_back(l);
    LineStore store(lines, true);
    CellSpec cell;
    cell.label = freq_;
    CellContext origin;
    origin.definition = &cell;
    ChoicePopup popup(main_.get(), origin, &server_, store.Store(), "GI_Sheet_Sel_Long", freq_, 250, 1, &TreeIcons());
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_GT(popup.Sheet()->ContentHeight(), work.height());
    EXPECT_EQ(popup.height(), work.height());
    EXPECT_EQ(popup.Sheet()->Grid()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(popup.Sheet()->CurrentRow(), 250);  // opened on the value (copies count the index up)
}

// Escape closes the popup and leaves the old value. A second popup then takes a mouse press and
// release on column 2, "High", which reports 2.
TEST_F(Windows, ChoicePopupClickReportsAndEscapeDoesNot) {
    server_.SetValue(freq_, 1, "1");
    Open('c');
    auto* popup = dynamic_cast<ChoicePopup*>(windows_->Current());
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup->Sheet()->Grid(), Qt::Key_Escape);
    EXPECT_TRUE(popup->Done());
    EXPECT_EQ(server_.Value(freq_, 1), "1");
    Open('c');
    popup = dynamic_cast<ChoicePopup*>(windows_->Current());
    const QRect high = popup->Sheet()->Grid()->CellRect(2, 0);
    QTest::mousePress(popup->Sheet()->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, high.center());
    QTest::mouseRelease(popup->Sheet()->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, high.center());
    EXPECT_EQ(server_.Value(freq_, 1), "2");
}

// Member n is bit 26 - n: member 1 is bit 25, member 3 bit 23 and member 16 bit 10. Set() follows
// each Space toggle at once, while the server sees the value only after OK.
TEST_F(Windows, BitDialogSwitchesOnlyTheMembersToggled) {
    const uint32_t member1 = 1u << 25;
    const uint32_t member16 = 1u << 10;
    server_.SetValue(freq_, 1, std::to_string(member1 | member16));
    Open('b');
    auto* dialog = dynamic_cast<BitDialog*>(windows_->Current());
    ASSERT_NE(dialog, nullptr);
    SheetLayout& l = dialog->Sheet()->Layout();
    // The header row shows 1 ... 9, 0, 11 ... 16.
    std::vector<std::string> header;
    for (int c = 0; c < l.ColumnCount(); ++c)
        if (!l.CellAt(c, 1).Text().empty()) header.push_back(l.CellAt(c, 1).Text());
    EXPECT_EQ(header, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "11", "12", "13",
                                                "14", "15", "16"}));
    // Member 1 is current; two steps right is member 3 (bit 23).
    QTest::keyClick(dialog->Sheet()->Grid(), Qt::Key_Right);
    QTest::keyClick(dialog->Sheet()->Grid(), Qt::Key_Right);
    EXPECT_EQ(dialog->Sheet()->CurrentCell()->index, 3);
    QTest::keyClick(dialog->Sheet()->Grid(), Qt::Key_Space);
    EXPECT_EQ(dialog->Set(), member1 | member16 | (1u << 23));
    QTest::keyClick(dialog->Sheet()->Grid(), Qt::Key_Left);
    QTest::keyClick(dialog->Sheet()->Grid(), Qt::Key_Left);
    QTest::keyClick(dialog->Sheet()->Grid(), Qt::Key_Space);  // member 1 off
    dialog->OkButton()->click();
    EXPECT_TRUE(dialog->Done());
    EXPECT_EQ(server_.Value(freq_, 1), std::to_string(member16 | (1u << 23)));
}

// With no value set the dialog opens on member 1, so one Space gives 1 << 25 = 33554432.
// Notification 21 ends the edit as accepted without OK being pressed.
TEST_F(Windows, BitDialogOfTheEmptySetReportsTwoToThe25th) {
    Open('b');
    auto* dialog = dynamic_cast<BitDialog*>(windows_->Current());
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog->Sheet()->Grid(), Qt::Key_Space);
    AppHub().SendNow(21, nullptr, 0);  // finish editing now: accepted
    EXPECT_TRUE(dialog->Done());
    EXPECT_EQ(server_.Value(freq_, 1), "33554432");
}

// 1024 is member 16 alone; the Space toggle is dropped when Cancel is pressed.
TEST_F(Windows, BitDialogCancelLeavesTheValue) {
    server_.SetValue(freq_, 1, "1024");
    Open('b');
    auto* dialog = dynamic_cast<BitDialog*>(windows_->Current());
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog->Sheet()->Grid(), Qt::Key_Space);
    dialog->CancelButton()->click();
    EXPECT_EQ(server_.Value(freq_, 1), "1024");
}

// The edit opens holding the stored text with the cursor at its end, so the typed "C" is appended.
// Bytes() gives the radio bytes the entry will commit.
TEST_F(Windows, TextEntryCommitsTheTypedNameWithPaletteCharacters) {
    server_.SetValue(freq_, 1, "AB");
    Open('t');
    auto* entry = dynamic_cast<TextEntryPopup*>(windows_->Current());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Edit()->text(), "AB");
    EXPECT_EQ(entry->Edit()->cursorPosition(), 2);
    QTest::keyClicks(entry->Edit(), "C");
    // The palette: "B" (index 66) by space, the user character 16 by activation.
    SheetPage* palette = entry->Palette();
    QTest::keyClick(palette->Grid(), Qt::Key_Right);
    QTest::keyClick(palette->Grid(), Qt::Key_Space);
    QTest::keyClick(palette->Grid(), Qt::Key_Right);
    // Activation goes straight to the palette's current cell rather than through a key click; it
    // inserts the user character 16.
    palette->ApplyInput(palette->CurrentCol(), palette->CurrentRow(), kKeyActivate, 0, nullptr);
    EXPECT_EQ(entry->Bytes(), std::string("ABCB\x10"));
    QTest::keyClick(entry->Edit(), Qt::Key_Return);
    EXPECT_TRUE(entry->Done());
    EXPECT_EQ(server_.Value(freq_, 1), std::string("ABCB\x10"));
}

// Hand-worked glyph columns (bit r = dot row r) of the radio's font, and a
// user character that no text font draws.
struct GlyphCase {
    // The radio byte that the glyph stands for.
    int code;
    // Five dot columns; bit r of a column is dot row r.
    uint8_t columns[5];
};
// Entry 3 has no drawing in any text font, so tests copy its columns into server_.patterns before
// opening the entry.
constexpr GlyphCase kGlyphs[] = {
    {'A', {0xFC, 0x22, 0x22, 0x22, 0xFC}},
    {'0', {0x7C, 0xA2, 0x92, 0x8A, 0x7C}},
    {'a', {0x40, 0xA8, 0xA8, 0xA8, 0xF0}},
    {16, {0x02, 0x04, 0x08, 0x10, 0xE0}},
    {' ', {0, 0, 0, 0, 0}},
};

// Every dot of a glyph: set dots in `ink`, the others in `paper`.
void ExpectGlyph(const QImage& shot, const DisplayPreviewGeometry& g, int character, int perLine,
                 const GlyphCase& glyph, const QColor& ink, const QColor& paper) {
    // Samples the centre pixel of each of the 5 x 8 dot rectangles of character position
    // `character`; perLine lets DotRect split positions into lines.
    for (int c = 0; c < 5; ++c) {
        for (int r = 0; r < 8; ++r) {
            const QRect dot = g.DotRect(character, c, r, perLine);
            const bool set = (glyph.columns[c] >> r) & 1;
            EXPECT_EQ(shot.pixelColor(dot.center()), set ? ink : paper)
                << "code " << glyph.code << " column " << c << " row " << r;
        }
    }
}

// Positions 0 to 4 hold the five glyph codes in table order, 5 to 15 are spaces, and position 16
// holds 'A'. That position lies past the 16-character field, so it must be drawn in the
// beyond-field colour. The preview is grabbed after processEvents so the new text has been
// painted.
TEST_F(Windows, TextEntryPreviewDrawsTheRadioFontAndUserPatterns) {
    std::copy(kGlyphs[3].columns, kGlyphs[3].columns + 5, server_.patterns);  // user character 16
    Open('t');
    auto* entry = dynamic_cast<TextEntryPopup*>(windows_->Current());
    ASSERT_NE(entry, nullptr);
    entry->resize(420, entry->height());
    // The field holds 16 characters; the 17th (second line) lies beyond it.
    std::string text;
    for (const GlyphCase& g : kGlyphs) text.push_back(static_cast<char>(g.code));
    text.resize(16, ' ');
    text.push_back('A');
    entry->Edit()->setText(RadioBytesToEditText(text));
    QApplication::processEvents();
    const QImage shot = entry->Preview()->grab().toImage();
    const DisplayPreviewGeometry g = entry->PreviewDots();
    // Positions are checked by index, so kGlyphs[i] is compared at character i.
    ASSERT_GE(g.dot, 2);
    const QColor paper(Qt::white);
    for (int i = 0; i < static_cast<int>(std::size(kGlyphs)); ++i)
        ExpectGlyph(shot, g, i, 16, kGlyphs[i], QColor(Qt::black), paper);
    ExpectGlyph(shot, g, 16, 16, kGlyphs[0], PreviewColour(kPreviewBeyondField), paper);
}

// Each palette cell draws its character like a centred one-character field. The test finds the
// cells of 'A' and user character 16 through FindSelectable. It checks every dot against the
// cell's background rather than a fixed ink colour.
TEST_F(Windows, PaletteCellsShowTheirCharacterAsTheRadioDrawsIt) {
    std::copy(kGlyphs[3].columns, kGlyphs[3].columns + 5, server_.patterns);
    Open('t');
    auto* entry = dynamic_cast<TextEntryPopup*>(windows_->Current());
    ASSERT_NE(entry, nullptr);
    SheetPage* palette = entry->Palette();
    QApplication::processEvents();
    const QImage shot = palette->Grid()->viewport()->grab().toImage();
    DisplayPreviewLayout one;
    one.fieldLength = 1;
    one.charsPerLine = 1;
    one.lines = 1;
    one.centred = true;
    for (const GlyphCase& glyph : {kGlyphs[0], kGlyphs[3]}) {
        int col = 0, row = 0;
        ASSERT_TRUE(palette->Layout().FindSelectable(1, glyph.code, col, row)) << glyph.code;
        const QRect cell = palette->Grid()->CellRect(col, row);
        const DisplayPreviewGeometry g = PreviewGeometry(cell, one);
        // Dot row 0 of both glyphs is empty: its first dot shows the cell's background.
        const QColor paper = shot.pixelColor(g.DotRect(0, 0, 0, 1).center());
        for (int c = 0; c < 5; ++c) {
            for (int r = 0; r < 8; ++r) {
                const bool set = (glyph.columns[c] >> r) & 1;
                const QColor px = shot.pixelColor(g.DotRect(0, c, r, 1).center());
                if (set) EXPECT_NE(px, paper) << glyph.code << " " << c << " " << r;
                else EXPECT_EQ(px, paper) << glyph.code << " " << c << " " << r;
            }
        }
    }
}

// Escape drops "XY" and leaves "AB". The second entry starts again from "AB", and losing
// activation accepts it, committing "ABZ".
TEST_F(Windows, TextEntryEscapeDiscardsAndLossOfFocusAccepts) {
    server_.SetValue(freq_, 1, "AB");
    Open('t');
    auto* entry = dynamic_cast<TextEntryPopup*>(windows_->Current());
    ASSERT_NE(entry, nullptr);
    QTest::keyClicks(entry->Edit(), "XY");
    QTest::keyClick(entry->Edit(), Qt::Key_Escape);
    EXPECT_TRUE(entry->Done());
    EXPECT_EQ(server_.Value(freq_, 1), "AB");
    Open('t');
    entry = dynamic_cast<TextEntryPopup*>(windows_->Current());
    QTest::keyClicks(entry->Edit(), "Z");
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(entry, &deactivate);
    EXPECT_TRUE(entry->Done());
    EXPECT_EQ(server_.Value(freq_, 1), "ABZ");
}

// The popup is held in a QPointer while its owner page is deleted. It ends up done, and
// notification 21 afterwards adds no server call.
TEST_F(Windows, APopupWhoseOwnerSheetGoesAwayReportsNothing) {
    Open('b');
    QPointer<SheetPopup> dialog = windows_->Current();
    const size_t before = server_.calls.size();
    delete page_;
    page_ = nullptr;
    EXPECT_TRUE(dialog->Done());
    AppHub().SendNow(21, nullptr, 0);
    EXPECT_EQ(server_.calls.size(), before);
}

// The info window disables its owner until OK. OK schedules the window's deletion; the
// deferred-delete run then clears the QPointer and main_ is enabled again. The sheet shows the
// CL_Mch_Text value at index 9.
TEST_F(Windows, InfoWindowDisablesItsOwnerUntilOk) {
    server_.SetValue(L("CL_Mch_Text"), 9, "LMR-256");
    QPointer<InfoWindow> info = windows_->OpenInfoWindow(main_.get(), "Clone information", "GI_Sheet_Info");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->windowTitle(), "Clone information");
    EXPECT_FALSE(main_->isEnabled());
    EXPECT_EQ(info->OkButton()->text(), "OK");
    EXPECT_GE(info->Sheet()->width(), info->Sheet()->Grid()->TotalWidth());
    info->OkButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(info);
    EXPECT_TRUE(main_->isEnabled());
}

// x is the cell's left plus 8, and y is the cell's top plus its height when the window fits below.
// In case 2, 620 + 150 > 700, so y = 600 - 150 = 450. Case 3 fits neither way, so y = 700 - 650 =
// 50. In case 4, 908 + 200 > 1000, so x = 1000 - 200 = 800.
TEST(PopupPlacement, BelowTheCellAboveItOrAtTheBottom) {
    const QRect work(0, 0, 1000, 700);
    struct Case {
        QRect cell;
        QSize window;
        QPoint expected;
    } const cases[] = {
        {QRect(100, 100, 80, 20), QSize(200, 150), QPoint(108, 120)},   // below, 8 pixels in
        {QRect(100, 600, 80, 20), QSize(200, 150), QPoint(108, 450)},   // no room below: above
        {QRect(100, 100, 80, 20), QSize(200, 650), QPoint(108, 50)},    // neither: bottom of the work area
        {QRect(900, 100, 80, 20), QSize(200, 150), QPoint(800, 120)},   // past the right edge
        {QRect(900, 100, 80, 20), QSize(200, 650), QPoint(700, 50)},    // at the bottom: ends at the cell's left
    };
    for (const auto& c : cases) EXPECT_EQ(PopupPosition(c.cell, c.window, work), c.expected) << c.cell.x();
}

// Radio bytes below 0x20, such as 0x10 and 0x1F, survive the trip through the edit box's text.
// Characters the radio cannot show are dropped, and byte 0x05 is shown as a space.
TEST(RadioText, UserCharactersSurviveTheEditBox) {
    const std::string bytes("A\x10z\x1F~", 5);
    EXPECT_EQ(EditTextToRadioBytes(RadioBytesToEditText(bytes)), bytes);
    EXPECT_EQ(EditTextToRadioBytes(QString::fromUtf8("a\xC3\xA9" "b")), "ab");  // not shown by the radio: left out
    EXPECT_EQ(RadioBytesToEditText(std::string("\x05" "A", 2)), " A");
}

}  // namespace
