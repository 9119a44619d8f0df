// ktr3300-cli ports: which device each port number means, and whether it
// can be used - the first question when the cable does not answer.
#include "cli/CloneFileOutput.h"
#include "cli/Command.h"
#include "comm/PortDevice.h"
#include "base/UserSettings.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kFirstPort = 1;
constexpr int kLastPort = 8;

std::string GroupName(gid_t gid) {
    std::vector<char> buf(4096);
    group g{};
    group* found = nullptr;
    if (getgrgid_r(gid, &g, buf.data(), buf.size(), &found) == 0 && found != nullptr) return found->gr_name;
    return std::to_string(gid);
}

struct Probe {
    bool usable = false;
    std::string state;
};

// Opens the device the way the program does (without changing its settings)
// and tells what stands in the way.
Probe ProbeDevice(const std::string& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return {false, "not present"};
    if (!S_ISCHR(st.st_mode)) return {false, "not a serial device"};
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM) {
            const std::string group = GroupName(st.st_gid);
            return {false, "present, but no permission to open it: join the group '" + group +
                               "' (sudo usermod -aG " + group + " $USER, then log in again)"};
        }
        if (errno == EBUSY) return {false, "in use by another program"};
        return {false, std::string("cannot be opened: ") + std::strerror(errno)};
    }
    Probe result{true, "ready"};
    if (!isatty(fd)) {
        result = {false, "not a serial device"};
    } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        result = {false, "in use by another program"};
    }
    close(fd);
    return result;
}

int Run(CliContext& ctx) {
    if (!ctx.args.empty()) {
        std::fprintf(stderr, "usage: ktr3300-cli ports\n");
        return kCliUsageError;
    }
    std::vector<std::string> listed;
    int usable = 0;
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        const std::string path = PortDevicePath(n);
        const bool fromPreference = path != DefaultPortDevicePath(n);
        const Probe probe = ProbeDevice(path);
        if (probe.usable) ++usable;
        listed.push_back(path);
        std::printf("Port %d: %s%s - %s\n", n, path.c_str(), fromPreference ? " (set in preferences)" : "",
                    probe.state.c_str());
    }

    // Serial adapters the numbers 1-8 do not reach as things are set up.
    std::vector<std::string> others;
    const QStringList found =
        QDir(QStringLiteral("/dev")).entryList({QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")},
                                               QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : found) {
        const std::string path = "/dev/" + name.toStdString();
        bool seen = false;
        for (const auto& l : listed) seen = seen || l == path;
        if (!seen) others.push_back(path);
    }
    if (!others.empty()) {
        std::printf("\nOther serial devices (name one as Setup/PortDevice<n> in %s to use it):\n",
                    UserSettingsFile().c_str());
        for (const auto& o : others) std::printf("  %s - %s\n", o.c_str(), ProbeDevice(o).state.c_str());
    }
    if (usable == 0) {
        std::printf("\nNo usable serial device on ports %d-%d. Connect the cloning cable (USB adapters appear "
                    "as /dev/ttyUSB0 or /dev/ttyACM0), or name the device of a port as Setup/PortDevice<n> in "
                    "%s, or give it to info, read and write as --device PATH.\n",
                    kFirstPort, kLastPort, UserSettingsFile().c_str());
    }
    return 0;
}

static CliRegistrar reg{{"ports", "ports", "list serial ports 1-8, their devices and whether they can be opened", &Run}};
}  // namespace
