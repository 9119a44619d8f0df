#pragma once
// The user's settings between runs (window place, font size, port, model,
// recent files) in the per-user store, and the guard against a second
// running instance. Built before the main window, written back at the very end.
#include "shell/RecentFileList.h"

#include <cstdint>
#include <memory>
#include <string>

class QLockFile;

// Size of the whole primary screen in pixels (the GUI passes QScreen's
// geometry; tests pass what they like).
struct ScreenSize {
    int width = 0;
    int height = 0;
};

class Preferences {
public:
    // Stored preferences are valid only with this marker.
    static constexpr int32_t kValidMarker = 753951;
    static constexpr const char* kMutexName = "Vexo KT-R3300 APP Exclusive Mutex";
    static constexpr const char* kUserPath = "Software\\Vexo\\KT-R3300";

    // Takes the single-instance lock named mutexName; the first instance
    // reads the stored values (any missing or mistyped one: all defaults).
    // A second instance reads nothing and will write nothing.
    Preferences(const std::string& mutexName, const std::string& userPath, const std::string& machinePath,
                ScreenSize screen);
    // The first instance writes everything back (when valid) and releases the lock.
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    bool IsFirstInstance() const { return firstInstance_; }

    // Sets every value to its default for the given screen.
    void ApplyDefaults(ScreenSize screen);
    // Writes all values now (what destruction does for a valid first instance).
    void Write();

    // Where the values live (an INI file), for messages and tests.
    const std::string& StoreFile() const { return storeFile_; }

    // The values; other parts read and change them during the run.
    RecentFileList recentFiles;
    int32_t marker = 0;
    int fontPercentage = 0;
    int toolbarVisible = 0;
    int comPort = 0;
    int comSpeedHigh = 0;
    int left = 0, top = 0, width = 0, height = 0;
    int splitterV = 0;
    uint8_t modelType = 0;
    // A clone write first saves the radio's memory as a backup, and reads
    // back what it wrote ("Setup/BackupBeforeWrite", "Setup/VerifyAfterWrite";
    // 1 = on). Not part of the all-or-nothing block: a store from before
    // they existed stays valid, and they are on unless stored as 0.
    int backupBeforeWrite = 1;
    int verifyAfterWrite = 1;

private:
    bool Read();
    void ReadWriteSafety();

    std::string mutexName_, userPath_, machinePath_;
    std::string storeFile_;
    bool firstInstance_ = false;
    std::unique_ptr<QLockFile> lock_;
};

// The lock file that stands for the named single-instance mutex (in the
// user's runtime folder).
std::string InstanceLockFile(const std::string& mutexName);
