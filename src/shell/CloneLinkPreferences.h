#pragma once
// The GUI's port and speed for the clone procedures, taken from the user's
// preferences (the command-line tool takes them from its arguments instead).
#include "comm/CloneProcedures.h"
#include "comm/GuardedWrite.h"

class Preferences;

// The user's COM port and high-speed preferences.
CloneLinkSettings LinkSettingsOf(const Preferences& preferences);

// The user's backup-before-write and verify-after-write switches; the
// caller fills in the read ranges of the identified radio.
GuardedWriteOptions WriteSafetyOf(const Preferences& preferences);
