// The whole main window, offscreen, on the shipped overlay and initial
// images: start-up with a file, the tree and its sheets, an edit that is
// saved, the unsaved-changes question, and clone read and write against the
// simulated radio.
#include "base/NotificationHub.h"
#include "base/Prompt.h"
#include "base/TextStore.h"
#include "cells/CellDispatcher.h"
#include "cells/CellLabels.h"
#include "definitions/ui/MenuBuilder.h"
#include "definitions/ui/SheetPage.h"
#include "definitions/ui/SheetWindows.h"
#include "radio/ChannelRecord.h"
#include "radio/CloneFileRules.h"
#include "shell/AppController.h"
#include "shell/ChannelCsv.h"
#include "shell/CloneLinkPreferences.h"
#include "shell/Navigation.h"
#include "shell/Preferences.h"
#include "shell/ui/CompareWindow.h"
#include "shell/ui/NavigationTree.h"
#include "shell/ui/TForm1.h"
#include "support/CloneTestSupport.h"
#include "support/QtTestApp.h"
#include "support/SimRadio.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The QApplication of this test program is made by ShellGuiEnv.cpp.

bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    // Returns true at once if `done` already holds, without processing any events.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // On timeout `done` is checked once more, so a condition met during the last slice still
        // counts.
        if (clock.elapsed() > timeoutMs) return done();
        // Events are processed in slices of at most 5 ms, with a 1 ms sleep between them, so
        // timers and queued work of the window can run.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// The program's globals and its main window, as main() builds them.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Widgets need a QApplication; a plain QCoreApplication would fail this check.
        ASSERT_TRUE(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr);
        // The scripted prompt, text store and hub replace the program's globals for the test; the
        // earlier ones are kept for TearDown.
        oldPrompt_ = SetAppPrompt(&prompt);
        oldText_ = SetAppText(&text);
        oldHub_ = SetAppHub(&hub);
    }
    void TearDown() override {
        // The form was built from the controller and the preferences, and the controller from the
        // preferences, so they are released in that order. The globals are then put back in the
        // reverse order of SetUp.
        form.reset();
        controller.reset();
        prefs.reset();
        SetAppHub(oldHub_);
        SetAppText(oldText_);
        SetAppPrompt(oldPrompt_);
    }

    // Starts the program with the given model preference and arguments.
    void Start(ModelType model, std::vector<std::string> args = {"ktr3300"}) {
        // The preferences name includes this test's temporary directory, so the test uses its own
        // preferences rather than any left by another.
        prefs = std::make_unique<Preferences>("ktr3300 main window test " + dir.Path(), Preferences::kUserPath,
                                              Preferences::kUserPath, ScreenSize{1024, 768});
        ASSERT_TRUE(prefs->IsFirstInstance());
        // The model preference is set before the controller is built from the preferences.
        prefs->modelType = static_cast<uint8_t>(model);
        controller = std::make_unique<AppController>(*prefs, text, hub);
        form = std::make_unique<TForm1>(*controller, text, *prefs);
        // Stands in for the file dialog. Each call records whether it was a save, and an empty
        // `chosenPath` acts as the user cancelling.
        form->SetFileChooser([this](bool save, std::string& path) {
            chooserCalls.push_back(save);
            if (chosenPath.empty()) return false;
            path = chosenPath;
            return true;
        });
        // `args` is a command line: the program name first, then a file or switches.
        form->Start(args);
    }

    QTreeWidgetItem* Node(const std::string& reference) { return form->Tree()->FindByReference(reference); }

    // Selects a node as the user does and waits for its sheet.
    SheetPage* Visit(const std::string& reference) {
        QTreeWidgetItem* node = Node(reference);
        if (node == nullptr) return nullptr;
        form->TreeWidget()->setCurrentItem(node);
        PumpUntil([&] { return form->CurrentSheet() != nullptr && form->CurrentSheet()->Reference() == reference; });
        return form->CurrentSheet() != nullptr && form->CurrentSheet()->Reference() == reference ? form->CurrentSheet()
                                                                                                  : nullptr;
    }

    // The model is not used. Bank 2 of the Lmr family gives "[St_ChBank]GI_Sheet_Mch_Lmr,Bank
    // 16,2,32", where the last number is 16 × bank.
    std::string BankReference(int bank, const char* family, ModelType model) {
        (void)model;
        return "[St_ChBank]GI_Sheet_Mch_" + std::string(family) + ",Bank 16," + std::to_string(bank) + "," +
               std::to_string(bank * 16);
    }

    // Flips bit 0 of byte 0xC0, so two calls bring the byte back, and lets the controller
    // recompute its modified mark. It records no undo step; tests that need one call Record
    // themselves.
    void Modify() {
        EepromImage& w = controller->WorkingImage();
        w.SetByte(0xC0, static_cast<uint8_t>(w.GetByte(0xC0) ^ 0x01));
        controller->UpdateModified();
    }

    // `dir` comes before `home` because `home` is built from its path.
    TempDir dir;
    ScopedConfigHome home{dir.Path()};
    ScriptedPrompt prompt;
    TextStore text;
    NotificationHub hub;
    // Held by pointer so Start builds them, TearDown releases them in order, and a test can drop
    // them between cases.
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<AppController> controller;
    std::unique_ptr<TForm1> form;
    // An empty value makes the file chooser report a cancel.
    std::string chosenPath;
    // One entry per chooser call: true for a save, false for an open.
    std::vector<bool> chooserCalls;

private:
    Prompt* oldPrompt_ = nullptr;
    TextStore* oldText_ = nullptr;
    NotificationHub* oldHub_ = nullptr;
};

TEST_F(MainWindowTest, StartsWithTheFileGivenOnTheCommandLine) {
    // A 256-channel file while the preference says 128: the file decides.
    const std::string path = dir.File("club.dat");
    // The file is saved as a Pmr256 image while Start is given Lmr128 as the preference, so the
    // checks below show which one wins.
    ASSERT_EQ(SaveCloneDataFile(path, SimRadio::MakeValidImage(ModelType::Pmr256), ModelType::Pmr256, false),
              FileError::None);
    Start(ModelType::Lmr128, {"ktr3300", path});
    EXPECT_TRUE(form->isVisible());
    // The caption is the file name and the application title, with no '*' because nothing has
    // changed yet.
    EXPECT_EQ(form->windowTitle().toStdString(), "club.dat - " + text.GetText("GI_Sys_AppTitle"));
    EXPECT_EQ(controller->Model(), ModelType::Pmr256);
    EXPECT_EQ(prefs->modelType, static_cast<uint8_t>(ModelType::Pmr256));
    EXPECT_FALSE(controller->Modified());
    // Opening the file puts it at the head of the recent files.
    EXPECT_EQ(prefs->recentFiles.At(0), path);
    // The tree names the model on its first node.
    EXPECT_TRUE(form->TreeWidget()->topLevelItem(0)->text(0).endsWith(
        QString::fromStdString(text.GetLine("GI_AppInd_Model", 3))));
    EXPECT_TRUE(prompt.Asked().empty());
}

TEST_F(MainWindowTest, StartsUntitledWithoutAFile) {
    Start(ModelType::Lmr128);
    // With no file the caption names the document "Untitled".
    EXPECT_EQ(form->windowTitle().toStdString(), "Untitled - " + text.GetText("GI_Sys_AppTitle"));
    // The first node is selected and its sheet opens by itself.
    ASSERT_TRUE(PumpUntil([&] { return form->CurrentSheet() != nullptr; }));
    // The sheet that opens is the one of the first top-level node.
    EXPECT_EQ(form->CurrentSheet()->Reference(), form->Tree()->ReferenceOf(form->TreeWidget()->topLevelItem(0)));
}

TEST_F(MainWindowTest, TreeNodesOpenTheirSheetsAndSheetsReturnToTheirCell) {
    Start(ModelType::Lmr128);
    SheetPage* common = Visit("GI_Sheet_Common");
    ASSERT_NE(common, nullptr);
    // Walk the cursor a few selectable cells down and right.
    common->MoveSelection(0, 1, 3);
    common->MoveSelection(1, 0, 1);
    // The cursor position to expect when the sheet is opened again.
    const int col = common->CurrentCol(), row = common->CurrentRow();

    ASSERT_NE(Visit("GI_Sheet_Dtmf"), nullptr);
    SheetPage* again = Visit("GI_Sheet_Common");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->CurrentCol(), col);
    EXPECT_EQ(again->CurrentRow(), row);
    // Common is visited twice and Dtmf once, which gives two history entries.
    EXPECT_EQ(controller->History().Count(), 2);  // one entry per sheet, not per visit
}

TEST_F(MainWindowTest, BankSheetsOfOneFamilyShareTheirPosition) {
    Start(ModelType::Lmr128);
    SheetPage* bank2 = Visit(BankReference(2, "Lmr", ModelType::Lmr128));
    ASSERT_NE(bank2, nullptr);
    bank2->MoveSelection(0, 1, 4);
    const int col = bank2->CurrentCol(), row = bank2->CurrentRow();
    // A different bank of the same family must open at the position left in bank 2.
    SheetPage* bank5 = Visit(BankReference(5, "Lmr", ModelType::Lmr128));
    ASSERT_NE(bank5, nullptr);
    EXPECT_EQ(bank5->CurrentCol(), col);
    EXPECT_EQ(bank5->CurrentRow(), row);
}

TEST_F(MainWindowTest, FrequencyTypedIntoAChannelIsInTheSavedFile) {
    Start(ModelType::Lmr128);
    SheetPage* bank0 = Visit(BankReference(0, "Lmr", ModelType::Lmr128));
    ASSERT_NE(bank0, nullptr);
    ASSERT_TRUE(bank0->SelectByBinding(ct::CT_Mch, cl::CL_Mch_Freq_R, 1));
    // The first key both opens the in-place editor and becomes its first character, so "1"
    // followed by "46.52" makes 146.52.
    QTest::keyClick(bank0->Grid(), Qt::Key_1);
    ASSERT_TRUE(bank0->EditorShown());
    QTest::keyClicks(bank0->Editor(), "46.52");
    QTest::keyClick(bank0->Editor(), Qt::Key_Return);
    // Up to 3 s of events are allowed for the modified mark to appear.
    ASSERT_TRUE(PumpUntil([&] { return controller->Modified(); }, 3000));
    EXPECT_TRUE(form->windowTitle().startsWith("Untitled* - "));

    chosenPath = dir.File("saved.dat");
    QAction* save = form->MainMenu()->FindByLabel(cl::CL_Menu_File_Save);
    ASSERT_NE(save, nullptr);
    save->trigger();
    // An untitled document has no file to save to, so Save goes through the chooser as a save
    // (true).
    EXPECT_EQ(chooserCalls, std::vector<bool>{true});  // untitled: Save As
    EXPECT_FALSE(controller->Modified());
    EXPECT_EQ(form->windowTitle().toStdString(), "saved.dat - " + text.GetText("GI_Sys_AppTitle"));

    EepromImage saved;
    saved.Resize(0x4001);
    ASSERT_EQ(OpenCloneDataFile(chosenPath, saved, false), FileError::None);
    ChannelRecord channel(&saved);
    channel.LoadRecord(kind::ChannelLmr, 1);
    EXPECT_TRUE(channel.used);
    // The frequency is stored in hertz: 146.52 typed gives 146 520 000.
    EXPECT_EQ(channel.rxFrequency, 146520000);
}

TEST_F(MainWindowTest, ExitWithChangesAsksAndCancelKeepsTheWindow) {
    Start(ModelType::Lmr128);
    Modify();
    // One Cancel answers the unsaved-changes question of the first Exit.
    prompt.Queue(PromptAnswer::Cancel);
    form->MainMenu()->FindByLabel(cl::CL_Menu_File_Exit)->trigger();
    PumpUntil([&] { return !prompt.Asked().empty(); }, 2000);
    ASSERT_EQ(prompt.Asked().size(), 1u);
    // Yes, No and Cancel are offered, so the user can save, discard or stay.
    EXPECT_EQ(prompt.Asked()[0].buttons, PromptButtons::YesNoCancel);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(controller->Modified());

    // No discards the changes and closes; the window's place is remembered.
    prompt.Queue(PromptAnswer::No);
    form->MainMenu()->FindByLabel(cl::CL_Menu_File_Exit)->trigger();
    EXPECT_TRUE(PumpUntil([&] { return !form->isVisible(); }, 2000));
    // After closing, the preferences hold the width of the window's normal geometry.
    EXPECT_EQ(prefs->width, form->normalGeometry().width());
}

TEST_F(MainWindowTest, EveryPathThatReplacesTheImageAsksFirst) {
    const std::string path = dir.File("other.dat");
    ASSERT_EQ(SaveCloneDataFile(path, SimRadio::MakeValidImage(ModelType::Lmr128), ModelType::Lmr128, false),
              FileError::None);
    Start(ModelType::Lmr128);
    // The chooser would supply other.dat, so an open that went ahead without asking would have a
    // file to load.
    chosenPath = path;
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"new", [&] { controller->FileNew(); }},
        {"open", [&] { controller->FileOpen(); }},
        {"model change", [&] { controller->ChangeModel(ModelType::Pmr128); }},
        {"clone read", [&] { controller->CloneRead(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Modify();
        // A copy taken after the flip, to compare against once the case has run.
        const EepromImage before = controller->WorkingImage();
        // The question list is cleared and exactly one Cancel is queued, so the first question of
        // each path gets Cancel.
        prompt.Clear();
        prompt.Queue(PromptAnswer::Cancel);
        c.run();
        ASSERT_GE(prompt.Asked().size(), 1u);
        EXPECT_EQ(prompt.Asked()[0].buttons, PromptButtons::YesNoCancel);
        // A cancelled path leaves the image, the modified mark and the model as they were, and
        // starts no clone.
        EXPECT_TRUE(controller->WorkingImage().Equals(before));
        EXPECT_TRUE(controller->Modified());
        EXPECT_EQ(controller->Model(), ModelType::Lmr128);
        EXPECT_FALSE(controller->Clone().IsBusy());
    }
}

TEST_F(MainWindowTest, CloneReadFromTheMenuReplacesTheImageAndMarksItModified) {
    SimRadio sim;
    ASSERT_TRUE(sim.Ok());
    // Port 1 is bound to the simulated radio's device, so clone operations talk to the simulator.
    ScopedPortDevice port{1, sim.DevicePath()};
    const EepromImage radio = SimRadio::MakeValidImage(ModelType::Lmr256);
    sim.SetMemory(radio);
    Start(ModelType::Lmr128);
    ASSERT_TRUE(PumpUntil([&] { return form->CurrentSheet() != nullptr; }));
    // Two steps taken back: nothing unsaved, but there is something to redo.
    for (int i = 0; i < 2; ++i) {
        Modify();
        ASSERT_TRUE(controller->EditHistory().Record("Flip"));
    }
    controller->EditHistory().Stack().undo();
    controller->EditHistory().Stack().undo();
    // Two undos bring the image back to its saved state, while Redo stays enabled.
    ASSERT_FALSE(controller->Modified());
    ASSERT_TRUE(form->RedoAction()->isEnabled());

    form->MainMenu()->FindByLabel(cl::CL_Menu_Clone_Read)->trigger();
    // A read of up to 30 s; it is done once the model is the radio's and the clone link is idle.
    ASSERT_TRUE(PumpUntil([&] { return controller->Model() == ModelType::Lmr256 && !controller->Clone().IsBusy(); },
                          30000));
    EXPECT_TRUE(controller->Modified());
    EXPECT_FALSE(controller->HasFileName());
    EXPECT_TRUE(form->windowTitle().startsWith("Untitled* - "));
    // gtest evaluates the streamed text only when the expectation fails, which is the case where a
    // question exists to index.
    EXPECT_TRUE(prompt.Asked().empty()) << prompt.Asked()[0].text;
    EXPECT_FALSE(form->UndoAction()->isEnabled()) << "a read starts a new history";
    EXPECT_FALSE(form->RedoAction()->isEnabled());
    // The radio's channels are the document's now.
    ChannelRecord fromRadio(const_cast<EepromImage*>(&radio)), inDocument(&controller->WorkingImage());
    for (int row : {0, 1, 200}) {
        fromRadio.LoadRecord(kind::ChannelLmr, row);
        inDocument.LoadRecord(kind::ChannelLmr, row);
        EXPECT_EQ(inDocument.used, fromRadio.used) << row;
        EXPECT_EQ(inDocument.rxFrequency, fromRadio.rxFrequency) << row;
    }
    // The tree follows the model: 16 banks now (or the one bank-free branch).
    const bool bankFree = controller->WorkingImage().GetByte(0x61) & 0x04;
    EXPECT_EQ(Node("GI_Sheet_Mch_Top")->childCount(), bankFree ? 2 : 17);
    // And the sheet comes back by itself.
    EXPECT_TRUE(PumpUntil([&] { return form->CurrentSheet() != nullptr; }));
}

// Clone > Write saves the radio's memory first and reads back what it wrote:
// success only when the radio holds it; a radio that keeps one byte wrong
// gets the verify message naming the address, and no success.
TEST_F(MainWindowTest, CloneWriteBacksUpTheRadioAndVerifiesTheWrite) {
    // The same write is run against a radio that stores everything and one that stores address
    // 0x1234 wrongly.
    struct Case {
        const char* name;
        bool wrongByte;
    } const cases[] = {{"good radio", false}, {"radio keeps 0x1234 wrong", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRadio sim;
        ASSERT_TRUE(sim.Ok());
        // The simulator and its port binding live only for one case.
        ScopedPortDevice port{1, sim.DevicePath()};
        const EepromImage before = SimRadio::MakeValidImage(ModelType::Pmr256);
        sim.SetMemory(before);
        if (c.wrongByte) {
            SimRadio::Config config = sim.GetConfig();
            config.fault = SimRadio::Fault::StoreWrongByte;
            config.faultParam = 0x1234;
            sim.SetConfig(config);
        }
        // The file to write is an Lmr256 image, while the radio holds a Pmr256 image before the
        // write.
        const std::string path = dir.File("write.dat");
        ASSERT_EQ(SaveCloneDataFile(path, SimRadio::MakeValidImage(ModelType::Lmr256), ModelType::Lmr256, false),
                  FileError::None);
        Start(ModelType::Lmr256, {"ktr3300", path});
        // The log is cleared after start-up, so only the write's commands are counted.
        sim.ResetLog();
        prompt.Clear();
        // The first question is the write confirmation; the second question awaited below is the
        // outcome.
        prompt.Queue(PromptAnswer::Ok);  // the write confirmation
        form->MainMenu()->FindByLabel(cl::CL_Menu_Clone_Write)->trigger();
        ASSERT_TRUE(PumpUntil([&] { return prompt.Asked().size() >= 2 && !controller->Clone().IsBusy(); }, 60000));
        const SimRadio::Log log = sim.GetLog();
        EXPECT_EQ(std::count(log.commands.begin(), log.commands.end(), 0xE2), 2) << "backup and verify reads";
        EXPECT_TRUE(log.writeEnded);
        std::vector<std::string> backups;
        // Exactly one backup file is expected in the port's backup folder.
        for (const auto& e : std::filesystem::directory_iterator(port.BackupFolder()))
            backups.push_back(e.path().string());
        ASSERT_EQ(backups.size(), 1u);
        EepromImage saved;
        saved.Resize(map::kMapSize);
        ASSERT_EQ(OpenCloneDataFile(backups[0], saved, false), FileError::None);
        // The first 0x4000 bytes of the backup must equal the radio's memory as set before the
        // write.
        EXPECT_EQ(std::memcmp(saved.Data(), before.Data(), 0x4000), 0) << "the backup holds the radio from before";
        if (!c.wrongByte) {
            EXPECT_EQ(prompt.Asked()[1].text, text.GetMessage("GI_Mess_CloneWrite_Succeeded"));
        } else {
            EXPECT_EQ(prompt.Asked()[1].icon, PromptIcon::Error);
            // The differing address is named in hex without a prefix, and the message names the
            // backup file.
            EXPECT_NE(prompt.Asked()[1].text.find("Differing addresses: 1234"), std::string::npos)
                << prompt.Asked()[1].text;
            EXPECT_NE(prompt.Asked()[1].text.find(backups[0]), std::string::npos) << prompt.Asked()[1].text;
            // After 200 ms more of events, none of the questions may be the success message.
            PumpEventsFor(200);
            for (const auto& asked : prompt.Asked())
                EXPECT_NE(asked.text, text.GetMessage("GI_Mess_CloneWrite_Succeeded"));
        }
        // Released in dependency order, so the next case starts from a new window, controller and
        // preferences.
        form.reset();
        controller.reset();
        prefs.reset();
    }
}

TEST_F(MainWindowTest, CloneWriteRefusesARadioThatCannotHoldTheImage) {
    SimRadio sim;
    ASSERT_TRUE(sim.Ok());
    ScopedPortDevice port{1, sim.DevicePath()};
    SimRadio::Config config = sim.GetConfig();
    // A radio without extended memory, while the file is an Lmr256 image.
    config.extendedMemory = false;
    sim.SetConfig(config);
    const std::string path = dir.File("wide.dat");
    ASSERT_EQ(SaveCloneDataFile(path, SimRadio::MakeValidImage(ModelType::Lmr256), ModelType::Lmr256, false),
              FileError::None);
    Start(ModelType::Lmr256, {"ktr3300", path});
    ASSERT_EQ(controller->Model(), ModelType::Lmr256);
    sim.ResetLog();

    prompt.Queue(PromptAnswer::Ok);  // the write confirmation
    form->MainMenu()->FindByLabel(cl::CL_Menu_Clone_Write)->trigger();
    ASSERT_TRUE(PumpUntil([&] { return prompt.Asked().size() >= 2 && !controller->Clone().IsBusy(); }, 20000));
    EXPECT_EQ(prompt.Asked()[1].text, WriteRefusalMessage(WriteRefusal::NoExtendedMemory));
    EXPECT_EQ(prompt.Asked()[1].icon, PromptIcon::Error);
    // After 200 ms more of events, the simulator must hold no written address: either none was
    // recorded or every flag is false.
    PumpEventsFor(200);
    EXPECT_TRUE(sim.WrittenAddresses().empty() ||
                std::none_of(sim.WrittenAddresses().begin(), sim.WrittenAddresses().end(), [](bool b) { return b; }));
}

TEST_F(MainWindowTest, ATreeForEveryModel) {
    struct Case {
        ModelType model;
        int banks;
        bool userTones, msk;
    };
    // The bank counts and the optional nodes expected for each model.
    const Case cases[] = {
        {ModelType::Lmr128, 8, false, false},  {ModelType::Lmr256, 16, false, false},
        {ModelType::Pmr128, 8, true, false},   {ModelType::Pmr256, 16, true, false},
        {ModelType::NurvLmr, 16, false, true}, {ModelType::NurvPmr, 16, true, true},
    };
    Start(ModelType::Lmr128);
    for (const Case& c : cases) {
        SCOPED_TRACE(ModelName(c.model));
        prompt.Clear();
        // The first question, about changes left by the previous case, gets No, so FileNew
        // discards them.
        prompt.Queue(PromptAnswer::No);  // discard what a previous change left unsaved
        controller->FileNew();
        prompt.Clear();
        prompt.Queue(PromptAnswer::Ok);  // the model change's own question, where it asks
        controller->ChangeModel(c.model);
        ASSERT_EQ(controller->Model(), c.model);
        // The same bit as in the clone read test decides between two children and banks + 1.
        const bool bankFree = controller->WorkingImage().GetByte(0x61) & 0x04;
        QTreeWidgetItem* top = Node("GI_Sheet_Mch_Top");
        ASSERT_NE(top, nullptr);
        ASSERT_EQ(top->childCount(), bankFree ? 2 : c.banks + 1);
        EXPECT_EQ(form->Tree()->ReferenceOf(top->child(0)),
                  "GI_Sheet_Bank" + std::to_string(c.banks) + ",17");
        const std::string family = IsLmrModel(c.model) ? "Lmr" : "Pmr";
        // The last bank sits at child number `banks`; for Lmr128 that is bank 7,
        // "[St_ChBank]GI_Sheet_Mch_Lmr,Bank 16,7,112".
        if (!bankFree)
            EXPECT_EQ(form->Tree()->ReferenceOf(top->child(c.banks)),
                      BankReference(c.banks - 1, family.c_str(), c.model));
        EXPECT_EQ(Node("GI_Sheet_UserTone") != nullptr, c.userTones);
        EXPECT_EQ(Node("GI_Sheet_Msk_Cfg") != nullptr, c.msk);
        // Maker nodes stay absent until maker mode is requested below.
        EXPECT_EQ(Node("GI_Sheet_Maker"), nullptr);
        EXPECT_TRUE(form->TreeWidget()->topLevelItem(0)->text(0).endsWith(
            QString::fromStdString(text.GetLine("GI_AppInd_Model", static_cast<int>(c.model)))));
    }
    // Maker mode brings its nodes after the caution.
    prompt.Clear();
    prompt.Queue(PromptAnswer::Ok);
    controller->RequestMakerMode();
    EXPECT_NE(Node("GI_Sheet_Maker"), nullptr);
    EXPECT_TRUE(form->MakerPanelShown());
}

TEST_F(MainWindowTest, CancelledModelChangeKeepsEverything) {
    Start(ModelType::Lmr256);
    const EepromImage before = controller->WorkingImage();
    // The answer goes to the question about losing the upper channels.
    prompt.Queue(PromptAnswer::Cancel);  // "channels 128-255 will be lost"
    controller->ChangeModel(ModelType::Lmr128);
    EXPECT_EQ(controller->Model(), ModelType::Lmr256);
    EXPECT_TRUE(controller->WorkingImage().Equals(before));
    const bool bankFree = controller->WorkingImage().GetByte(0x61) & 0x04;
    // The tree keeps the 256-channel shape.
    EXPECT_EQ(Node("GI_Sheet_Mch_Top")->childCount(), bankFree ? 2 : 17);
}

}  // namespace

namespace {

TEST_F(MainWindowTest, AboutBoxHoldsTheWindowAndTakesTheMakerWord) {
    Start(ModelType::Lmr128);
    form->MainMenu()->FindByLabel(cl::CL_Help_About)->trigger();
    // The box does not exist right after the trigger; the pump waits for it to appear.
    ASSERT_TRUE(PumpUntil([&] { return form->AboutBox() != nullptr; }, 2000));  // queued, opens on the hub's tick
    // The box disables the main window while it is open.
    EXPECT_FALSE(form->isEnabled());
    // The window cannot be closed while the box disables it.
    Modify();
    // A close while disabled is ignored: the window stays and no unsaved-changes question is
    // asked, even with a change present.
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(prompt.Asked().empty());

    prompt.Queue(PromptAnswer::Ok);  // the maker caution
    // The typed word turns on maker mode only after the caution, answered Ok, which is asked
    // exactly once.
    QTest::keyClicks(form->AboutBox(), "xxKvZmTqA");
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].text, text.GetMessage("GI_Mess_Maker_Caution"));
    EXPECT_TRUE(controller->MakerMode());
    EXPECT_TRUE(form->MakerPanelShown());
    EXPECT_NE(Node("GI_Sheet_Maker"), nullptr);

    form->AboutBox()->close();
    // Closing the box removes it and enables the main window again.
    EXPECT_TRUE(PumpUntil([&] { return form->AboutBox() == nullptr && form->isEnabled(); }, 2000));
}

TEST_F(MainWindowTest, MakerSwitchOnTheCommandLineInAnyCase) {
    prompt.Queue(PromptAnswer::Ok);
    // The same switch is given twice, with different letter case. Only the first one asks the
    // caution.
    Start(ModelType::Lmr128, {"ktr3300", "/KVZmtqa", "/kvzmtqa"});
    ASSERT_EQ(prompt.Asked().size(), 1u);  // the second switch finds maker mode on
    EXPECT_TRUE(controller->MakerMode());
    EXPECT_NE(Node("GI_Sheet_Maker"), nullptr);
}

}  // namespace

namespace {

// A radio whose information block names a Pmr256 radio, with its comments.
SimRadio::Config InformativeRadio(SimRadio& sim) {
    SimRadio::Config config = sim.GetConfig();
    // Exactly 32 characters; `resize` keeps the block at 32 bytes of comment text whatever the
    // literal.
    std::string block = "BASE STATION 7  FLEET NORTH     ";
    block.resize(32, ' ');
    config.info.assign(block.begin(), block.end());
    config.info.push_back(0x18);  // 256 channels, PMR
    config.info.push_back(0x20);  // option A, unit code 0
    config.info.push_back(0x01);  // over-voltage seen
    config.info.push_back(0x00);
    config.info.push_back(0x02);
    config.info.push_back(0x03);  // extended memory, EEPROM
    config.info.push_back(0x00);
    return config;
}

TEST_F(MainWindowTest, CloneInformationOpensTheRadioInformationWindow) {
    SimRadio sim;
    ASSERT_TRUE(sim.Ok());
    ScopedPortDevice port{1, sim.DevicePath()};
    sim.SetConfig(InformativeRadio(sim));
    Start(ModelType::Lmr128);

    form->MainMenu()->FindByLabel(cl::CL_Menu_Clone_Info)->trigger();
    // Finds the visible radio information window among the top-level widgets, or null if there is
    // none.
    auto infoWindow = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* info = qobject_cast<InfoWindow*>(w); info != nullptr && info->isVisible()) return info;
        return static_cast<InfoWindow*>(nullptr);
    };
    ASSERT_TRUE(PumpUntil([&] { return infoWindow() != nullptr; }, 20000));
    EXPECT_TRUE(prompt.Asked().empty());
    const CloneInfo* info = controller->LastCloneInfo();
    ASSERT_NE(info, nullptr);
    // The first comment is the first 16 bytes of the block, trailing spaces included.
    EXPECT_EQ(info->comments[0], "BASE STATION 7  ");
    EXPECT_EQ(info->modelLine, static_cast<int>(ModelType::Pmr256));
    EXPECT_TRUE(info->overVoltage);
    EXPECT_TRUE(info->eeprom);
    EXPECT_EQ(info->optionFlags, 0x20);
    // The document is not touched by asking the radio.
    EXPECT_FALSE(controller->Modified());
    EXPECT_EQ(controller->Model(), ModelType::Lmr128);
    infoWindow()->OkButton()->click();
    // Ok closes the window and enables the main window again.
    EXPECT_TRUE(PumpUntil([&] { return infoWindow() == nullptr && form->isEnabled(); }, 2000));
}

TEST_F(MainWindowTest, CancelledCloneReadKeepsTheDocument) {
    SimRadio sim;
    ASSERT_TRUE(sim.Ok());
    ScopedPortDevice port{1, sim.DevicePath()};
    sim.SetMemory(SimRadio::MakeValidImage(ModelType::Lmr256));
    Start(ModelType::Lmr128);
    const EepromImage before = controller->WorkingImage();

    controller->CloneRead();
    // Stop once data flows: the user's Cancel in the progress box.
    ASSERT_TRUE(PumpUntil([&] { return controller->Clone().Operation() == clonecode::kOpRead &&
                                       controller->Clone().DataBytes() > 0; }, 20000));
    EXPECT_TRUE(controller->Clone().Stop());
    ASSERT_TRUE(PumpUntil([&] { return !controller->Clone().IsBusy(); }, 5000));
    // Lets any late messages arrive before only one question is required.
    PumpEventsFor(100);
    EXPECT_TRUE(controller->WorkingImage().Equals(before));
    EXPECT_FALSE(controller->Modified());
    EXPECT_EQ(controller->Model(), ModelType::Lmr128);
    // Only the one line that says it stopped.
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].text, kCancelledText);
}

TEST_F(MainWindowTest, OpeningTheOpenModifiedFileAgainSavesUnderANewName) {
    const std::string path = dir.File("same.dat");
    ASSERT_EQ(SaveCloneDataFile(path, SimRadio::MakeValidImage(ModelType::Lmr128), ModelType::Lmr128, false),
              FileError::None);
    Start(ModelType::Lmr128, {"ktr3300", path});
    Modify();
    const std::string before = ReadFileBytes(path);
    // Yes to saving first; because the target is the open file itself, the question asks to write
    // to another file.
    prompt.Queue(PromptAnswer::Yes);
    // The chooser then reports a cancel, so OpenFile must fail and the document stays modified.
    chosenPath.clear();  // Cancel in Save As cancels the open as well
    EXPECT_FALSE(controller->OpenFile(path));
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].text, text.GetText("GI_Mess_Confirm_WriteAnother"));
    EXPECT_EQ(chooserCalls, std::vector<bool>{true});
    EXPECT_TRUE(controller->Modified());
    // The file on disk keeps its bytes.
    EXPECT_EQ(ReadFileBytes(path), before);  // never overwritten
}

}  // namespace

namespace {

TEST(ClampToWorkArea, SixteenPixelsStayReachable) {
    // The work area is 1024×740 and every saved rectangle is 800×600, so only the position may
    // change.
    const QRect work(0, 0, 1024, 740);
    struct Case {
        QRect saved;
        QPoint expected;
    };
    // Right: 1024 − 16 = 1008. Bottom: 740 − 16 = 724. Left: the right edge must reach x = 16, so
    // 16 − 800 = −784. Top: y never goes below 0.
    const Case cases[] = {
        {{100, 50, 800, 600}, {100, 50}},      // inside: unchanged
        {{2000, 50, 800, 600}, {1008, 50}},    // beyond the right edge: 16 px stay inside
        {{100, 900, 800, 600}, {100, 724}},    // below the bottom
        {{-900, 50, 800, 600}, {-784, 50}},    // far left: its right 16 px stay
        {{100, -40, 800, 600}, {100, 0}},      // the title bar never above the work area
    };
    for (const Case& c : cases) {
        const QRect r = ClampToWorkArea(c.saved, work);
        EXPECT_EQ(r.topLeft(), c.expected) << c.saved.x() << "," << c.saved.y();
        EXPECT_EQ(r.size(), c.saved.size());
    }
}

TEST_F(MainWindowTest, RefusedInputIsToldInTheStatusBarAndChangesNothing) {
    Start(ModelType::Lmr128);
    SheetPage* bank0 = Visit(BankReference(0, "Lmr", ModelType::Lmr128));
    ASSERT_NE(bank0, nullptr);
    ASSERT_TRUE(bank0->SelectByBinding(ct::CT_Mch, cl::CL_Mch_Freq_R, 2));
    const EepromImage before = controller->WorkingImage();
    // '9' followed by "99.9" types 999.9, which the cell refuses.
    QTest::keyClick(bank0->Grid(), Qt::Key_9);
    ASSERT_TRUE(bank0->EditorShown());
    QTest::keyClicks(bank0->Editor(), "99.9");
    QTest::keyClick(bank0->Editor(), Qt::Key_Return);
    // The refusal appears as status text, and the image and the modified mark are unchanged.
    EXPECT_TRUE(PumpUntil([&] { return !form->StatusText().empty(); }, 2000));
    EXPECT_TRUE(controller->WorkingImage().Equals(before));
    EXPECT_FALSE(controller->Modified());
}

TEST_F(MainWindowTest, RecentFilesReopenFromTheFileMenu) {
    const std::string first = dir.File("first.dat"), second = dir.File("second.dat");
    ASSERT_EQ(SaveCloneDataFile(first, SimRadio::MakeValidImage(ModelType::Lmr128), ModelType::Lmr128, false),
              FileError::None);
    ASSERT_EQ(SaveCloneDataFile(second, SimRadio::MakeValidImage(ModelType::Pmr128), ModelType::Pmr128, false),
              FileError::None);
    Start(ModelType::Lmr128, {"ktr3300", first});
    ASSERT_TRUE(controller->OpenFile(second));
    hub.SendNow(9, nullptr, 0);  // menus refresh their items
    QAction* recent0 = form->MainMenu()->FindByLabel(cl::CL_Menu_File_Recent);
    ASSERT_NE(recent0, nullptr);
    // The most recently opened file is item 1, with '&' before its number as the menu mnemonic.
    EXPECT_EQ(recent0->text().toStdString(), "&1 second.dat");
    // Entry 2 is the first file: the menu's second recent item opens it.
    QAction* recent1 = nullptr;
    // The other recent items are looked up among the actions of the same menu.
    for (QAction* a : recent0->parentWidget()->actions())
        if (a->text().startsWith("&2 ")) recent1 = a;
    ASSERT_NE(recent1, nullptr);
    recent1->trigger();
    EXPECT_EQ(controller->FileName(), first);
    EXPECT_EQ(controller->Model(), ModelType::Lmr128);
    // Reopening the unmodified document asks nothing, and the model follows the Lmr128 file.
    EXPECT_TRUE(prompt.Asked().empty());
}

}  // namespace

namespace {

// Every node of every model's tree opens its sheet, and the sheet paints.
TEST_F(MainWindowTest, EverySheetOfEveryModelOpensAndPaints) {
    Start(ModelType::Lmr128);
    prompt.Queue(PromptAnswer::Ok);
    // Maker mode is turned on first, with Ok queued for its caution, so the maker nodes are opened
    // as well.
    controller->RequestMakerMode();  // the maker nodes too
    // Models 0 to 5 taken as ModelType values.
    for (int m = 0; m < 6; ++m) {
        const auto model = static_cast<ModelType>(m);
        SCOPED_TRACE(ModelName(model));
        prompt.Clear();
        // No discards the document, then Ok answers the model change's own question.
        prompt.Queue(PromptAnswer::No);
        controller->FileNew();
        prompt.Clear();
        prompt.Queue(PromptAnswer::Ok);
        controller->ChangeModel(model);
        ASSERT_EQ(controller->Model(), model);
        int opened = 0;
        for (QTreeWidgetItem* node : form->Tree()->Nodes()) {
            const std::string reference = form->Tree()->ReferenceOf(node);
            // Nodes without a reference open no sheet.
            if (reference.empty()) continue;
            SCOPED_TRACE(reference);
            form->OpenSheet(reference);
            ASSERT_NE(form->CurrentSheet(), nullptr);
            QImage frame(form->CurrentSheet()->size(), QImage::Format_ARGB32_Premultiplied);
            // Rendering into an offscreen image makes each sheet paint without a screen.
            form->CurrentSheet()->render(&frame);
            ++opened;
        }
        EXPECT_GT(opened, 10);
        // At most the one question a model change may ask.
        EXPECT_TRUE(prompt.Asked().size() <= 1u);
    }
}

}  // namespace

namespace {

// Undo and redo of the working image through the Edit menu's items.
class UndoTest : public MainWindowTest {
protected:
    // The '&' mnemonic markers are removed so the text compares as it reads.
    std::string UndoText() { return form->UndoAction()->text().remove('&').toStdString(); }
    std::string RedoText() { return form->RedoAction()->text().remove('&').toStdString(); }

    // Types a receive frequency into a channel row of the open bank sheet.
    void TypeFrequency(SheetPage* sheet, int channel, const char* text) {
        ASSERT_TRUE(sheet->SelectByBinding(ct::CT_Mch, cl::CL_Mch_Freq_R, channel));
        // The first character is sent as a key; Qt::Key_0 to Key_9 and Key_Period have the same
        // codes as their ASCII characters.
        QTest::keyClick(sheet->Grid(), static_cast<Qt::Key>(text[0]));
        ASSERT_TRUE(sheet->EditorShown());
        // The remaining characters go into the in-place editor, which the first key opened.
        QTest::keyClicks(sheet->Editor(), text + 1);
        QTest::keyClick(sheet->Editor(), Qt::Key_Return);
        QApplication::processEvents();
    }

    // A pop-up row command on channels [first, last] of the channel list.
    void RowCommand(int command, int first, int last) {
        CellSpec cell;
        cell.category = ct::CT_Mch;
        cell.label = cl::CL_Mch_Text;
        cell.index = first;
        CellContext ctx;
        ctx.definition = &cell;
        // The grid pointer is only tested for presence; the cell spec serves as a non-null value.
        ctx.grid = &cell;  // a grid is there: the command acts on rows
        ctx.menuCommand = command;
        ctx.selectionFlags = kSelectionExists;
        ctx.selectionFirst = first;
        ctx.selectionLast = last;
        controller->Dispatcher().DispatchCell(ctx, true);
    }
};

TEST_F(UndoTest, UndoAndRedoAcrossATypedValueAPasteAndAModelChangeGiveTheExactImages) {
    Start(ModelType::Lmr256);
    EXPECT_FALSE(form->UndoAction()->isEnabled());
    // The image and model after each step, starting from the opened state, so each undo and redo
    // can be compared exactly.
    std::vector<EepromImage> states{controller->WorkingImage()};
    std::vector<ModelType> models{controller->Model()};

    SheetPage* bank0 = Visit(BankReference(0, "Lmr", ModelType::Lmr256));
    ASSERT_NE(bank0, nullptr);
    TypeFrequency(bank0, 4, "146.52");
    ASSERT_TRUE(controller->WorkingImage().Differs(states.back()));
    states.push_back(controller->WorkingImage());
    models.push_back(controller->Model());
    EXPECT_TRUE(UndoText().starts_with("Undo ")) << UndoText();
    // Channel index 4 is named channel 5: the text counts from 1.
    EXPECT_TRUE(UndoText().ends_with(" of channel 5")) << UndoText();
    EXPECT_NE(UndoText(), "Undo Edit of channel 5") << "the column heading names the value";

    // Rows 0–4 are copied, which is five channels.
    RowCommand(cl::CL_PMenu_Copy, 0, 4);
    EXPECT_EQ(controller->EditHistory().Stack().count(), 1) << "a copy changes nothing";
    prompt.Queue(PromptAnswer::Ok);  // in case the rows asked for are in use
    // Pasting at row 200 writes the five channels from there.
    RowCommand(cl::CL_PMenu_Paste, 200, 200);
    ASSERT_TRUE(controller->WorkingImage().Differs(states.back()));
    states.push_back(controller->WorkingImage());
    models.push_back(controller->Model());
    EXPECT_EQ(UndoText(), "Undo Paste 5 channels");

    prompt.Clear();
    prompt.Queue(PromptAnswer::No);  // do not save first
    prompt.Queue(PromptAnswer::Ok);  // channels 128-255 will be lost
    controller->ChangeModel(ModelType::Lmr128);
    ASSERT_EQ(controller->Model(), ModelType::Lmr128);
    states.push_back(controller->WorkingImage());
    models.push_back(controller->Model());
    EXPECT_EQ(UndoText(), "Undo Change model to LMR, 128 channels");
    EXPECT_FALSE(form->RedoAction()->isEnabled());

    // Undoes from the last state back to state 0, checking image and model at each step.
    for (size_t i = states.size() - 1; i > 0; --i) {
        form->UndoAction()->trigger();
        EXPECT_TRUE(controller->WorkingImage().Equals(states[i - 1])) << "after undo to state " << i - 1;
        EXPECT_EQ(controller->Model(), models[i - 1]);
        // A model change starts an untitled document whose saved point is the image it began from.
        EXPECT_EQ(controller->Modified(), i - 1 != 2) << "after undo to state " << i - 1;
    }
    EXPECT_FALSE(form->UndoAction()->isEnabled());
    EXPECT_EQ(RedoText().rfind("Redo ", 0), 0u);
    // Redo moves forward through the same states.
    for (size_t i = 1; i < states.size(); ++i) {
        form->RedoAction()->trigger();
        EXPECT_TRUE(controller->WorkingImage().Equals(states[i])) << "after redo to state " << i;
        EXPECT_EQ(controller->Model(), models[i]);
    }
    EXPECT_TRUE(controller->Modified());

    // A new edit after an undo drops what could have been redone.
    form->UndoAction()->trigger();
    Modify();
    EXPECT_TRUE(controller->EditHistory().Record("Flip"));
    EXPECT_FALSE(form->RedoAction()->isEnabled());
    EXPECT_EQ(UndoText(), "Undo Flip");
}

TEST_F(UndoTest, TheModifiedMarkFollowsTheSavedPoint) {
    Start(ModelType::Lmr128);
    SheetPage* bank0 = Visit(BankReference(0, "Lmr", ModelType::Lmr128));
    ASSERT_NE(bank0, nullptr);
    TypeFrequency(bank0, 1, "146.52");
    ASSERT_TRUE(controller->Modified());
    chosenPath = dir.File("saved.dat");
    // Saving marks the saved point in the history.
    ASSERT_TRUE(controller->SaveToFile(chosenPath));
    ASSERT_FALSE(controller->Modified());
    bank0 = Visit(BankReference(0, "Lmr", ModelType::Lmr128));
    ASSERT_NE(bank0, nullptr);
    TypeFrequency(bank0, 2, "146.55");
    EXPECT_TRUE(controller->Modified());

    struct Case {
        const char* step;
        bool undo;
        bool modified;
    };
    // Each step starts from the state left by the one before.
    const Case cases[] = {
        {"undo back to the saved image", true, false},
        {"undo past the saved image", true, true},
        {"redo to the saved image", false, false},
        {"redo past it", false, true},
    };
    for (const Case& c : cases) {
        (c.undo ? form->UndoAction() : form->RedoAction())->trigger();
        EXPECT_EQ(controller->Modified(), c.modified) << c.step;
        // The caption shows a '*' after the file name exactly when the document is modified.
        EXPECT_EQ(form->windowTitle().startsWith("saved.dat*"), c.modified) << c.step;
    }
}

TEST_F(UndoTest, NewOpenAndReadStartANewHistory) {
    Start(ModelType::Lmr128);
    chosenPath = dir.File("a.dat");
    ASSERT_TRUE(controller->SaveToFile(chosenPath));
    Modify();
    controller->EditHistory().Record("Flip");
    ASSERT_TRUE(form->UndoAction()->isEnabled());
    // No to saving the recorded change; reopening the file clears the history.
    prompt.Queue(PromptAnswer::No);
    ASSERT_TRUE(controller->OpenFile(chosenPath));
    EXPECT_FALSE(form->UndoAction()->isEnabled()) << "Open";
    EXPECT_FALSE(form->RedoAction()->isEnabled());

    Modify();
    controller->EditHistory().Record("Flip");
    ASSERT_TRUE(form->UndoAction()->isEnabled());
    prompt.Queue(PromptAnswer::No);
    // The question about the new change gets No, and FileNew clears the history too.
    controller->FileNew();
    EXPECT_FALSE(form->UndoAction()->isEnabled()) << "New";
}

TEST_F(UndoTest, UndoAndRedoStayAtTheTopOfTheEditMenuWhileSheetsComeAndGo) {
    Start(ModelType::Lmr128);
    QAction* edit = form->MainMenu()->FindByLabel(cl::CL_Menu_Edit_Top);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(edit->menu(), nullptr);
    for (int bank : {0, 1}) {
        SheetPage* sheet = Visit(BankReference(bank, "Lmr", ModelType::Lmr128));
        ASSERT_NE(sheet, nullptr);
        // The pop-up menu of the focused cell is what the Edit menu mirrors.
        form->activateWindow();
        sheet->Grid()->setFocus();
        ASSERT_TRUE(sheet->SelectByBinding(ct::CT_Mch, cl::CL_Mch_Freq_R, bank * 16 + 3));
        // The mirrored items come after the undo, redo and separator entries.
        PumpUntil([&] { return edit->menu()->actions().size() > 3; }, 2000);
        const QList<QAction*> items = edit->menu()->actions();
        ASSERT_GT(items.size(), 3) << "the sheet's pop-up items are mirrored below";
        EXPECT_EQ(items[0], form->UndoAction());
        EXPECT_EQ(items[1], form->RedoAction());
        EXPECT_TRUE(items[2]->isSeparator());
    }
    // Undo uses the platform's standard shortcut, and Redo accepts Ctrl+Y among its shortcuts.
    EXPECT_EQ(form->UndoAction()->shortcut(), QKeySequence(QKeySequence::Undo));
    EXPECT_TRUE(form->RedoAction()->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Y)));
}

}  // namespace

namespace {

TEST_F(MainWindowTest, HighSpeedIsATickedPortMenuItemKeptInThePreferences) {
    Start(ModelType::Lmr128);
    QAction* speed = form->HighSpeedAction();
    ASSERT_NE(speed, nullptr);
    QAction* other = form->MainMenu()->FindByLabel(cl::CL_Menu_Port_Usb);
    ASSERT_NE(other, nullptr);
    bool inPortMenu = false;
    // High speed must sit in the same top-level menu as the USB port item.
    for (QAction* top : form->menuBar()->actions()) {
        if (top->menu() && top->menu()->actions().contains(other)) inPortMenu = top->menu()->actions().contains(speed);
    }
    EXPECT_TRUE(inPortMenu);
    EXPECT_TRUE(speed->isCheckable());
    EXPECT_FALSE(speed->isChecked());
    speed->trigger();
    EXPECT_EQ(prefs->comSpeedHigh, 1);
    EXPECT_TRUE(speed->isChecked());
    // The link settings taken from the preferences pick up the setting for the next clone
    // operation.
    EXPECT_TRUE(LinkSettingsOf(*prefs).highSpeed) << "the next clone operation runs at the high speed";
    speed->trigger();
    EXPECT_EQ(prefs->comSpeedHigh, 0);
    EXPECT_FALSE(speed->isChecked());
}

}  // namespace

namespace {

// The same helpers: typing into a sheet, the main window around it.
using CompareTest = UndoTest;

TEST_F(CompareTest, CompareWithAFileListsTheChangedSettingsAndJumpsToThem) {
    Start(ModelType::Lmr128);
    const std::string file = dir.File("before.dat");
    // The file holds the document from before the typed channel.
    ASSERT_TRUE(controller->SaveToFile(file));
    SheetPage* bank0 = Visit(BankReference(0, "Lmr", ModelType::Lmr128));
    ASSERT_NE(bank0, nullptr);
    TypeFrequency(bank0, 6, "146.52");
    ASSERT_TRUE(controller->Modified());
    // Another sheet is open, so activating a line has to switch sheets.
    ASSERT_NE(Visit("GI_Sheet_Overview"), nullptr);

    ASSERT_NE(form->CompareAction(), nullptr);
    chosenPath = file;
    form->CompareAction()->trigger();
    CompareWindow* window = form->Comparison();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EepromImage saved;
    saved.Resize(0x4001);
    ASSERT_EQ(OpenCloneDataFile(file, saved, false), FileError::None);
    // The chosen file becomes the compare image.
    EXPECT_TRUE(controller->CompareImage().Equals(saved)) << "the file is the document's compare image";

    // Exactly the typed channel's settings and the counts that follow it.
    int frequencyLine = -1;
    const auto& differences = controller->Differences();
    ASSERT_EQ(window->List()->topLevelItemCount(), static_cast<int>(differences.size()));
    for (size_t i = 0; i < differences.size(); ++i) {
        const CellDifference& d = differences[i];
        // Index 6 is the typed channel; CT_Null lines are the counts that change with it.
        const bool channelSeven = d.category == ct::CT_Mch && d.index == 6;
        const bool count = d.category == ct::CT_Null;
        EXPECT_TRUE(channelSeven || count) << d.sheetCaption << " " << d.cell;
        if (channelSeven && d.label == cl::CL_Mch_Freq_R && frequencyLine < 0) {
            frequencyLine = static_cast<int>(i);
            // The new frequency is shown with five decimals, and the channel was empty in the
            // file.
            EXPECT_EQ(d.newText, "146.52000");
            EXPECT_EQ(d.oldText, "");
        }
    }
    ASSERT_GE(frequencyLine, 0);

    // Activating the line opens its sheet, selects its cell and selects the sheet's tree node.
    window->Activate(frequencyLine);
    ASSERT_NE(form->CurrentSheet(), nullptr);
    EXPECT_EQ(form->CurrentSheet()->Reference(), differences[static_cast<size_t>(frequencyLine)].sheetReference);
    const CellSpec* cell = form->CurrentSheet()->CurrentCell();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->label, cl::CL_Mch_Freq_R);
    EXPECT_EQ(cell->index, 6);
    EXPECT_EQ(form->Tree()->ReferenceOf(form->TreeWidget()->currentItem()), form->CurrentSheet()->Reference());
}

TEST_F(CompareTest, CompareRefusesAFileOfAnotherModelAndKeepsTheCompareImage) {
    Start(ModelType::Pmr128);
    const std::string pmr = dir.File("pmr.dat");
    // A Pmr128 file, kept while the document changes to Lmr128.
    ASSERT_TRUE(controller->SaveToFile(pmr));
    prompt.Queue(PromptAnswer::Ok);
    controller->ChangeModel(ModelType::Lmr128);
    ASSERT_EQ(controller->Model(), ModelType::Lmr128);
    const EepromImage compare = controller->CompareImage();
    prompt.Clear();
    EXPECT_FALSE(controller->CompareWithFile(pmr));
    ASSERT_EQ(prompt.Asked().size(), 1u);
    // The file is refused with a message naming another model, and the compare window does not
    // open.
    EXPECT_NE(prompt.Asked()[0].text.find("another model"), std::string::npos);
    EXPECT_TRUE(controller->CompareImage().Equals(compare));
    EXPECT_EQ(form->Comparison(), nullptr);
}

// The channels of File > Export channels and Import channels.
class ChannelCsvTest : public UndoTest {
protected:
    // Both tone kinds, a name with a comma and quotes, flags, scan lists,
    // the first and the last row of a 128-channel model in bank mode.
    static constexpr const char* kRows =
        "0,0,145500000,145500000,C12,off,\"CH 1, \"\"A\"\"\",0,0,09\n"
        "17,1,145512500,145000000,D023I,D777N,\"SAY\",0,1,6\n"
        "127,7,145525000,145525000,off,C0,\"\",1,0,0123456789\n";
    // The rows come after the header line.
    static std::string Csv(const std::string& rows) { return std::string(kChannelCsvHeader) + "\n" + rows; }
};

TEST_F(ChannelCsvTest, ExportThenImportIntoAFreshDocumentGivesTheSameChannels) {
    Start(ModelType::Lmr128);
    ASSERT_NE(form->ExportChannelsAction(), nullptr);
    ASSERT_NE(form->ImportChannelsAction(), nullptr);
    const std::string typed = dir.File("typed.csv");
    WriteFileBytes(typed, Csv(kRows));
    // On failure, the first question is shown.
    ASSERT_TRUE(controller->ImportChannels(typed)) << (prompt.Asked().empty() ? "" : prompt.Asked()[0].text);
    const EepromImage source = controller->WorkingImage();
    ASSERT_TRUE(source.Differs(controller->InitialImage()));

    // Export writes exactly what the command line prints.
    chosenPath = dir.File("exported.csv");
    form->ExportChannelsAction()->trigger();
    ASSERT_EQ(chooserCalls, std::vector<bool>{true}) << "export asks for a file to save";
    // The exported file must be byte-for-byte the typed rows under the header.
    EXPECT_EQ(ReadFileBytes(chosenPath), Csv(kRows));

    prompt.Queue(PromptAnswer::No);  // do not save the changes
    controller->FileNew();
    // The new document must equal the initial image and be unmodified before the import.
    ASSERT_TRUE(controller->WorkingImage().Equals(controller->InitialImage()));
    ASSERT_FALSE(controller->Modified());

    prompt.Clear();
    form->ImportChannelsAction()->trigger();
    // The chooser is called a second time, now for an open (false).
    EXPECT_EQ(chooserCalls, (std::vector<bool>{true, false})) << "import asks for a file to open";
    EXPECT_TRUE(prompt.Asked().empty()) << prompt.Asked()[0].text;
    EXPECT_TRUE(controller->WorkingImage().Equals(source)) << "the channel bytes differ from the exported ones";
    EXPECT_TRUE(controller->Modified());
    EXPECT_NE(form->windowTitle().toStdString().find('*'), std::string::npos) << "the caption shows the change";
}

TEST_F(ChannelCsvTest, ARefusedRowImportsNothingAndNamesItsLine) {
    Start(ModelType::Lmr128);
    // A channel typed by hand first: its own undo step, kept as it is.
    SheetPage* bank0 = Visit(BankReference(0, "Lmr", ModelType::Lmr128));
    ASSERT_NE(bank0, nullptr);
    TypeFrequency(bank0, 3, "146.52");
    const EepromImage before = controller->WorkingImage();
    const int steps = controller->EditHistory().Stack().count();
    // The typed value is the only step in the history before the import.
    ASSERT_EQ(steps, 1);

    const std::string csv = dir.File("bad.csv");
    WriteFileBytes(csv, Csv("0,0,145500000,145500000,off,off,\"GOOD\",0,0,\n"
                            "1,0,999000000,999000000,off,off,\"\",0,0,\n"
                            "2,0,145500000,145500000,off,off,\"\",0,0,\n"
                            "3,0,145500000,145500000,C999,off,\"\",0,0,\n"));
    prompt.Clear();
    EXPECT_FALSE(controller->ImportChannels(csv));
    // One message for all refused rows.
    ASSERT_EQ(prompt.Asked().size(), 1u) << "one message for all refused rows";
    const std::string& message = prompt.Asked()[0].text;
    // Each refused line is named with the label of the field that failed.
    EXPECT_NE(message.find("Line 3: CL_Mch_Freq_R"), std::string::npos) << message;
    EXPECT_NE(message.find("Line 5: CL_Mch_CTone_R"), std::string::npos) << message;
    EXPECT_EQ(message.find("Line 2"), std::string::npos) << message;
    EXPECT_EQ(message.find("Line 4"), std::string::npos) << message;
    // The image is the one from before the import, the history keeps its single step and nothing
    // is marked as changed.
    EXPECT_TRUE(controller->WorkingImage().Equals(before)) << "a refused import leaves the image as it was";
    EXPECT_EQ(controller->EditHistory().Stack().count(), steps);
    EXPECT_FALSE(controller->EditHistory().Changed());

    // Not a channel list at all, and a file that is not there.
    WriteFileBytes(csv, "name,frequency\nA,146.52\n");
    prompt.Clear();
    EXPECT_FALSE(controller->ImportChannels(csv));
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_NE(prompt.Asked()[0].text.find("Line 1: the first line must be the header"), std::string::npos);
    prompt.Clear();
    // A missing file asks exactly one question and changes nothing.
    EXPECT_FALSE(controller->ImportChannels(dir.File("missing.csv")));
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_TRUE(controller->WorkingImage().Equals(before));
}

TEST_F(ChannelCsvTest, UndoAfterAnImportRestoresTheBytesAndRedoBringsItBack) {
    Start(ModelType::Lmr128);
    const EepromImage before = controller->WorkingImage();
    const std::string csv = dir.File("in.csv");
    WriteFileBytes(csv, Csv(kRows));
    ASSERT_TRUE(controller->ImportChannels(csv));
    const EepromImage imported = controller->WorkingImage();
    ASSERT_TRUE(imported.Differs(before));
    EXPECT_EQ(controller->EditHistory().Stack().count(), 1) << "the whole import is one step";
    EXPECT_EQ(UndoText(), "Undo Import channels");

    form->UndoAction()->trigger();
    EXPECT_TRUE(controller->WorkingImage().Equals(before));
    // Undoing the import brings back the state the document was started from, so the modified mark
    // goes off.
    EXPECT_FALSE(controller->Modified()) << "back at the saved point";
    EXPECT_EQ(RedoText(), "Redo Import channels");
    form->RedoAction()->trigger();
    EXPECT_TRUE(controller->WorkingImage().Equals(imported));
    EXPECT_TRUE(controller->Modified());
}

// Every line is a setting of the one changed channel (or a count that follows it).
void ExpectOnlyChannel(const std::vector<CellDifference>& differences, int channel) {
    // An ASSERT here returns only from this helper, not from the calling test.
    ASSERT_FALSE(differences.empty());
    for (const CellDifference& d : differences) {
        const bool inChannel = d.category == ct::CT_Mch && d.index == channel;
        EXPECT_TRUE(inChannel || d.category == ct::CT_Null) << d.sheetCaption << " " << d.cell;
    }
}

// The radio holds the file the document was opened from; one channel was
// typed since. Compare with radio lists that channel only and leaves the
// working image, its modified mark and its history alone; the radio's
// memory is the compare image now.
TEST_F(CompareTest, CompareWithTheRadioListsTheChangedChannelAndKeepsTheWorkingImage) {
    SimRadio sim;
    ASSERT_TRUE(sim.Ok());
    ScopedPortDevice port{1, sim.DevicePath()};
    const EepromImage radio = SimRadio::MakeValidImage(ModelType::Lmr256);
    sim.SetMemory(radio);
    const std::string file = dir.File("radio.dat");
    ASSERT_EQ(SaveCloneDataFile(file, radio, ModelType::Lmr256, false), FileError::None);
    Start(ModelType::Lmr256, {"ktr3300", file});
    ASSERT_EQ(controller->Model(), ModelType::Lmr256);
    // The first channel sheet: bank 1, or the whole list of a bank-free image.
    QTreeWidgetItem* channels = Node("GI_Sheet_Mch_Top");
    // child(0) is the bank summary node, so the first channel sheet is child(1).
    ASSERT_TRUE(channels != nullptr && channels->childCount() > 1);
    SheetPage* bank0 = Visit(form->Tree()->ReferenceOf(channels->child(1)));
    ASSERT_NE(bank0, nullptr);
    TypeFrequency(bank0, 6, "146.52");
    ASSERT_TRUE(controller->Modified());
    const EepromImage working = controller->WorkingImage();
    const std::string undo = UndoText();

    ASSERT_NE(form->CompareRadioAction(), nullptr);
    form->CompareRadioAction()->trigger();
    // Waits up to 30 s for the compare window to become visible, then for the link to be idle.
    ASSERT_TRUE(PumpUntil([&] { return form->Comparison() != nullptr && form->Comparison()->isVisible(); }, 30000));
    ASSERT_TRUE(PumpUntil([&] { return !controller->Clone().IsBusy(); }, 5000));
    EXPECT_TRUE(prompt.Asked().empty()) << prompt.Asked()[0].text;

    EXPECT_TRUE(controller->WorkingImage().Equals(working));
    EXPECT_TRUE(controller->Modified());
    EXPECT_EQ(controller->Model(), ModelType::Lmr256);
    // The comparison adds no undo step.
    EXPECT_EQ(UndoText(), undo) << "the comparison is no edit";
    EXPECT_TRUE(controller->CompareImage().Differs(working));
    // Channel 6 is the only channel that differs from the radio.
    ExpectOnlyChannel(controller->Differences(), 6);
    const auto& differences = controller->Differences();
    const bool frequencyListed = std::any_of(differences.begin(), differences.end(), [](const CellDifference& d) {
        return d.label == cl::CL_Mch_Freq_R && d.index == 6 && d.newText == "146.52000" && d.oldText != d.newText;
    });
    EXPECT_TRUE(frequencyListed);
    EXPECT_EQ(form->Comparison()->List()->topLevelItemCount(), static_cast<int>(differences.size()));
    // The window title says the compare image came from the radio.
    EXPECT_TRUE(form->Comparison()->windowTitle().contains("radio"));
}

// A radio of another model is refused with a message, and a cancelled read
// says only that it stopped: either way nothing of the document changes.
TEST_F(CompareTest, CompareWithTheRadioRefusesAnotherModelAndStopsOnCancel) {
    SimRadio sim;
    ASSERT_TRUE(sim.Ok());
    ScopedPortDevice port{1, sim.DevicePath()};
    // The radio holds a Pmr256 image while the document is Lmr256.
    sim.SetMemory(SimRadio::MakeValidImage(ModelType::Pmr256));
    Start(ModelType::Lmr256);
    // The document is modified before the comparison, so the test can check the comparison keeps
    // it that way.
    Modify();
    const EepromImage working = controller->WorkingImage();
    const EepromImage compare = controller->CompareImage();

    // The first comparison is refused because the radio is another model.
    controller->CompareWithRadio();
    ASSERT_TRUE(PumpUntil([&] { return !prompt.Asked().empty(); }, 30000));
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_NE(prompt.Asked()[0].text.find("another model"), std::string::npos) << prompt.Asked()[0].text;
    EXPECT_EQ(form->Comparison(), nullptr);

    prompt.Clear();
    controller->CompareWithRadio();
    // The second read is stopped once data flows; the only message is the cancellation.
    ASSERT_TRUE(PumpUntil([&] { return controller->Clone().Operation() == clonecode::kOpRead &&
                                       controller->Clone().DataBytes() > 0; }, 20000));
    EXPECT_TRUE(controller->Clone().Stop());
    ASSERT_TRUE(PumpUntil([&] { return !controller->Clone().IsBusy(); }, 5000));
    PumpEventsFor(100);
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].text, kCancelledText);
    EXPECT_EQ(form->Comparison(), nullptr);

    EXPECT_TRUE(controller->WorkingImage().Equals(working));
    EXPECT_TRUE(controller->CompareImage().Equals(compare));
    EXPECT_TRUE(controller->Modified());
    EXPECT_EQ(controller->Model(), ModelType::Lmr256);
}

// Two files saved before and after one typed channel: exactly that channel's
// settings, old from the first file and new from the second, in either
// order; the document and its compare image are not touched, and a line
// goes to the cell of the working document's sheet.
TEST_F(CompareTest, CompareTwoFilesListsExactlyTheirDifferences) {
    Start(ModelType::Lmr128);
    const std::string before = dir.File("before.dat"), after = dir.File("after.dat");
    ASSERT_TRUE(controller->SaveToFile(before));
    SheetPage* bank0 = Visit(BankReference(0, "Lmr", ModelType::Lmr128));
    ASSERT_NE(bank0, nullptr);
    TypeFrequency(bank0, 6, "146.52");
    ASSERT_TRUE(controller->SaveToFile(after));
    const EepromImage working = controller->WorkingImage();
    const EepromImage compare = controller->CompareImage();
    ASSERT_NE(Visit("GI_Sheet_Overview"), nullptr);

    struct Case {
        std::string first, second, oldFrequency, newFrequency;
    };
    // The frequency is new from before to after, and old from after to before.
    for (const Case& c : {Case{before, after, "", "146.52000"}, Case{after, before, "146.52000", ""}}) {
        std::vector<std::string> chosen = {c.first, c.second};
        // Replaces the chooser with a queue that hands out the two files in order; the call after
        // them reports a cancel.
        form->SetFileChooser([&chosen](bool, std::string& path) {
            if (chosen.empty()) return false;
            path = chosen.front();
            chosen.erase(chosen.begin());
            return true;
        });
        ASSERT_NE(form->CompareFilesAction(), nullptr);
        form->CompareFilesAction()->trigger();
        // An empty queue shows that two file dialogs were asked.
        EXPECT_TRUE(chosen.empty()) << "two file dialogs";
        CompareWindow* window = form->Comparison();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        const auto& differences = controller->Differences();
        ExpectOnlyChannel(differences, 6);
        ASSERT_EQ(window->List()->topLevelItemCount(), static_cast<int>(differences.size()));
        // Columns 2 and 3 of the list header name the first and the second file.
        EXPECT_EQ(window->List()->headerItem()->text(2).toStdString(),
                  "In " + std::filesystem::path(c.first).filename().string());
        EXPECT_EQ(window->List()->headerItem()->text(3).toStdString(),
                  "In " + std::filesystem::path(c.second).filename().string());
        int frequencyLine = -1;
        for (size_t i = 0; i < differences.size(); ++i) {
            if (differences[i].label == cl::CL_Mch_Freq_R && frequencyLine < 0) {
                frequencyLine = static_cast<int>(i);
                EXPECT_EQ(differences[i].oldText, c.oldFrequency);
                EXPECT_EQ(differences[i].newText, c.newFrequency);
            }
        }
        ASSERT_GE(frequencyLine, 0);
        EXPECT_TRUE(controller->WorkingImage().Equals(working));
        EXPECT_TRUE(controller->CompareImage().Equals(compare));

        // The line leads to the cell of the working document's sheet.
        window->Activate(frequencyLine);
        ASSERT_NE(form->CurrentSheet(), nullptr);
        const CellSpec* cell = form->CurrentSheet()->CurrentCell();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->label, cl::CL_Mch_Freq_R);
        EXPECT_EQ(cell->index, 6);
    }

    // The same file twice: nothing differs.
    EXPECT_TRUE(controller->CompareTwoFiles(after, after));
    EXPECT_TRUE(controller->Differences().empty());
    EXPECT_EQ(form->Comparison()->List()->topLevelItemCount(), 0);
}

// A file of another model, or one that is no clone data file, is refused
// with a message before anything is listed.
TEST_F(CompareTest, CompareTwoFilesRefusesAFileThatCannotBeCompared) {
    Start(ModelType::Pmr128);
    const std::string pmr = dir.File("pmr.dat");
    ASSERT_TRUE(controller->SaveToFile(pmr));
    prompt.Queue(PromptAnswer::Ok);
    controller->ChangeModel(ModelType::Lmr128);
    ASSERT_EQ(controller->Model(), ModelType::Lmr128);
    const std::string lmr = dir.File("lmr.dat"), junk = dir.File("junk.dat");
    ASSERT_TRUE(controller->SaveToFile(lmr));
    WriteFileBytes(junk, "not a clone data file\n");
    // Another model in either order, and a file that is no clone data file, each fail with exactly
    // one message.
    for (const auto& [first, second] : {std::pair{lmr, pmr}, std::pair{pmr, lmr}, std::pair{lmr, junk}}) {
        prompt.Clear();
        EXPECT_FALSE(controller->CompareTwoFiles(first, second)) << first << " " << second;
        EXPECT_EQ(prompt.Asked().size(), 1u) << first << " " << second;
    }
    // After the refusals, no compare window exists.
    EXPECT_EQ(form->Comparison(), nullptr);
}

}  // namespace

namespace {

// Opening a menu takes the focus from the grid without leaving the cell: the
// Edit menu keeps the mirrored pop-up items it is about to show.
TEST_F(UndoTest, AMenuTakingTheFocusKeepsTheMirroredItems) {
    Start(ModelType::Lmr128);
    SheetPage* sheet = Visit(BankReference(0, "Lmr", ModelType::Lmr128));
    ASSERT_NE(sheet, nullptr);
    form->activateWindow();
    sheet->Grid()->setFocus();
    ASSERT_TRUE(sheet->SelectByBinding(ct::CT_Mch, cl::CL_Mch_Freq_R, 3));
    QMenu* edit = form->MainMenu()->FindByLabel(cl::CL_Menu_Edit_Top)->menu();
    // Waits until the mirrored pop-up items are present before the focus is taken away.
    ASSERT_TRUE(PumpUntil([&] { return edit->actions().size() > 3; }, 2000));
    struct Case {
        Qt::FocusReason reason;
        bool kept;
    } cases[] = {{Qt::PopupFocusReason, true}, {Qt::MenuBarFocusReason, true}, {Qt::TabFocusReason, false}};
    for (const Case& c : cases) {
        QFocusEvent out(QEvent::FocusOut, c.reason);
        QApplication::sendEvent(sheet->Grid(), &out);
        QApplication::processEvents();
        EXPECT_EQ(edit->actions().size() > 3, c.kept) << c.reason;
        // Undo remains the first item whether the mirrored items stay or go.
        EXPECT_EQ(edit->actions().value(0), form->UndoAction());
    }
}

}  // namespace
