// ktr3300-cli ports: which device each port number means, and whether it
// can be used - the first question when the cable does not answer.
#include "cli/CloneFileOutput.h"
#include "cli/Command.h"
#include "comm/PortDevice.h"
#include "base/UserSettings.h"

#include <QDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {
// Ports are numbered 1 to 8 inclusive; the loop below and the hint printed when nothing is usable
// both use these bounds.
constexpr int kFirstPort = 1;
constexpr int kLastPort = 8;

// The command takes no arguments. For each port number it prints the device path, a note when that
// path is not the default one for the number, and the probe's state. It then lists the other USB
// serial devices, and finally prints a hint when none of ports 1-8 can be used.
int Run(CliContext& ctx) {
    if (!ctx.args.empty()) {
        std::fprintf(stderr, "usage: ktr3300-cli ports\n");
        return kCliUsageError;
    }
    std::vector<std::string> listed;
    int usable = 0;
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        const std::string path = PortDevicePath(n);
        // A preference is inferred only by comparing against the default path, so a preference
        // that names the default path itself is not marked.
        const bool fromPreference = path != DefaultPortDevicePath(n);
        const PortProbe probe = ProbePortDevice(path);
        if (probe.usable) ++usable;
        listed.push_back(path);
        std::printf("Port %d: %s%s - %s\n", n, path.c_str(), fromPreference ? " (set in preferences)" : "",
                    probe.state.c_str());
    }

    // Serial adapters the numbers 1-8 do not reach as things are set up.
    std::vector<std::string> others;
    // QDir::System is needed because device nodes are not regular files, so QDir::Files alone
    // would not list them; the results come sorted by name.
    const QStringList found =
        QDir(QStringLiteral("/dev")).entryList({QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")},
                                               QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : found) {
        const std::string path = "/dev/" + name.toStdString();
        bool seen = false;
        // This is an exact string comparison against the up to 8 listed paths, so another spelling
        // of the same device, such as a link, still counts as other.
        for (const auto& l : listed) seen = seen || l == path;
        if (!seen) others.push_back(path);
    }
    if (!others.empty()) {
        std::printf("\nOther serial devices (name one as Setup/PortDevice<n> in %s to use it):\n",
                    UserSettingsFile().c_str());
        // Each extra device is probed here only to print its state; it does not change the usable
        // count.
        for (const auto& o : others) std::printf("  %s - %s\n", o.c_str(), ProbePortDevice(o).state.c_str());
    }
    // Only ports 1-8 count: usable devices in the "other" list still lead to this hint.
    if (usable == 0) {
        std::printf("\nNo usable serial device on ports %d-%d. Connect the cloning cable (USB adapters appear "
                    "as /dev/ttyUSB0 or /dev/ttyACM0), or name the device of a port as Setup/PortDevice<n> in "
                    "%s, or give it to info, read and write as --device PATH.\n",
                    kFirstPort, kLastPort, UserSettingsFile().c_str());
    }
    // The status is 0 even when no port is usable; the result is only the printed report.
    return 0;
}

// The command is registered during static initialisation, before main runs.
static CliRegistrar reg{{"ports", "ports", "list serial ports 1-8, their devices and whether they can be opened", &Run}};
}  // namespace
