/*
 * Maps a port number to a device path, taken from the per-user setting or the ttyUSB default, and
 * checks whether that device can be opened, turning each obstacle into a line for the user.
 */
#include "comm/PortDevice.h"

#include "base/UserSettings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
std::string GroupName(gid_t gid) {
    std::vector<char> buf(4096);
    group g{};
    group* found = nullptr;
    // A failed lookup, including a buffer too small for the group entry, falls back to the numeric
    // group id.
    if (getgrgid_r(gid, &g, buf.data(), buf.size(), &found) == 0 && found != nullptr) return found->gr_name;
    return std::to_string(gid);
}
}  // namespace

// Port numbers start at 1: port 1 gives /dev/ttyUSB0.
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

PortProbe ProbePortDevice(const std::string& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return {false, "not present"};
    if (!S_ISCHR(st.st_mode)) return {false, "not a serial device"};
    // Opened non-blocking so that the open does not wait on modem lines; the descriptor is closed
    // again before returning.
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
    PortProbe result{true, "ready"};
    if (!isatty(fd)) {
        result = {false, "not a serial device"};
    } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        result = {false, "in use by another program"};
    }
    close(fd);
    return result;
}

std::string DescribePort(int portNumber) {
    const std::string path = PortDevicePath(portNumber);
    // A preference that names the default device is shown as not set.
    const bool fromPreference = path != DefaultPortDevicePath(portNumber);
    return path + (fromPreference ? " (set in preferences)" : "") + " - " + ProbePortDevice(path).state;
}
