/*
 * ScopedPortDevice redirects the config home to a temporary folder and writes a port's device into
 * the user settings there. ConfigureEngine sets up an engine as the application does, with port
 * settings, preambles and startup script chosen by speed.
 */
#include "support/CloneTestSupport.h"

#include "comm/PortDevice.h"
#include "base/UserSettings.h"

// home_ takes dir_'s path, which works because dir_ is declared and so constructed before it; the
// settings are opened only afterwards, so they land in the temporary folder.
ScopedPortDevice::ScopedPortDevice(int port, const std::string& device) : home_(dir_.Path()) {
    auto settings = OpenUserSettings();
    settings->setValue(QStringLiteral("Setup/") + QString::fromStdString(PortDeviceValueName(port)),
                       QString::fromStdString(device));
    // Synced so the value is on disk before the code under test reads the settings.
    settings->sync();
}

void ConfigureEngine(CloneEngine& engine, bool highSpeed) {
    engine.SetCodes(map::kModelCode, 0);
    engine.SetImageSize(map::kMapSize);
    engine.SetEchoCheck(true);
    engine.SetFrameCountCheck(false);
    // High speed means 38400 baud, preambles 48 and 12 and the high-speed startup script;
    // otherwise 9600 baud, preambles 12 and 0 and no script.
    if (highSpeed) {
        engine.SetPort(1, "38400,N,8,1");
        engine.SetPreambles(48, 12);
        engine.SetStartupScript(CloneEngine::HighSpeedScript(map::kModelCode));
    } else {
        engine.SetPort(1, "9600,N,8,1");
        engine.SetPreambles(12, 0);
        engine.SetStartupScript("");
    }
}
