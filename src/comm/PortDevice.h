#pragma once
// Which device a numbered serial port means: the per-user preference
// "Setup/PortDevice<n>" when it is set, otherwise /dev/ttyUSB<n-1>.
#include <string>

// The device used when no preference names one: "/dev/ttyUSB<n-1>".
std::string DefaultPortDevicePath(int portNumber);
// Reads the preference store each time, so a change takes effect on the next open.
std::string PortDevicePath(int portNumber);
// Preference value name for port n ("PortDevice<n>", in section "Setup").
std::string PortDeviceValueName(int portNumber);

// Whether a device can be opened for cloning, and what stands in the way
// ("ready", "not present", "in use by another program", ...).
struct PortProbe {
    bool usable = false;
    std::string state;
};
// Opens the device the way the program does (without changing its settings).
PortProbe ProbePortDevice(const std::string& path);

// One line about port n for the user: its device, where that came from,
// and whether it can be opened ("/dev/ttyUSB0 - not present").
std::string DescribePort(int portNumber);
