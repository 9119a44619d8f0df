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
