#include "shell/Preferences.h"

#include "base/UserSettings.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

namespace {
const char* const kGlobal = "Global";
const char* const kRecent = "Recent File List";
const char* const kView = "View Option";
const char* const kWindow = "Window Position";
const char* const kSetup = "Setup";

QString Key(const char* section, const QString& name) { return QString::fromUtf8(section) + '/' + name; }

// An integer value as the registry would hold it: a 32-bit number. Missing,
// a text that is not a whole number, a list or anything else: nothing.
std::optional<int> ReadInt(QSettings& s, const char* section, const char* name) {
    const QVariant v = s.value(Key(section, QString::fromUtf8(name)));
    if (!v.isValid()) return std::nullopt;
    bool ok = false;
    qlonglong n = 0;
    switch (v.typeId()) {
    case QMetaType::QString: n = v.toString().trimmed().toLongLong(&ok, 10); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: n = v.toLongLong(&ok); break;
    default: return std::nullopt;
    }
    if (!ok || n < INT32_MIN || n > INT32_MAX) return std::nullopt;
    return static_cast<int>(n);
}

// The lock, or nullptr when another instance holds it. A lock file that
// cannot even be created (runtime folder missing or read-only) is tried in
// the temp folder before giving up, so a broken runtime folder does not
// keep the program from starting at all.
std::unique_ptr<QLockFile> TakeLock(const std::string& path) {
    auto attempt = [](const QString& file) -> std::pair<std::unique_ptr<QLockFile>, QLockFile::LockError> {
        auto lock = std::make_unique<QLockFile>(file);
        // Only a dead holder makes a lock stale, never its age: a long
        // session must keep a later start from running alongside it.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) return {std::move(lock), QLockFile::NoError};
        return {nullptr, lock->error()};
    };
    auto [lock, error] = attempt(QString::fromStdString(path));
    if (lock || error == QLockFile::LockFailedError) return std::move(lock);
    const QString name = QString::fromStdString(path).section(QLatin1Char('/'), -1);
    return attempt(QDir::tempPath() + QLatin1Char('/') + name).first;
}

}  // namespace

std::string InstanceLockFile(const std::string& mutexName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    std::string name;
    for (char c : mutexName) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.';
        name += plain ? c : '_';
    }
    return folder.toStdString() + "/" + name + ".lock";
}

Preferences::Preferences(const std::string& mutexName, const std::string& userPath,
                         const std::string& machinePath, ScreenSize screen)
    : mutexName_(mutexName), userPath_(userPath), machinePath_(machinePath) {
    storeFile_ = UserSettingsFileFor(userPath_);
    lock_ = TakeLock(InstanceLockFile(mutexName_));
    if (!lock_) {
        firstInstance_ = false;
        return;
    }
    firstInstance_ = true;
    if (!Read() || marker != kValidMarker) ApplyDefaults(screen);
    ReadWriteSafety();
}

void Preferences::ReadWriteSafety() {
    QSettings s(QString::fromStdString(storeFile_), QSettings::IniFormat);
    // Only a stored 0 switches a step off: a damaged value keeps the safety.
    auto backup = ReadInt(s, kSetup, "BackupBeforeWrite");
    backupBeforeWrite = backup && *backup == 0 ? 0 : 1;
    auto verify = ReadInt(s, kSetup, "VerifyAfterWrite");
    verifyAfterWrite = verify && *verify == 0 ? 0 : 1;
}

Preferences::~Preferences() {
    if (lock_) {
        if (marker == kValidMarker) Write();
        lock_->unlock();
    }
}

bool Preferences::Read() {
    QSettings s(QString::fromStdString(storeFile_), QSettings::IniFormat);
    // One protected block: the first missing or mistyped value ends the
    // reading, and the caller then takes the defaults for everything.
    auto bbt = ReadInt(s, kGlobal, "BBT");
    if (!bbt) return false;
    marker = *bbt;
    auto port = ReadInt(s, kGlobal, "ComPort");
    if (!port) return false;
    comPort = std::clamp(*port, 1, 256);
    auto speed = ReadInt(s, kGlobal, "ComSpeedHigh");
    if (!speed) return false;
    comSpeedHigh = std::clamp(*speed, 0, 1);

    recentFiles.Clear();
    for (int i = 0; i < RecentFileList::kCapacity; ++i) {
        const QVariant v = s.value(Key(kRecent, QStringLiteral("Recent%1").arg(i)));
        if (!v.isValid()) continue;  // missing: no entry, as an empty one
        if (v.typeId() != QMetaType::QString) return false;
        recentFiles.AddBack(v.toString().toStdString());
    }

    auto font = ReadInt(s, kView, "FontSize Percentage");
    if (!font) return false;
    fontPercentage = std::clamp(*font, 25, 1000);
    auto toolbar = ReadInt(s, kView, "Toolbar Visible");
    if (!toolbar) return false;
    toolbarVisible = *toolbar != 0 ? 1 : 0;

    auto l = ReadInt(s, kWindow, "Left");
    if (!l) return false;
    left = *l;
    auto t = ReadInt(s, kWindow, "Top");
    if (!t) return false;
    top = *t;
    auto w = ReadInt(s, kWindow, "Width");
    if (!w) return false;
    width = *w;
    auto h = ReadInt(s, kWindow, "Height");
    if (!h) return false;
    height = *h;
    auto split = ReadInt(s, kWindow, "SplitterV");
    if (!split) return false;
    splitterV = *split;

    auto model = ReadInt(s, kSetup, "ModelType");
    if (!model) return false;
    modelType = static_cast<uint8_t>(*model & 0xFF);
    // "Setup/PortDevice<n>" values are neither required nor touched here:
    // writing leaves them in the file as they are.
    return true;
}

void Preferences::ApplyDefaults(ScreenSize screen) {
    // No screen known (no display): size the window as for a common small one.
    if (screen.width <= 0 || screen.height <= 0) screen = ScreenSize{1024, 768};
    marker = kValidMarker;
    comPort = 1;
    comSpeedHigh = 0;
    recentFiles.Clear();
    fontPercentage = 100;
    toolbarVisible = 1;
    // 0.9 and 0.3 of the screen, truncated: in integers, so no rounding of
    // the factors creeps in.
    width = std::min(800, screen.width * 9 / 10);
    height = std::min(600, screen.height * 9 / 10);
    left = (screen.width - width) / 2;
    top = (screen.height - height) * 3 / 10;
    splitterV = 200;
    modelType = 0;
    backupBeforeWrite = 1;
    verifyAfterWrite = 1;
}

void Preferences::Write() {
    QSettings s(QString::fromStdString(storeFile_), QSettings::IniFormat);
    s.setValue(Key(kGlobal, "BBT"), static_cast<int>(marker));
    s.setValue(Key(kGlobal, "ComPort"), comPort);
    s.setValue(Key(kGlobal, "ComSpeedHigh"), comSpeedHigh);
    const int count = recentFiles.Count();
    for (int i = 0; i < RecentFileList::kCapacity; ++i) {
        s.setValue(Key(kRecent, QStringLiteral("Recent%1").arg(i)),
                   i < count ? QString::fromStdString(recentFiles.At(i)) : QString());
    }
    s.setValue(Key(kView, "FontSize Percentage"), fontPercentage);
    s.setValue(Key(kView, "Toolbar Visible"), toolbarVisible);
    s.setValue(Key(kWindow, "Left"), left);
    s.setValue(Key(kWindow, "Top"), top);
    s.setValue(Key(kWindow, "Width"), width);
    s.setValue(Key(kWindow, "Height"), height);
    s.setValue(Key(kWindow, "SplitterV"), splitterV);
    s.setValue(Key(kSetup, "ModelType"), static_cast<int>(modelType));
    s.setValue(Key(kSetup, "BackupBeforeWrite"), backupBeforeWrite ? 1 : 0);
    s.setValue(Key(kSetup, "VerifyAfterWrite"), verifyAfterWrite ? 1 : 0);
    s.sync();
}
