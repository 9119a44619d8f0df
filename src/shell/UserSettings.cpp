#include "shell/UserSettings.h"

#include <QStandardPaths>

std::string UserSettingsFile() {
    // Asked every time: QStandardPaths reads XDG_CONFIG_HOME on each call,
    // while QSettings' own default location is fixed at its first use.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return (folder + QStringLiteral("/Vexo/KT-R3300.ini")).toStdString();
}

std::unique_ptr<QSettings> OpenUserSettings() {
    return std::make_unique<QSettings>(QString::fromStdString(UserSettingsFile()), QSettings::IniFormat);
}
