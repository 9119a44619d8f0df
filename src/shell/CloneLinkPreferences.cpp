#include "shell/CloneLinkPreferences.h"

#include "shell/Preferences.h"

CloneLinkSettings LinkSettingsOf(const Preferences& preferences) {
    CloneLinkSettings link;
    link.portNumber = preferences.comPort;
    link.highSpeed = preferences.comSpeedHigh != 0;
    return link;
}
