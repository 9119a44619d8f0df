#pragma once
// A pseudo-terminal pair standing in for a serial cable: the program opens
// the device side by its path, the test reads and writes the other end.
#include <string>

class PseudoTerminal {
public:
    PseudoTerminal();   // fails the current test (ADD_FAILURE) when no pty can be had
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool Ok() const { return master_ >= 0; }
    // Path of the device side, e.g. /dev/pts/7.
    const std::string& DevicePath() const { return path_; }

    // The cable end: reads what the program sent, without waiting.
    std::string ReadAvailable();
    // Reads until n bytes arrived or timeoutMs passed (pumping Qt events meanwhile).
    std::string ReadExactly(size_t n, int timeoutMs);
    // Bytes the program sent that the cable end has not read yet.
    int Unread() const;
    void Write(const std::string& bytes);
    // Closes the cable end: the device side is hung up from now on.
    void HangUp();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// Names the device as port n's device in the per-user settings
// ("Setup/PortDevice<n>"); the caller points XDG_CONFIG_HOME at a temp folder.
void SetPortDevice(int portNumber, const std::string& path);
