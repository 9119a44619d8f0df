// Clone procedures: settings applied per operation, result dispatch through
// the application's checks, clone error messages, and the window side.
#include "comm/CloneProcedures.h"
#include "comm/CloneSession.h"
#include "base/TextStore.h"
#include "shell/CloneLinkPreferences.h"
#include "shell/Preferences.h"
#include "base/Prompt.h"
#include "support/CloneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// The first range runs from 0x0000 through 0x063F inclusive, which is 0x640 = 1600 bytes. At 16
// bytes per frame that is the 100 frames the tests ask for, and later tests compare received data
// against 1600 and 97 * 16.
const AddressRange kHundredFrames[] = {{0x0000, 0x063F}, {1, 0}};

// Records what the procedures asked of the window side.
struct RecordingUi : CloneUi {
    // Window-side calls in the order the procedures made them. Tests compare the whole sequence,
    // so an extra or reordered call fails them.
    std::vector<std::string> calls;
    int repaints = 0;
    // Tracks whether a progress dialog is showing. Test 178 checks it to see that destroying the
    // procedures closes the dialog.
    bool open = false;
    // When set, the highest progress any repaint could show.
    const CloneProcedures* watched = nullptr;
    // Running maxima of what any repaint could have shown. They let a test check that progress
    // never went over its cap partway through a read, not only at the end.
    int maxPercent = 0;
    int maxSegments = 0;
    void DisableMainWindow() override { calls.push_back("disable"); }
    void EnableMainWindow() override { calls.push_back("enable"); }
    void OpenProgress() override {
        calls.push_back("open");
        open = true;
    }
    void RepaintProgress() override {
        ++repaints;
        // Without a watched object, a repaint is only counted.
        if (!watched) return;
        maxPercent = std::max(maxPercent, watched->PercentDone());
        maxSegments = std::max(maxSegments, watched->FilledSegments());
    }
    void CloseProgress() override {
        // "close" is recorded only after an open. Operations that never open the dialog, such as
        // an info, therefore leave just "disable" and "enable" in the log.
        if (open) calls.push_back("close");
        open = false;
    }
};

class CloneProceduresTest : public ::testing::Test {
protected:
    // Each test starts from a fresh fixture. The text store and the prompt are swapped into the
    // application here, and TearDown puts the previous ones back in reverse order.
    void SetUp() override {
        EnsureQtApp();
        ASSERT_TRUE(sim.Ok());
        ASSERT_TRUE(text.SetSourceFile(BuiltDataPath("KTR3300.OVL")));
        oldText = SetAppText(&text);
        oldPrompt = SetAppPrompt(&prompt);
        procedures.SetUi(&ui);
        procedures.SetCodes(map::kModelCode, 0);
        procedures.SetImageSize(map::kMapSize);
        // The lambda returns a copy of the fixture's link each time it is called. Tests change
        // link after SetUp and before starting an operation, and test 366 changes it between
        // operations, so a change affects the operations started after it.
        procedures.SetLinkSettingsSource([this] { return link; });
    }
    void TearDown() override {
        SetAppPrompt(oldPrompt);
        SetAppText(oldText);
    }
    // Callbacks are a plain function plus a context pointer, so the fixture passes itself as
    // context. The result goes into identity, which test 99 inspects afterwards.
    static void IdCheck(void* self, CloneResult& r) {
        auto* t = static_cast<CloneProceduresTest*>(self);
        CheckIdentification(r, CloneExpectation{}, t->identity);
    }
    // The image check needs no context, so callers pass nullptr.
    static void ImageCheck(void*, CloneResult& r) { CheckReceivedImage(r); }

    // The member order matters. sim must exist before port, which maps port number 1 to sim's
    // device. procedures is declared last, so it is destroyed first, while ui and link, which it
    // points at, are still alive.
    SimRadio sim;
    ScopedPortDevice port{1, sim.DevicePath()};
    TextStore text;
    TextStore* oldText = nullptr;
    ScriptedPrompt prompt;
    Prompt* oldPrompt = nullptr;
    RecordingUi ui;
    CloneLinkSettings link;
    RadioIdentity identity;
    CloneProcedures procedures;
};

// With no identification check installed, an info that reaches the radio still ends as a wrong
// radio. The error message carries code 11 and port 1. A second start while busy is refused, and
// the callback runs exactly once.
TEST_F(CloneProceduresTest, InfoWithoutIdentificationCheckIsWrongRadio) {
    ResultCatcher done;
    ASSERT_TRUE(procedures.StartInfo(&ResultCatcher::Catch, &done));
    EXPECT_TRUE(procedures.IsBusy());
    EXPECT_FALSE(procedures.StartInfo(&ResultCatcher::Catch, &done));
    ASSERT_TRUE(done.Wait());
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.result->code, clonecode::kWrongRadio);
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].text, CloneErrorMessage(11, 1, sim.DevicePath()));
    EXPECT_EQ(prompt.Asked()[0].icon, PromptIcon::Error);
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"disable", "enable"}));  // no dialog for info
}

// highSpeed is set, yet the log shows the one command sent at 9600. An info ignores the speed
// preference.
TEST_F(CloneProceduresTest, InfoRunsAtNormalSpeedWhateverThePreference) {
    link.highSpeed = true;
    procedures.SetIdentificationCheck(&CloneProceduresTest::IdCheck, this);
    ResultCatcher done;
    ASSERT_TRUE(procedures.StartInfo(&ResultCatcher::Catch, &done));
    ASSERT_TRUE(done.Wait());
    EXPECT_EQ(done.result->code, clonecode::kOk);
    EXPECT_TRUE(prompt.Asked().empty());
    EXPECT_TRUE(identity.HasExtendedMemory());
    const SimRadio::Log log = sim.GetLog();
    EXPECT_EQ(log.commands, std::vector<uint8_t>{0xE0});
    EXPECT_EQ(log.commandSpeeds, std::vector<int>{9600});
}

// TotalBytes is known as soon as the read starts: 0x4000 = 16384 bytes. The progress dialog opens
// before the window is disabled and closes after it is enabled again. A complete read fills all 33
// segments.
TEST_F(CloneProceduresTest, ReadAtHighSpeedShowsProgressAndPassesTheImageCheck) {
    link.highSpeed = true;
    procedures.SetImageCheck(&CloneProceduresTest::ImageCheck, nullptr);
    ResultCatcher done;
    ASSERT_TRUE(procedures.StartRead(ImageRange16K, &ResultCatcher::Catch, &done));
    EXPECT_FALSE(procedures.Finished());
    EXPECT_EQ(procedures.TotalBytes(), 0x4000);
    ASSERT_TRUE(done.Wait());
    EXPECT_TRUE(procedures.Finished());
    EXPECT_EQ(done.result->code, clonecode::kOk);
    EXPECT_TRUE(prompt.Asked().empty());
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"open", "disable", "enable", "close"}));
    EXPECT_GT(ui.repaints, 0);
    EXPECT_EQ(procedures.FilledSegments(), 33);
    EXPECT_EQ(procedures.PercentDone(), 100);
    EXPECT_EQ(sim.GetLog().commandSpeeds.back(), 38400);
}

// The simulated radio sends exactly the requested range. Even so, with no image check installed
// the read ends as incomplete and shows one message.
TEST_F(CloneProceduresTest, ReadWithoutImageCheckIsIncomplete) {
    SimRadio::Config c = sim.GetConfig();
    c.readRange = {kHundredFrames[0]};
    sim.SetConfig(c);
    ResultCatcher done;
    ASSERT_TRUE(procedures.StartRead(kHundredFrames, &ResultCatcher::Catch, &done));
    ASSERT_TRUE(done.Wait());
    EXPECT_EQ(done.result->code, clonecode::kReadIncomplete);
    ASSERT_EQ(prompt.Asked().size(), 1u);
}

TEST_F(CloneProceduresTest, BarFills32SegmentsAt97Percent) {
    // 100 frames asked for, the radio leaves out the last three: 97 % arrive.
    SimRadio::Config c = sim.GetConfig();
    // 0x060F is the last byte, so 0x610 = 1552 bytes = 97 frames arrive out of 100. 97 % leaves
    // the bar one short of the 33 segments a complete read fills.
    c.readRange = {{0x0000, 0x060F}};
    sim.SetConfig(c);
    procedures.SetImageCheck(&CloneProceduresTest::ImageCheck, nullptr);
    ResultCatcher done;
    ASSERT_TRUE(procedures.StartRead(kHundredFrames, &ResultCatcher::Catch, &done));
    ASSERT_TRUE(done.Wait());
    EXPECT_EQ(done.result->code, clonecode::kReadIncomplete);
    EXPECT_EQ(procedures.DataBytes(), 97 * 16);
    EXPECT_EQ(procedures.FilledSegments(), 32);
    EXPECT_EQ(procedures.PercentDone(), 97);
}

TEST_F(CloneProceduresTest, FailedWriteShowsItsMessageThenCallsBack) {
    SimRadio::Config c = sim.GetConfig();
    c.fault = SimRadio::Fault::EndStatusError;
    sim.SetConfig(c);
    // The struct records how many messages had been shown when the callback ran. A count of 1
    // proves that the error message comes before the callback.
    struct Order {
        ScriptedPrompt* prompt;
        size_t messagesAtCallback = 0;
        int code = -1;
        static void Done(void* self, CloneResult& r) {
            auto* o = static_cast<Order*>(self);
            o->messagesAtCallback = o->prompt->Asked().size();
            o->code = r.code;
        }
    } order{&prompt};
    ASSERT_TRUE(procedures.StartWrite(SimRadio::MakeValidImage(), BodyRange8K, &Order::Done, &order));
    // The callback arrives through the event loop, so events are pumped until it has set code, for
    // at most 30000 ms.
    ASSERT_TRUE(PumpEventsUntil([&] { return order.code >= 0; }, 30000));
    EXPECT_EQ(order.code, clonecode::kEndNotConfirmed);
    EXPECT_EQ(order.messagesAtCallback, 1u);
    // kEndNotConfirmed appears in the message as code 10, with port 1.
    EXPECT_EQ(prompt.Asked()[0].text, CloneErrorMessage(10, 1, sim.DevicePath()));
}

TEST_F(CloneProceduresTest, EitherSideMayGoFirstWhileAReadRuns) {
    SimRadio::Config c = sim.GetConfig();
    // A silent radio never answers, so the read can only end in failure. This keeps it running
    // long enough to remove one side while it is in progress.
    c.fault = SimRadio::Fault::Silence;
    sim.SetConfig(c);

    // The window side goes: the repaints and the end of the read must not
    // reach it any more.
    auto gone = std::make_unique<RecordingUi>();
    procedures.SetUi(gone.get());
    ResultCatcher done;
    ASSERT_TRUE(procedures.StartRead(ImageRange8K, &ResultCatcher::Catch, &done));
    ASSERT_TRUE(gone->open);
    // The window side is destroyed while the read runs. The read must still end and call back
    // exactly once, with no repaint or close reaching the freed object.
    gone.reset();
    ASSERT_TRUE(done.Wait());
    EXPECT_EQ(done.calls, 1);
    EXPECT_NE(done.result->code, clonecode::kOk);

    // The procedures go: the progress is closed, and the window side that
    // outlives them does not reach back.
    {
        // This object gets no codes or image size. It only needs to open the progress dialog
        // before it is destroyed.
        auto first = std::make_unique<CloneProcedures>();
        first->SetUi(&ui);
        first->SetLinkSettingsSource([this] { return link; });
        ResultCatcher never;
        ASSERT_TRUE(first->StartRead(ImageRange8K, &ResultCatcher::Catch, &never));
        ASSERT_TRUE(ui.open);
        // Destroying the procedures mid-read closes the progress dialog, and it never calls the
        // operation's callback.
        first.reset();
        EXPECT_FALSE(ui.open);
        EXPECT_EQ(never.calls, 0);
    }
    auto last = std::make_unique<RecordingUi>();
    {
        // Here the procedures die before the window side. Destroying last afterwards must not
        // reach back into them.
        CloneProcedures shortLived;
        shortLived.SetUi(last.get());
    }
    last.reset();
}

TEST_F(CloneProceduresTest, RadioThatKeepsRepeatingAFrameEndsTheReadAt100Percent) {
    // The radio repeats one valid frame: every frame is accepted, so only the
    // bound on what a read may deliver (twice the 1600 bytes asked for) ends it.
    SimRadio::Config c = sim.GetConfig();
    // 300 copies of one 16-byte range make the radio send the same valid frame repeatedly. With
    // 1600 bytes requested, the bound is 3200 bytes. Data reaches 3216 bytes on the frame that
    // crosses it, and the read stops with kReadOutside.
    c.readRange.assign(300, AddressRange{0x0010, 0x001F});
    sim.SetConfig(c);
    ui.watched = &procedures;
    procedures.SetImageCheck(&CloneProceduresTest::ImageCheck, nullptr);
    ResultCatcher done;
    ASSERT_TRUE(procedures.StartRead(kHundredFrames, &ResultCatcher::Catch, &done));
    ASSERT_TRUE(done.Wait());
    EXPECT_EQ(done.result->code, clonecode::kReadOutside);
    EXPECT_EQ(procedures.DataBytes(), 2 * 1600 + 16) << "ends with the first frame past the bound";
    // 3216 of 1600 bytes would be over 200 %. PercentDone and FilledSegments stay capped at 100
    // and 33, both at the end and, via the watched maxima, on every repaint.
    EXPECT_EQ(procedures.PercentDone(), 100);
    EXPECT_EQ(procedures.FilledSegments(), 33);
    EXPECT_LE(ui.maxPercent, 100);
    EXPECT_LE(ui.maxSegments, 33);
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].text, CloneErrorMessage(clonecode::kReadOutside, 1, sim.DevicePath()));
}

// Stopping a running operation: at once, port closed, no check and no error
// message, one line said, the callback called once with the code.
class CloneCancelTest : public CloneProceduresTest {
protected:
    // Runs the base SetUp first, so the port, prompt and UI are in place before pacing is switched
    // on.
    void SetUp() override {
        CloneProceduresTest::SetUp();
        // A radio on a real line speed: a read or write lasts long enough to stop it.
        SimRadio::Config c = sim.GetConfig();
        c.paced = true;
        sim.SetConfig(c);
    }
    // questions is the number of yes/no questions expected before the stop. The prompt log must
    // hold exactly those plus one final "Cancelled." notice with an information icon and an OK
    // button. The callback must already have run once inside Cancel, with the port closed and
    // progress shut.
    void ExpectStopped(const ResultCatcher& done, size_t questions) {
        EXPECT_EQ(done.calls, 1) << "ends at once, inside the Cancel";
        ASSERT_TRUE(done.result.has_value());
        EXPECT_EQ(done.result->code, clonecode::kCancelled);
        EXPECT_FALSE(procedures.IsBusy());
        EXPECT_TRUE(procedures.Finished());
        EXPECT_FALSE(procedures.Engine().Port().IsOpen());
        EXPECT_FALSE(ui.open);
        ASSERT_EQ(prompt.Asked().size(), questions + 1);
        EXPECT_EQ(prompt.Asked().back().text, "Cancelled.");
        EXPECT_EQ(prompt.Asked().back().icon, PromptIcon::Information);
        EXPECT_EQ(prompt.Asked().back().buttons, PromptButtons::Ok);
    }
};

TEST_F(CloneCancelTest, InfoAndReadStopWithoutAQuestion) {
    // No identification check installed: an info that ended by itself would
    // report a wrong radio (11); a stopped one is only stopped.
    ResultCatcher info;
    ASSERT_TRUE(procedures.StartInfo(&ResultCatcher::Catch, &info));
    // Cancel returns true and ends the info synchronously. Because no identification check runs,
    // the code is kCancelled rather than wrong radio.
    EXPECT_TRUE(procedures.Cancel());
    ExpectStopped(info, 0);
    EXPECT_FALSE(procedures.Cancel()) << "nothing left to stop";

    prompt.Clear();
    // If this check ran, it would turn the result into kBadImage. kCancelled in ExpectStopped
    // shows a stopped read skips the image check.
    procedures.SetImageCheck([](void*, CloneResult& r) { r.code = clonecode::kBadImage; }, nullptr);
    ResultCatcher read;
    ASSERT_TRUE(procedures.StartRead(ImageRange8K, &ResultCatcher::Catch, &read));
    // Waiting for 64 bytes makes sure the stop lands mid-transfer, which dataFramesSent then
    // confirms.
    ASSERT_TRUE(PumpEventsUntil([&] { return procedures.DataBytes() >= 64; }, 30000));
    ASSERT_TRUE(procedures.IsBusy());
    EXPECT_TRUE(procedures.Cancel());
    ExpectStopped(read, 0);
    EXPECT_GT(sim.GetLog().dataFramesSent, 0);
    // The engine takes the next operation as usual.
    ResultCatcher again;
    // This third operation only checks that the procedures accept a new start after a cancel. Its
    // result code is not examined.
    ASSERT_TRUE(procedures.StartInfo(&ResultCatcher::Catch, &again));
    ASSERT_TRUE(again.Wait());
    EXPECT_EQ(again.calls, 1);
}

TEST_F(CloneCancelTest, WriteStopsOnlyWhenTheUserAgrees) {
    ResultCatcher done;
    ASSERT_TRUE(procedures.StartWrite(SimRadio::MakeValidImage(ModelType::Lmr128), BodyRange8K, &ResultCatcher::Catch,
                                      &done));
    ASSERT_TRUE(PumpEventsUntil([&] { return procedures.DataBytes() > 0; }, 30000));
    // Answering No keeps the write going. Cancel returns false, the dialog stays open, and the
    // callback has not run.
    prompt.Queue(PromptAnswer::No);
    EXPECT_FALSE(procedures.Cancel());
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].text,
              "Stopping now leaves the radio partly written. Write it again before using it. Stop?");
    EXPECT_EQ(prompt.Asked()[0].icon, PromptIcon::Warning);
    EXPECT_EQ(prompt.Asked()[0].buttons, PromptButtons::YesNo);
    EXPECT_TRUE(procedures.IsBusy());
    EXPECT_TRUE(ui.open);
    EXPECT_EQ(done.calls, 0);

    prompt.Queue(PromptAnswer::Yes);
    EXPECT_TRUE(procedures.Cancel());
    // Two questions were asked, No then Yes, so the log holds three entries with "Cancelled."
    // last. A stopped write never sends its end frame.
    ExpectStopped(done, 2);
    EXPECT_FALSE(sim.GetLog().writeEnded) << "the end frame is never sent";
}

// Answers the question only after the write has ended by itself, as a user
// who hesitates while the last frames go out.
class HesitatingPrompt : public ScriptedPrompt {
public:
    explicit HesitatingPrompt(CloneProcedures& p, RecordingUi& ui) : procedures_(p), ui_(ui) {}
    PromptAnswer Ask(const std::string& text, const std::string& caption, PromptIcon icon,
                     PromptButtons buttons) override {
        // Only the yes/no stop question hesitates. Other prompts pass straight through to the
        // scripted answers.
        if (buttons == PromptButtons::YesNo) {
            // Pumps events until the write finishes on its own, for at most 30000 ms. It then
            // records whether the dialog that asked is still open, and queues Yes so the base
            // class returns it.
            ended = PumpEventsUntil([this] { return !procedures_.IsBusy(); }, 30000);
            progressOpenAtEnd = ui_.open;
            Queue(PromptAnswer::Yes);
        }
        return ScriptedPrompt::Ask(text, caption, icon, buttons);
    }
    bool ended = false;
    bool progressOpenAtEnd = false;

private:
    CloneProcedures& procedures_;
    RecordingUi& ui_;
};

TEST_F(CloneProceduresTest, WriteThatEndsWhileTheQuestionIsOpenIsNotStopped) {
    HesitatingPrompt hesitating(procedures, ui);
    SetAppPrompt(&hesitating);
    ResultCatcher done;
    ASSERT_TRUE(procedures.StartWrite(SimRadio::MakeValidImage(ModelType::Lmr128), BodyRange8K, &ResultCatcher::Catch,
                                      &done));
    // By the time Yes comes back the write has already ended, so Cancel returns false. The result
    // stays kOk, and the end frame was sent.
    EXPECT_FALSE(procedures.Cancel());
    EXPECT_TRUE(hesitating.ended);
    EXPECT_TRUE(hesitating.progressOpenAtEnd) << "the dialog that asked stays until it is answered";
    EXPECT_FALSE(ui.open);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.result->code, clonecode::kOk);
    EXPECT_TRUE(sim.GetLog().writeEnded);
    // Puts the scripted prompt back before hesitating goes out of scope.
    SetAppPrompt(&prompt);
}

TEST_F(CloneProceduresTest, PortErrorNamesPortAndDevice) {
    link.portNumber = 7;
    TempDir dir;
    // A path inside an empty temporary directory, so opening it fails.
    const std::string missing = dir.File("ttyNothing");
    {
        ScopedPortDevice seven(7, missing);
        procedures.SetIdentificationCheck(&CloneProceduresTest::IdCheck, this);
        ResultCatcher done;
        ASSERT_TRUE(procedures.StartInfo(&ResultCatcher::Catch, &done));
        ASSERT_TRUE(done.Wait());
        // The messages are checked after seven's scope ends. By then the prompt has already
        // recorded the text, which must name both COM7 and the missing path.
        EXPECT_EQ(done.result->code, clonecode::kPortError);
    }
    ASSERT_EQ(prompt.Asked().size(), 1u);
    const std::string& message = prompt.Asked()[0].text;
    EXPECT_NE(message.find("COM7"), std::string::npos) << message;
    EXPECT_NE(message.find(missing), std::string::npos) << message;
}

TEST_F(CloneProceduresTest, DeviceNamedDirectlyIsOpenedAndNamedInMessages) {
    // Port 7 maps to nothing; the link names the radio's device itself.
    TempDir dir;
    // Port 7 maps to a path that does not exist. The info can only succeed if link.device is
    // opened instead of the port's mapped device.
    ScopedPortDevice seven(7, dir.File("ttyNothing"));
    link.portNumber = 7;
    link.device = sim.DevicePath();
    procedures.SetIdentificationCheck(&CloneProceduresTest::IdCheck, this);
    ResultCatcher info;
    ASSERT_TRUE(procedures.StartInfo(&ResultCatcher::Catch, &info));
    ASSERT_TRUE(info.Wait());
    EXPECT_EQ(info.result->code, clonecode::kOk);
    EXPECT_EQ(procedures.DevicePath(), sim.DevicePath());
    EXPECT_EQ(sim.GetLog().commands, std::vector<uint8_t>{0xE0});

    // At high speed the startup script reopens the same device.
    link.highSpeed = true;
    procedures.SetImageCheck(&CloneProceduresTest::ImageCheck, nullptr);
    ResultCatcher read;
    ASSERT_TRUE(procedures.StartRead(ImageRange16K, &ResultCatcher::Catch, &read));
    ASSERT_TRUE(read.Wait());
    EXPECT_EQ(read.result->code, clonecode::kOk);
    // The high-speed read succeeds on the same directly named device and ends at 38400.
    EXPECT_EQ(sim.GetLog().commandSpeeds.back(), 38400);

    // A device that is not there: code 2, and the message names it.
    link.highSpeed = false;
    link.device = dir.File("ttyGone");
    ResultCatcher failed;
    ASSERT_TRUE(procedures.StartInfo(&ResultCatcher::Catch, &failed));
    ASSERT_TRUE(failed.Wait());
    EXPECT_EQ(failed.result->code, clonecode::kPortError);
    ASSERT_EQ(prompt.Asked().size(), 1u);
    // The message shows code 2 with port 7 and the missing device path. The prompt log was not
    // cleared, so the count of 1 also shows that the two successful operations above showed no
    // message.
    EXPECT_EQ(prompt.Asked()[0].text, CloneErrorMessage(2, 7, dir.File("ttyGone")));

    // Without a device the port number's own device is used again.
    link.device.clear();
    ResultCatcher byNumber;
    ASSERT_TRUE(procedures.StartInfo(&ResultCatcher::Catch, &byNumber));
    ASSERT_TRUE(byNumber.Wait());
    EXPECT_EQ(byNumber.result->code, clonecode::kPortError);
    ASSERT_EQ(prompt.Asked().size(), 2u);
    // Once link.device is cleared, the failure names port 7's mapped path again.
    EXPECT_EQ(prompt.Asked()[1].text, CloneErrorMessage(2, 7, dir.File("ttyNothing")));
}

TEST_F(CloneProceduresTest, GuiLinkTakesPortAndSpeedFromThePreferencesAndOpensThePortsDevice) {
    // The program's own path: port number and speed from the preferences,
    // the device from Setup/PortDevice<n>, never a device named directly.
    TempDir runtime;
    // XDG_RUNTIME_DIR points at a fresh temporary directory while the preferences are in use.
    ScopedEnv runtimeDir{"XDG_RUNTIME_DIR", runtime.Path()};
    ScopedPortDevice five(5, sim.DevicePath());
    // The process id makes the preferences name different for each test process.
    Preferences preferences("KTR3300 clone test " + std::to_string(getpid()), Preferences::kUserPath,
                            Preferences::kUserPath, ScreenSize{1024, 768});
    preferences.comPort = 5;
    preferences.comSpeedHigh = 1;
    // LinkSettingsOf copies the port number and turns comSpeedHigh 1 or 0 into highSpeed true or
    // false. It never fills in a device, which leaves opening to port 5's mapping.
    const CloneLinkSettings fromPreferences = LinkSettingsOf(preferences);
    EXPECT_EQ(fromPreferences.portNumber, 5);
    EXPECT_TRUE(fromPreferences.highSpeed);
    EXPECT_TRUE(fromPreferences.device.empty());
    preferences.comSpeedHigh = 0;
    EXPECT_FALSE(LinkSettingsOf(preferences).highSpeed);

    preferences.comSpeedHigh = 1;
    // The lambda reads the preferences by reference on each call, so the read uses the
    // comSpeedHigh = 1 set just above.
    procedures.SetLinkSettingsSource([&preferences] { return LinkSettingsOf(preferences); });
    procedures.SetImageCheck(&CloneProceduresTest::ImageCheck, nullptr);
    ResultCatcher done;
    ASSERT_TRUE(procedures.StartRead(ImageRange16K, &ResultCatcher::Catch, &done));
    ASSERT_TRUE(done.Wait());
    EXPECT_EQ(done.result->code, clonecode::kOk);
    EXPECT_EQ(procedures.PortNumber(), 5);
    EXPECT_EQ(procedures.DevicePath(), sim.DevicePath());
    EXPECT_EQ(sim.GetLog().commandSpeeds.back(), 38400);
}

}  // namespace
