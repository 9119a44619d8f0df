/*
 * Builds the path of the per-user INI file from the writable generic configuration folder and a
 * backslash-separated registry-style key, and opens a QSettings store in INI format on that path.
 */
#include "base/UserSettings.h"

#include <QStandardPaths>
#include <QStringList>

std::string UserSettingsFileFor(const std::string& userPath) {
    // Asked every time: QStandardPaths reads XDG_CONFIG_HOME on each call,
    // while QSettings' own default location is fixed at its first use.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Empty parts are skipped, so a doubled or trailing backslash adds no part. The last two parts
    // name the folder and the file; a single part replaces only the file name.
    QStringList parts = QString::fromStdString(userPath).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    QString organisation = QStringLiteral("Vexo"), application = QStringLiteral("KT-R3300");
    if (parts.size() >= 2) {
        organisation = parts[parts.size() - 2];
        application = parts.back();
    } else if (parts.size() == 1) {
        application = parts.back();
    }
    return (folder + QLatin1Char('/') + organisation + QLatin1Char('/') + application + QStringLiteral(".ini"))
        .toStdString();
}

std::string UserSettingsFile() { return UserSettingsFileFor("Software\\Vexo\\KT-R3300"); }

std::unique_ptr<QSettings> OpenUserSettings() {
    return std::make_unique<QSettings>(QString::fromStdString(UserSettingsFile()), QSettings::IniFormat);
}
