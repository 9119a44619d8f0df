// The port dialog: what a typed text stores, the range error that keeps the
// old port and the dialog open, and the measured layout.
#include "shell/ui/PortDialog.h"

#include "base/Prompt.h"
#include "support/LineStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each section opens with a "#Name" line and takes the lines that follow it up to the next "#"
// line, so the notice section has two lines and the buttons section has two captions.
std::vector<std::string> PortOverlay() {
    return {"#GI_Sys_AppTitle", "Title",
            "#GI_AppInd_Opt_ComSel_Caption", "Serial port",
            "#GI_AppInd_Opt_ComSel_Notice", "Enter the port number (1-256).", "A & B are shown as typed.",
            "#GI_AppInd_Opt_ComSel_Buttons", "OK", "Cancel",
            "#GI_AppInd_Opt_ComSel_SizeOfButtons", "WWCancelWW",
            "#GI_AppInd_Opt_ComSel_OutofRange", "Out of range.",
            "#"};
}

// The fixture installs prompt_ as the application prompt before any test body runs and puts the
// earlier prompt back on destruction, so the range error is recorded in prompt_ instead of being
// shown.
class PortDialogTest : public testing::Test {
protected:
    PortDialogTest() { previous_ = SetAppPrompt(&prompt_); }
    ~PortDialogTest() override { SetAppPrompt(previous_); }

    LineStore store_{PortOverlay()};
    ScriptedPrompt prompt_;
    // Whatever prompt was installed before the fixture, restored by the destructor.
    Prompt* previous_;
};

TEST_F(PortDialogTest, TypedTextStoresALegalNumberAndOutOfRangeKeepsTheOldPort) {
    struct Case {
        const char* typed;
        int stored;  // 0: range error, the dialog stays open with the old port
    };
    // Leading digits are read and the rest ignored ("12abc" gives 12), surrounding blanks are
    // dropped (" 7\t" gives 7) and leading zeros count for nothing ("0005" gives 5), while empty,
    // blank, non-numeric and anything outside 1 to 256 ("0", "257", "-5", "9999") raise the range
    // error.
    const Case cases[] = {{"", 0},      {"   ", 0},  {"abc", 0},   {"0", 0},   {"257", 0},   {"-5", 0},
                          {"9999", 0},  {"12abc", 12}, {" 7\t", 7}, {"256", 256}, {"1", 1}, {"0005", 5}};
    for (const Case& c : cases) {
        // Empties the record so that the count checked below belongs to this case alone.
        prompt_.Clear();
        // A fresh dialog per case with port 3 as the old value, so a rejected text must leave
        // exactly 3.
        PortDialog dialog(nullptr, store_.Store(), 3, [](int n) { return "dev" + std::to_string(n); });
        // Shown first, because a dialog that was never visible would fail the stays-open check for
        // the wrong reason.
        dialog.show();
        dialog.Edit()->setText(QString::fromLatin1(c.typed));
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        if (c.stored == 0) {
            EXPECT_EQ(dialog.Port(), 3) << c.typed;
            EXPECT_TRUE(dialog.isVisible()) << c.typed << ": the dialog stays open";
            // Exactly one error prompt per rejected text, not one per failed check.
            ASSERT_EQ(prompt_.Asked().size(), 1u) << c.typed;
            EXPECT_EQ(prompt_.Asked()[0].text, "Out of range.");
            EXPECT_EQ(prompt_.Asked()[0].icon, PromptIcon::Error);
        } else {
            EXPECT_EQ(dialog.Port(), c.stored) << c.typed;
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.typed;
            EXPECT_TRUE(prompt_.Asked().empty()) << c.typed;
        }
    }
}

TEST_F(PortDialogTest, CancelKeepsThePortAndTheEditShowsTheStoredNumberWithItsDevice) {
    // The device callback turns port n into ttyUSB(n-1), so the stored port 2 shows ttyUSB1 and
    // the typed 9 shows ttyUSB8.
    PortDialog dialog(nullptr, store_.Store(), 2, [](int n) { return "/dev/ttyUSB" + std::to_string(n - 1) + " - ready"; });
    dialog.show();
    EXPECT_EQ(dialog.Edit()->text(), "2");
    EXPECT_EQ(dialog.Device()->text(), "/dev/ttyUSB1 - ready");
    dialog.Edit()->setText("9");
    EXPECT_EQ(dialog.Device()->text(), "/dev/ttyUSB8 - ready") << "follows the typed number";
    dialog.Edit()->setText("300");
    // An out-of-range number such as 300 empties the device label instead of asking the callback.
    EXPECT_TRUE(dialog.Device()->text().isEmpty());
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Cancel keeps the port given at construction, even with 300 still in the edit.
    EXPECT_EQ(dialog.Port(), 2);
    // Four characters admit "9999", which the range check then rejects.
    EXPECT_EQ(dialog.Edit()->maxLength(), 4);
}

TEST_F(PortDialogTest, LayoutFollowsTheTextMeasurements) {
    PortDialog dialog(nullptr, store_.Store(), 1, [](int) { return std::string(); });
    const QLabel* notice = dialog.Notice();
    EXPECT_EQ(notice->text(), "Enter the port number (1-256).\nA & B are shown as typed.");
    const QRect ok = dialog.OkButton()->geometry();
    const QRect cancel = dialog.CancelButton()->geometry();
    // Cancel's right edge ends where the notice's right edge ends.
    EXPECT_EQ(cancel.x() + cancel.width(), notice->x() + notice->width()) << "right-aligned with the notice";
    EXPECT_EQ(ok.width(), cancel.width());
    EXPECT_EQ(ok.y(), cancel.y());
    // OK sits left of Cancel with a gap of half a button height: for a width of 80, a height of 24
    // and Cancel at x 200, OK starts at 200 - 80 - 12 = 108.
    EXPECT_EQ(ok.x(), cancel.x() - ok.width() - ok.height() / 2);
    // The button row starts four edit heights below the top of the edit.
    EXPECT_EQ(cancel.y(), dialog.Edit()->y() + 4 * dialog.Edit()->height());
    // The notice's left offset is repeated as the right margin.
    EXPECT_EQ(dialog.width(), 2 * notice->x() + notice->width());
    // The height is truncated to an int: Cancel at y 150 and 25 high gives 150 + 37.5 = 187.
    EXPECT_EQ(dialog.height(), static_cast<int>(cancel.y() + 1.5 * cancel.height()));
    // As the default button, OK is what Enter presses.
    EXPECT_TRUE(dialog.OkButton()->isDefault());
}

}  // namespace
