/*
 * Preferences is tested against a real settings file and a real lock. A Preferences object reads
 * the user settings store only if it takes the named lock first, and it writes its values back
 * only when it is destroyed. Values read are clamped to ranges. One missing or mistyped value, or
 * a wrong marker, makes it take the defaults for everything, and those defaults are then written
 * back. The fixture points the config home and XDG_RUNTIME_DIR at private temporary folders and
 * adds the process id to the lock name, so each test starts with an empty store and a free lock.
 * RecentFileList is also tested alone: its case-insensitive duplicates, its capacity and its
 * shortened display form.
 */
#include "shell/Preferences.h"
#include "base/UserSettings.h"
#include "support/QtTestApp.h"
#include "support/TestSupport.h"

#include <QSettings>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

namespace {
// Every Make passes this screen. The left defaults in DefaultWindowFollowsTheScreen equal the
// screen width less the window width, halved: (1024 - 800) / 2 = 112 and (1920 - 800) / 2 = 560.
const ScreenSize kScreen{1024, 768};

// A complete valid store, as the program writes it.
const std::map<std::string, QVariant> kStored = {
    {"Global/BBT", 753951},
    {"Global/ComPort", 3},
    {"Global/ComSpeedHigh", 1},
    {"Recent File List/Recent0", QStringLiteral("/home/u/radio/b.dat")},
    {"Recent File List/Recent1", QStringLiteral("/home/u/a.dat")},
    {"View Option/FontSize Percentage", 150},
    {"View Option/Toolbar Visible", 0},
    {"Window Position/Left", -4},
    {"Window Position/Top", 20},
    {"Window Position/Width", 900},
    {"Window Position/Height", 700},
    {"Window Position/SplitterV", 250},
    {"Setup/ModelType", 3},
};
}  // namespace

// Private settings and runtime folders, and a lock name of this test's own,
// so parallel test processes never meet.
class PreferencesTest : public testing::Test {
protected:
    // Makes sure a Qt application object exists before any settings are opened.
    void SetUp() override { EnsureQtApp(); }

    // All instances in a test share one lock name, so a second Make while the first lives is a
    // second instance.
    std::unique_ptr<Preferences> Make() {
        return std::make_unique<Preferences>(mutex, Preferences::kUserPath, Preferences::kUserPath, kScreen);
    }
    // Writes every value except the key named in without, then syncs, so the next Preferences
    // finds them in the file.
    void Store(const std::map<std::string, QVariant>& values, const std::string& without = "") {
        auto s = OpenUserSettings();
        for (const auto& [key, value] : values) {
            if (key != without) s->setValue(QString::fromStdString(key), value);
        }
        s->sync();
    }
    void Set(const std::string& key, const QVariant& value) {
        auto s = OpenUserSettings();
        s->setValue(QString::fromStdString(key), value);
        s->sync();
    }
    // A fresh settings object each time, so Get sees what is in the file after a Preferences
    // object was destroyed.
    QVariant Get(const std::string& key) { return OpenUserSettings()->value(QString::fromStdString(key)); }

    // The first-run values for kScreen; the marker is the same value that kStored holds under
    // Global/BBT.
    static void ExpectDefaults(const Preferences& p) {
        EXPECT_EQ(p.marker, 753951);
        EXPECT_EQ(p.comPort, 1);
        EXPECT_EQ(p.comSpeedHigh, 0);
        EXPECT_EQ(p.fontPercentage, 100);
        EXPECT_EQ(p.toolbarVisible, 1);
        EXPECT_EQ(p.width, 800);
        EXPECT_EQ(p.height, 600);
        EXPECT_EQ(p.left, 112);
        EXPECT_EQ(p.top, 50);
        EXPECT_EQ(p.splitterV, 200);
        EXPECT_EQ(p.modelType, 0);
        EXPECT_EQ(const_cast<Preferences&>(p).recentFiles.Count(), 0);
    }

    // The settings file and the lock live under these private folders, and the process id in the
    // lock name keeps parallel test runs apart.
    TempDir config, runtime;
    ScopedConfigHome home{config.Path()};
    ScopedEnv runtimeDir{"XDG_RUNTIME_DIR", runtime.Path()};
    std::string mutex = "KTR3300 test " + std::to_string(getpid());
};

// Nothing is in the store until the first instance is destroyed. Then the defaults, including ten
// empty recent entries, are written.
TEST_F(PreferencesTest, FirstRunTakesDefaultsAndWritesThemAtTheEnd) {
    {
        auto p = Make();
        ASSERT_TRUE(p->IsFirstInstance());
        ExpectDefaults(*p);
        EXPECT_FALSE(Get("Global/BBT").isValid()) << "nothing is written before the end";
    }
    EXPECT_EQ(UserSettingsFile(), config.Path() + "/Vexo/KT-R3300.ini");
    EXPECT_EQ(Get("Global/BBT").toInt(), 753951);
    EXPECT_EQ(Get("Window Position/Width").toInt(), 800);
    EXPECT_EQ(Get("Recent File List/Recent9").toString(), "");
    auto again = Make();
    EXPECT_EQ(again->width, 800);
    EXPECT_EQ(again->top, 50);
    // The ten empty recent values name no file: no entry survives the restart.
    EXPECT_EQ(again->recentFiles.Count(), 0);
}

// On an 800 x 600 screen the window shrinks to 720 x 540, and left is (800 - 720) / 2 = 40. A 0 x
// 0 screen gives the same results as 1024 x 768.
TEST_F(PreferencesTest, DefaultWindowFollowsTheScreen) {
    struct Case {
        ScreenSize screen;
        int width, height, left, top;
    } cases[] = {
        {{1024, 768}, 800, 600, 112, 50},
        {{800, 600}, 720, 540, 40, 18},
        {{1920, 1080}, 800, 600, 560, 144},
        {{0, 0}, 800, 600, 112, 50},  // no screen known
    };
    auto p = Make();
    for (const auto& c : cases) {
        p->ApplyDefaults(c.screen);
        EXPECT_EQ(p->width, c.width) << c.screen.width;
        EXPECT_EQ(p->height, c.height) << c.screen.width;
        EXPECT_EQ(p->left, c.left) << c.screen.width;
        EXPECT_EQ(p->top, c.top) << c.screen.width;
    }
}

// Changes made to a live instance reach the next one only through the write at destruction;
// AddFront puts the new path first, and its comma survives the store.
TEST_F(PreferencesTest, StoredValuesRoundTrip) {
    Store(kStored);
    {
        auto p = Make();
        EXPECT_EQ(p->comPort, 3);
        EXPECT_EQ(p->comSpeedHigh, 1);
        EXPECT_EQ(p->fontPercentage, 150);
        EXPECT_EQ(p->toolbarVisible, 0);
        EXPECT_EQ(p->left, -4);
        EXPECT_EQ(p->top, 20);
        EXPECT_EQ(p->width, 900);
        EXPECT_EQ(p->height, 700);
        EXPECT_EQ(p->splitterV, 250);
        EXPECT_EQ(p->modelType, 3);
        EXPECT_EQ(p->recentFiles.At(0), "/home/u/radio/b.dat");
        EXPECT_EQ(p->recentFiles.At(1), "/home/u/a.dat");
        // Missing Recent2..9 add nothing.
        EXPECT_EQ(p->recentFiles.Count(), 2);

        p->comPort = 17;
        p->modelType = 5;
        p->recentFiles.AddFront("/tmp/new, with comma.dat");
    }
    auto p = Make();
    EXPECT_EQ(p->comPort, 17);
    EXPECT_EQ(p->modelType, 5);
    EXPECT_EQ(p->recentFiles.At(0), "/tmp/new, with comma.dat");
    EXPECT_EQ(p->recentFiles.At(1), "/home/u/radio/b.dat");
}

// Recent0 and Recent1 differ only in letter case; Recent2 is a different file.
TEST_F(PreferencesTest, StoredRecentFilesThatDifferInCaseLeaveOneEntry) {
    Store(kStored);
    Set("Recent File List/Recent1", QStringLiteral("/HOME/U/RADIO/B.DAT"));
    Set("Recent File List/Recent2", QStringLiteral("/home/u/c.dat"));
    auto p = Make();
    // Read oldest last: the later value replaces the earlier one.
    EXPECT_EQ(p->recentFiles.At(0), "/HOME/U/RADIO/B.DAT");
    EXPECT_EQ(p->recentFiles.At(1), "/home/u/c.dat");
    EXPECT_EQ(p->recentFiles.Count(), 2);
}

// Empty values are skipped without leaving a gap, so the files keep their relative order.
TEST_F(PreferencesTest, EmptyRecentEntriesAreDroppedAndStayDropped) {
    Store(kStored);
    Set("Recent File List/Recent0", QString());
    Set("Recent File List/Recent1", QStringLiteral("/home/u/a.dat"));
    Set("Recent File List/Recent2", QString());
    Set("Recent File List/Recent3", QStringLiteral("/home/u/c.dat"));
    {
        auto p = Make();
        ASSERT_EQ(p->recentFiles.Count(), 2);
        EXPECT_EQ(p->recentFiles.At(0), "/home/u/a.dat");
        EXPECT_EQ(p->recentFiles.At(1), "/home/u/c.dat");
    }
    // Written back and read again: still no empty entry, nothing lost.
    auto again = Make();
    ASSERT_EQ(again->recentFiles.Count(), 2);
    EXPECT_EQ(again->recentFiles.At(0), "/home/u/a.dat");
    EXPECT_EQ(again->recentFiles.At(1), "/home/u/c.dat");
}

// Ranges shown: COM port 1..256, speed flag 0..1, font percentage 25..1000. Toolbar values 7 and
// -2 both read as 1, and left has no range. A number with blanks around it still reads as a
// number. Each case starts from the complete store with one value replaced.
TEST_F(PreferencesTest, ValuesAreClampedWhenRead) {
    struct Case {
        const char* key;
        QVariant stored;
        int Preferences::*field;
        int expected;
    } cases[] = {
        {"Global/ComPort", 0, &Preferences::comPort, 1},
        {"Global/ComPort", 300, &Preferences::comPort, 256},
        {"Global/ComPort", 256, &Preferences::comPort, 256},
        {"Global/ComSpeedHigh", 5, &Preferences::comSpeedHigh, 1},
        {"Global/ComSpeedHigh", -1, &Preferences::comSpeedHigh, 0},
        {"View Option/FontSize Percentage", 10, &Preferences::fontPercentage, 25},
        {"View Option/FontSize Percentage", 5000, &Preferences::fontPercentage, 1000},
        {"View Option/Toolbar Visible", 7, &Preferences::toolbarVisible, 1},
        {"View Option/Toolbar Visible", -2, &Preferences::toolbarVisible, 1},
        {"Window Position/Left", -20000, &Preferences::left, -20000},  // no range
        {"Global/ComPort", QStringLiteral(" 12 "), &Preferences::comPort, 12},
    };
    for (const auto& c : cases) {
        Store(kStored);
        Set(c.key, c.stored);
        auto p = Make();
        EXPECT_EQ((*p).*(c.field), c.expected) << c.key << " = " << c.stored.toString().toStdString();
        EXPECT_EQ(p->splitterV, 250) << "the other values were kept";
        p.reset();
    }
    Store(kStored);
    // 263 is 0x107; its low byte, 7, is the model read.
    Set("Setup/ModelType", 263);  // the low byte is used
    EXPECT_EQ(Make()->modelType, 7);
}

// Each case starts from the complete store with one value removed or set to something that does
// not read as the expected type or range. That includes a number too large for an int, a list in
// place of a number, and a marker one below the required value.
TEST_F(PreferencesTest, OneMissingOrMistypedValueGivesAllDefaults) {
    struct Case {
        const char* key;
        QVariant value;  // invalid: the value is removed
    } cases[] = {
        {"Window Position/Width", QVariant()},
        {"Global/BBT", QVariant()},
        {"Setup/ModelType", QVariant()},
        {"Global/ComPort", QStringLiteral("COM3")},
        {"View Option/FontSize Percentage", QStringLiteral("")},
        {"Window Position/Top", QStringLiteral("99999999999")},
        {"Window Position/Left", QStringList{QStringLiteral("1"), QStringLiteral("2")}},
        {"Recent File List/Recent1", QStringList{QStringLiteral("/a"), QStringLiteral("b")}},
        {"Global/BBT", 753950},  // wrong marker
    };
    for (const auto& c : cases) {
        // A removed value is left out of Store and also removed explicitly, in case the file still
        // holds it from an earlier case.
        Store(kStored, c.value.isValid() ? "" : c.key);
        if (c.value.isValid()) Set(c.key, c.value);
        if (!c.value.isValid()) {
            auto s = OpenUserSettings();
            s->remove(QString::fromUtf8(c.key));
            s->sync();
        }
        {
            auto p = Make();
            SCOPED_TRACE(c.key);
            ExpectDefaults(*p);
        }
        // The defaults are what is written back: the old recent files are gone.
        EXPECT_EQ(Get("Recent File List/Recent0").toString(), "") << c.key;
        EXPECT_EQ(Get("Global/ComPort").toInt(), 1) << c.key;
    }
}

// With the marker zeroed before destruction the write is skipped, so the store keeps comPort 3 and
// the marker.
TEST_F(PreferencesTest, NothingIsWrittenWhenTheMarkerIsNotValid) {
    Store(kStored);
    {
        auto p = Make();
        p->comPort = 42;
        p->marker = 0;
    }
    EXPECT_EQ(Get("Global/ComPort").toInt(), 3);
    EXPECT_EQ(Get("Global/BBT").toInt(), 753951);
}

// Backup and verify of a clone write: on unless stored as 0, and a store
// from before they existed is still complete.
TEST_F(PreferencesTest, WriteSafetySwitchesAreOnUnlessStoredOff) {
    // A missing value, 7, the text no and a list all read as 1; only 0 or the text 0 give 0. The
    // value read is written back, so a store without the keys gains them.
    struct Case {
        QVariant backup, verify;  // invalid: not stored
        int expectBackup, expectVerify;
    } const cases[] = {
        {QVariant(), QVariant(), 1, 1},
        {0, 1, 0, 1},
        {1, 0, 1, 0},
        {QStringLiteral("0"), QStringLiteral("no"), 0, 1},
        {7, QStringList{QStringLiteral("0")}, 1, 1},
    };
    for (const auto& c : cases) {
        Store(kStored);
        auto s = OpenUserSettings();
        s->remove(QStringLiteral("Setup/BackupBeforeWrite"));
        s->remove(QStringLiteral("Setup/VerifyAfterWrite"));
        if (c.backup.isValid()) s->setValue(QStringLiteral("Setup/BackupBeforeWrite"), c.backup);
        if (c.verify.isValid()) s->setValue(QStringLiteral("Setup/VerifyAfterWrite"), c.verify);
        s->sync();
        // Closed before Preferences opens the same file.
        s.reset();
        const std::string trace = c.backup.toString().toStdString() + "/" + c.verify.toString().toStdString();
        {
            auto p = Make();
            EXPECT_EQ(p->comPort, 3) << trace << ": the rest of the store stays valid";
            EXPECT_EQ(p->backupBeforeWrite, c.expectBackup) << trace;
            EXPECT_EQ(p->verifyAfterWrite, c.expectVerify) << trace;
        }
        EXPECT_EQ(Get("Setup/BackupBeforeWrite").toInt(), c.expectBackup) << trace;
        EXPECT_EQ(Get("Setup/VerifyAfterWrite").toInt(), c.expectVerify) << trace;
    }
    // Switched off by the user: kept across runs.
    {
        auto p = Make();
        p->backupBeforeWrite = 0;
    }
    EXPECT_EQ(Make()->backupBeforeWrite, 0);
}

// A key that Preferences does not know is kept in the file, both after a normal read and after the
// defaults were taken.
TEST_F(PreferencesTest, PortDevicesSurviveUntouched) {
    Store(kStored);
    Set("Setup/PortDevice2", QStringLiteral("/dev/ttyACM0"));
    {
        auto p = Make();
        EXPECT_EQ(p->comPort, 3) << "an extra value is no error";
    }
    EXPECT_EQ(Get("Setup/PortDevice2").toString(), "/dev/ttyACM0");
    // Also when the defaults were taken.
    Set("Global/BBT", 1);
    { auto p = Make(); }
    EXPECT_EQ(Get("Setup/PortDevice2").toString(), "/dev/ttyACM0");
}

// The first instance holds the lock, so the second reads nothing and writes nothing: its comPort
// is not the stored 3, and its 99 never reaches the file.
TEST_F(PreferencesTest, SecondInstanceInTheSameProcessNeitherReadsNorWrites) {
    Store(kStored);
    auto first = Make();
    ASSERT_TRUE(first->IsFirstInstance());
    {
        auto second = Make();
        EXPECT_FALSE(second->IsFirstInstance());
        EXPECT_NE(second->comPort, 3) << "a second instance reads nothing";
        second->comPort = 99;
    }
    EXPECT_EQ(Get("Global/ComPort").toInt(), 3) << "a second instance writes nothing";
    first.reset();
    EXPECT_TRUE(Make()->IsFirstInstance()) << "the lock is free again";
}

// The child takes the lock and keeps it open; the pipes order the two processes so that the parent
// tries its second instance only while the child holds the lock.
TEST_F(PreferencesTest, SecondInstanceInAnotherProcessNeitherReadsNorWrites) {
    Store(kStored);
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t child = fork();
    if (child == 0) {
        int rc = 0;
        {
            auto p = Make();
            if (!p->IsFirstInstance() || p->comPort != 3) rc = 1;
            p->comPort = 7;
            char c = 'r';
            // Tells the parent the lock is taken, then waits until the parent is done.
            if (write(toParent[1], &c, 1) != 1) rc = 2;
            if (read(toChild[0], &c, 1) != 1) rc = 3;  // hold the lock until told
        }
        // _exit leaves the child without running the test program's atexit handlers and static
        // destructors, which belong to the parent. The Preferences in the block above has already
        // been destroyed, so its write of 7 is done.
        _exit(rc);
    }
    char c = 0;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    {
        auto second = Make();
        EXPECT_FALSE(second->IsFirstInstance());
        EXPECT_NE(second->comPort, 3);
        second->comPort = 99;
    }
    EXPECT_EQ(Get("Global/ComPort").toInt(), 3);
    c = 'g';
    ASSERT_EQ(write(toChild[1], &c, 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child's instance wrote 7 when it was destroyed, after the parent's second instance had
    // written nothing.
    EXPECT_EQ(Get("Global/ComPort").toInt(), 7) << "the first instance wrote at its end";
    EXPECT_TRUE(Make()->IsFirstInstance());
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
}

TEST_F(PreferencesTest, StaleLockOfADeadProcessIsTakenOver) {
    const pid_t child = fork();
    if (child == 0) {
        auto p = Make();
        // _exit skips the destructor, so the lock is left behind by a process that no longer runs.
        _exit(p->IsFirstInstance() ? 0 : 1);  // dies holding the lock
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(Make()->IsFirstInstance());
}

// Duplicates are found ignoring letter case. The newer spelling replaces the old one at the front,
// the eleventh file pushes out the oldest, and an index past the end reads as empty.
TEST(RecentFileList, DuplicatesIgnoreLetterCaseAndCapacityIsTen) {
    RecentFileList list;
    list.AddFront("/data/Radio.dat");
    list.AddFront("/other/x.dat");
    list.AddFront("/DATA/radio.DAT");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.At(0), "/DATA/radio.DAT");
    EXPECT_EQ(list.At(1), "/other/x.dat");

    list.Clear();
    for (int i = 0; i < 11; ++i) list.AddFront("/f/" + std::to_string(i) + ".dat");
    ASSERT_EQ(list.Count(), 10);
    EXPECT_EQ(list.At(0), "/f/10.dat");
    EXPECT_EQ(list.At(9), "/f/1.dat");
    EXPECT_EQ(list.At(10), "");

    // AddBack moves a case-insensitive duplicate to the end and does not add a second copy.
    list.AddBack("/F/5.DAT");  // moves to the end
    EXPECT_EQ(list.At(9), "/F/5.DAT");
    EXPECT_EQ(list.Count(), 10);
    list.AddBack("");
    list.AddFront("");
    EXPECT_EQ(list.Count(), 10) << "an empty path is no entry";
    EXPECT_EQ(list.At(0), "/f/10.dat");
    EXPECT_EQ(list.At(9), "/F/5.DAT");
}

// A file whose folder matches the given folder is shown by its name alone. The match ignores
// letter case and trailing slashes; other files keep the full path, and an index past the end
// gives empty text.
TEST(RecentFileList, DisplayFormShortensFilesOfTheGivenFolder) {
    RecentFileList list;
    list.AddBack("/home/u/radio/a.dat");
    list.AddBack("/home/u/b.dat");
    list.AddBack("plain.dat");
    EXPECT_EQ(list.DisplayForm(0, "/home/u/radio"), "a.dat");
    EXPECT_EQ(list.DisplayForm(0, "/home/u/radio/"), "a.dat");
    EXPECT_EQ(list.DisplayForm(0, "/HOME/u/Radio"), "a.dat");
    EXPECT_EQ(list.DisplayForm(1, "/home/u/radio"), "/home/u/b.dat");
    EXPECT_EQ(list.DisplayForm(1, ""), "/home/u/b.dat");
    EXPECT_EQ(list.DisplayForm(2, ""), "plain.dat");
    EXPECT_EQ(list.DisplayForm(3, "/home/u"), "");

    // A file in the root folder has a folder: shortened only for "/" itself.
    list.AddBack("/top.dat");
    EXPECT_EQ(list.DisplayForm(3, ""), "/top.dat");
    EXPECT_EQ(list.DisplayForm(3, "/home/u"), "/top.dat");
    EXPECT_EQ(list.DisplayForm(3, "/"), "top.dat");
    EXPECT_EQ(list.DisplayForm(1, "/home/u//"), "b.dat");
}
