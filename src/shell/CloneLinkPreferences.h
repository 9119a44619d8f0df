#pragma once
// The GUI's port and speed for the clone procedures, taken from the user's
// preferences (the command-line tool takes them from its arguments instead).
#include "comm/CloneProcedures.h"

class Preferences;

// The user's COM port and high-speed preferences.
CloneLinkSettings LinkSettingsOf(const Preferences& preferences);
