#pragma once
// The primary screen's whole size, for the preferences' window defaults.
#include "shell/Preferences.h"

// {0, 0} when there is no screen (Preferences then picks a common size).
ScreenSize PrimaryScreenSize();
