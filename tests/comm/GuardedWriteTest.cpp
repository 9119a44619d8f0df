// Guarded write: backup names and their pruning, the phases the progress
// shows, and a stop during the backup that leaves the radio untouched.
#include "comm/GuardedWrite.h"
#include "base/Prompt.h"
#include "base/TextStore.h"
#include "support/CloneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// The names are sorted so the comparisons do not depend on directory order.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(BackupFiles, PruneKeepsTheNewestAndTouchesNothingElse) {
    TempDir dir;
    // Out of order on purpose; "-2" was made after the plain name of the same second.
    for (const char* name : {"20261212-100000-Lmr256.dat", "20251231-235959-Pmr128.dat",
                             "20261212-100000-Lmr256-2.dat", "20261201-080000-NurvLmr.dat",
                             "20261212-090000-Lmr128.dat", "notes.txt", "20240101-000000-Lmr256.dat.bak",
                             "my-radio.dat"})
        WriteFileBytes(dir.File(name), "x");
    // Only timestamp-model ".dat" names are counted. Keeping three leaves both 20261212-100000
    // files and the 090000 one. The ".dat.bak", "notes.txt" and "my-radio.dat" files are never
    // touched.
    PruneBackups(dir.Path(), 3);
    EXPECT_EQ(Names(dir.Path()),
              (std::vector<std::string>{"20240101-000000-Lmr256.dat.bak", "20261212-090000-Lmr128.dat",
                                        "20261212-100000-Lmr256-2.dat", "20261212-100000-Lmr256.dat",
                                        "my-radio.dat", "notes.txt"}));
    // With one kept, the "-2" file counts as newer than the plain name from the same second.
    PruneBackups(dir.Path(), 1);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"20240101-000000-Lmr256.dat.bak",
                                                           "20261212-100000-Lmr256-2.dat", "my-radio.dat",
                                                           "notes.txt"}));
}

TEST(BackupFiles, ASecondBackupInTheSameSecondGetsItsOwnName) {
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        paths.push_back(NewBackupPath(dir.Path(), "Pmr256"));
        // Each path is written before the next call, so every call sees the earlier names as
        // taken.
        WriteFileBytes(paths.back(), "x");
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(std::unique(paths.begin(), paths.end()), paths.end());
    // Every path is expected to sit directly under the given folder.
    for (const auto& p : paths) EXPECT_EQ(p.rfind(dir.Path() + "/", 0), 0u) << p;
}

TEST(BackupFiles, DefaultFolderFollowsXdgDataHome) {
    ScopedEnv data("XDG_DATA_HOME", "/tmp/somewhere");
    EXPECT_EQ(DefaultBackupFolder(), "/tmp/somewhere/Vexo/KT-R3300/backups");
}

// Remembers the phase at every opening of the progress.
struct PhaseUi : CloneUi {
    // Records procedures.Phase() each time the progress opens. The other UI calls do nothing.
    explicit PhaseUi(CloneProcedures& p) : procedures(p) {}
    CloneProcedures& procedures;
    std::vector<std::string> phases;
    void DisableMainWindow() override {}
    void EnableMainWindow() override {}
    void OpenProgress() override { phases.push_back(procedures.Phase()); }
    void RepaintProgress() override {}
    void CloseProgress() override {}
};

class GuardedWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApp();
        ASSERT_TRUE(sim.Ok());
        ASSERT_TRUE(text.SetSourceFile(BuiltDataPath("KTR3300.OVL")));
        oldText = SetAppText(&text);
        oldPrompt = SetAppPrompt(&prompt);
        procedures.SetUi(&ui);
        procedures.SetCodes(map::kModelCode, 0);
        procedures.SetImageSize(map::kMapSize);
        // The procedures get the simulator's device through this source, while port 1 itself names
        // /dev/null.
        procedures.SetLinkSettingsSource([this] {
            CloneLinkSettings link;
            link.device = sim.DevicePath();
            return link;
        });
        // The radio starts out holding a different model's image from the one being written.
        sim.SetMemory(before);
        // The backup folder is only named here. The stop test checks that it is not filled.
        options.backupFolder = dir.File("backups");
        options.readRanges = ImageRange16K;
    }
    void TearDown() override {
        SetAppPrompt(oldPrompt);
        SetAppText(oldText);
    }
    // self is the fixture. The optional result lets Wait tell when the callback has run.
    static void Done(void* self, const GuardedWriteResult& r) { static_cast<GuardedWriteTest*>(self)->result = r; }
    bool Wait() {
        // Events are pumped for up to 60 s until the callback has stored a result.
        return PumpEventsUntil([this] { return result.has_value(); }, 60000);
    }

    SimRadio sim;
    ScopedPortDevice port{1, "/dev/null"};
    TempDir dir;
    TextStore text;
    TextStore* oldText = nullptr;
    ScriptedPrompt prompt;
    Prompt* oldPrompt = nullptr;
    CloneProcedures procedures;
    PhaseUi ui{procedures};
    GuardedWriteOptions options;
    std::optional<GuardedWriteResult> result;
    const EepromImage before = SimRadio::MakeValidImage(ModelType::Pmr256);
    const EepromImage image = SimRadio::MakeValidImage(ModelType::Lmr256);
};

TEST_F(GuardedWriteTest, ProgressShowsBackupWriteAndVerifyInTurn) {
    GuardedWrite guard(procedures);
    ASSERT_TRUE(guard.Start(image, BodyRange16K, options, &Done, this));
    EXPECT_TRUE(guard.IsBusy());
    // A second Start is refused while the first job is busy.
    EXPECT_FALSE(guard.Start(image, BodyRange16K, options, &Done, this)) << "one job at a time";
    ASSERT_TRUE(Wait());
    EXPECT_EQ(result->code, clonecode::kOk);
    EXPECT_TRUE(result->verified);
    EXPECT_EQ(ui.phases, (std::vector<std::string>{"backup", "write", "verify"}));
    EXPECT_EQ(procedures.Phase(), "") << "a plain operation afterwards shows no phase";
    EXPECT_TRUE(prompt.Asked().empty());
    EXPECT_FALSE(guard.IsBusy());
}

// A stop while the backup is read: the radio never hears a write request,
// and no half backup is left.
TEST_F(GuardedWriteTest, StopDuringTheBackupWritesNothing) {
    SimRadio::Config c = sim.GetConfig();
    // A paced radio slows the backup read enough for a stop to land inside it.
    c.paced = true;
    sim.SetConfig(c);
    GuardedWrite guard(procedures);
    ASSERT_TRUE(guard.Start(image, BodyRange16K, options, &Done, this));
    // This waits until backup data is flowing before stopping.
    ASSERT_TRUE(PumpEventsUntil([this] { return procedures.DataBytes() > 0; }, 20000));
    EXPECT_TRUE(procedures.Stop());
    ASSERT_TRUE(Wait());
    EXPECT_EQ(result->code, clonecode::kCancelled);
    EXPECT_EQ(result->failedIn, GuardedWriteResult::Phase::Backup);
    EXPECT_TRUE(result->backupPath.empty());
    // This passes if the folder was never made or is empty.
    EXPECT_FALSE(std::filesystem::exists(options.backupFolder) && !Names(options.backupFolder).empty());
    const SimRadio::Log log = sim.GetLog();
    // The simulator's log holds no command byte 0xE3 and no received data frame.
    EXPECT_EQ(std::count(log.commands.begin(), log.commands.end(), 0xE3), 0);
    EXPECT_EQ(log.dataFramesReceived, 0);
}

// A read-back that differs in many places lists the first eight and counts all.
TEST(VerifyMessage, ManyDifferencesAreCountedAndTheFirstListed) {
    GuardedWriteResult r;
    // Eight addresses are listed out of 300. The message shows each as four hex digits, then "..."
    // and the total count.
    r.mismatches = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37};
    r.mismatchCount = 300;
    r.backupPath = "/b/20261212-100000-Lmr256.dat";
    const std::string m = VerifyFailedMessage(r);
    EXPECT_NE(m.find("0030, 0031, 0032, 0033, 0034, 0035, 0036, 0037, ... (300 bytes)"), std::string::npos) << m;
    EXPECT_NE(m.find("saved in /b/20261212-100000-Lmr256.dat"), std::string::npos) << m;
}

}  // namespace
