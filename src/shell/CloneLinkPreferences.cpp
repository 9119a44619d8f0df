/*
 * Converts stored preference fields into the clone and guarded-write option structures: each
 * nonzero switch becomes true, and the port number is copied as it is stored.
 */
#include "shell/CloneLinkPreferences.h"

#include "shell/Preferences.h"

CloneLinkSettings LinkSettingsOf(const Preferences& preferences) {
    CloneLinkSettings link;
    link.portNumber = preferences.comPort;
    link.highSpeed = preferences.comSpeedHigh != 0;
    return link;
}

GuardedWriteOptions WriteSafetyOf(const Preferences& preferences) {
    GuardedWriteOptions options;
    options.backup = preferences.backupBeforeWrite != 0;
    options.verify = preferences.verifyAfterWrite != 0;
    return options;
}
