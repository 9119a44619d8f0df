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
// The store opened on that file.
std::unique_ptr<QSettings> OpenUserSettings();
