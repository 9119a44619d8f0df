// The warning check, wired into the main window by the shell hooks: an
// invalid channel marks its bank's tree node and the clone write refuses.
#include "base/NotificationHub.h"
#include "base/Prompt.h"
#include "base/TextStore.h"
#include "radio/ChannelRecord.h"
#include "shell/AppController.h"
#include "shell/Preferences.h"
#include "shell/ui/NavigationTree.h"
#include "shell/ui/ShellHooks.h"
#include "shell/ui/TForm1.h"
#include "support/QtTestApp.h"
#include "support/TestSupport.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// SetUp installs the test's prompt, texts and hub as the application's globals and builds
// preferences, controller and window on top of them. TearDown destroys the window first, then the
// controller, then the preferences, before the globals go back.
class ShellHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldPrompt_ = SetAppPrompt(&prompt);
        oldText_ = SetAppText(&text);
        oldHub_ = SetAppHub(&hub);
        ASSERT_TRUE(text.SetSourceFile(BuiltDataPath("KTR3300.OVL")));
        // The preference name includes the temporary folder's path, so each run gets its own
        // settings under the redirected config home.
        prefs = std::make_unique<Preferences>("ktr3300 shell hooks test " + dir.Path(), Preferences::kUserPath,
                                              Preferences::kUserPath, ScreenSize{1024, 768});
        prefs->modelType = static_cast<uint8_t>(ModelType::NurvPmr);
        controller = std::make_unique<AppController>(*prefs, text, hub);
        form = std::make_unique<TForm1>(*controller, text, *prefs);
        // The hooks are set before Start, so the window is wired to the controller's warning check
        // from the first tree build.
        controller->SetHooks(MakeShellHooks(*controller, *form, *prefs, text));
        form->Start({"ktr3300"});
    }
    void TearDown() override {
        form.reset();
        controller.reset();
        prefs.reset();
        SetAppHub(oldHub_);
        SetAppText(oldText_);
        SetAppPrompt(oldPrompt_);
    }
    // Makes channel ch a used channel on 440 MHz with the low signal flag set, writes sel into
    // bits 11 and 12 of optionB and sets bit 15; sel 1, for example, ORs in 0x0800 | 0x8000.
    void SetSel(int ch, int sel) {
        EepromImage& image = controller->WorkingImage();
        image.SetByte(0x61, image.GetByte(0x61) & ~0x04);  // banks
        ChannelRecord rec(&image);
        rec.LoadRecord(kind::ChannelNurvPmr, ch);
        rec.used = true;
        rec.rxFrequency = rec.txFrequency = 440000000;
        rec.signalFlags |= 1;
        rec.optionB = static_cast<uint16_t>((rec.optionB & ~(3u << 11)) | (sel << 11) | (1u << 15));
        // The edited fields reach the image only through StoreRecord.
        rec.StoreRecord(0, ch);
    }

    TempDir dir;
    // Settings written by the preferences land in the temporary folder, not the user's own.
    ScopedConfigHome home{dir.Path()};
    ScriptedPrompt prompt;
    TextStore text;
    NotificationHub hub;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<AppController> controller;
    std::unique_ptr<TForm1> form;

private:
    Prompt* oldPrompt_ = nullptr;
    TextStore* oldText_ = nullptr;
    NotificationHub* oldHub_ = nullptr;
};

TEST_F(ShellHooksTest, AnInvalidChannelMarksItsBankNodeAndBlocksTheCloneWrite) {
    ASSERT_EQ(controller->Model(), ModelType::NurvPmr);
    // With sel 1 channel 40 is valid, so the first check is error-free.
    SetSel(40, 1);
    controller->BuildTree();
    int errors = -1, warnings = -1;
    controller->RunWarningCheck(&errors, &warnings);
    EXPECT_EQ(errors, 0) << "a fresh Nurv document is free of errors";
    const std::string bank2 = "[St_ChBank]GI_Sheet_Mch_Pmr,Bank 16,2,32";
    const std::string bank3 = "[St_ChBank]GI_Sheet_Mch_Pmr,Bank 16,3,48";
    ASSERT_NE(form->Tree()->FindByReference(bank2), nullptr);
    // The icons are captured as images so that later icons can be compared with them pixel for
    // pixel.
    const QImage clean = form->Tree()->FindByReference(bank2)->icon(0).pixmap(16).toImage();
    const QImage clean3 = form->Tree()->FindByReference(bank3)->icon(0).pixmap(16).toImage();

    // sel 0 makes channel 40 invalid, which adds one error.
    SetSel(40, 0);
    controller->RunWarningCheck(&errors, &warnings);
    EXPECT_EQ(errors, 1);
    EXPECT_NE(form->Tree()->FindByReference(bank2)->icon(0).pixmap(16).toImage(), clean) << "error overlay";
    // Only the bank holding the bad channel gets the overlay.
    EXPECT_EQ(form->Tree()->FindByReference(bank3)->icon(0).pixmap(16).toImage(), clean3) << "other banks unmarked";

    prompt.Clear();
    // With an error on record, the write is refused with the data error message instead of
    // starting.
    controller->CloneWrite();
    ASSERT_FALSE(prompt.Asked().empty());
    EXPECT_EQ(prompt.Asked()[0].text, text.GetMessage("GI_Mess_DataError"));
    EXPECT_EQ(prompt.Asked()[0].icon, PromptIcon::Error);

    // Restoring the valid value clears both the error count and the mark.
    SetSel(40, 1);
    controller->RunWarningCheck(&errors, &warnings);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(form->Tree()->FindByReference(bank2)->icon(0).pixmap(16).toImage(), clean) << "fixed: mark gone";
}

}  // namespace
