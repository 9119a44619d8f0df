#include "comm/PortDevice.h"

#include "base/UserSettings.h"

std::string DefaultPortDevicePath(int portNumber) { return "/dev/ttyUSB" + std::to_string(portNumber - 1); }

std::string PortDeviceValueName(int portNumber) { return "PortDevice" + std::to_string(portNumber); }

std::string PortDevicePath(int portNumber) {
    auto settings = OpenUserSettings();
    const QVariant value =
        settings->value(QStringLiteral("Setup/") + QString::fromStdString(PortDeviceValueName(portNumber)));
    // Only a plain non-blank text names a device; anything else falls back.
    if (value.typeId() == QMetaType::QString) {
        const QString path = value.toString().trimmed();
        if (!path.isEmpty()) return path.toStdString();
    }
    return DefaultPortDevicePath(portNumber);
}
