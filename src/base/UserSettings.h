#pragma once
// The per-user preference store: an INI file in the user's configuration
// folder (XDG_CONFIG_HOME or ~/.config) at Vexo/KT-R3300.ini. Each registry
// section of the program is a group of the same name.
#include <QSettings>

#include <memory>
#include <string>

// Path of the INI file, worked out anew on every call (so a changed
// XDG_CONFIG_HOME is honoured).
std::string UserSettingsFile();
// The file for a registry-style key such as "Software\Vexo\KT-R3300": its
// last two parts name the folder and the file (Vexo/KT-R3300.ini).
std::string UserSettingsFileFor(const std::string& userPath);
// The store opened on UserSettingsFile().
std::unique_ptr<QSettings> OpenUserSettings();
