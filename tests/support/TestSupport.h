#pragma once
// Small helpers shared by the test programs.
#include <functional>
#include <string>
#include <vector>

// A fresh folder under the system temp folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// The shipped overlay file and data folder as built (next to the programs).
std::string BuiltDataPath(const std::string& name);

struct CommandResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};
// Runs the built ktr3300-cli with the arguments; optional environment
// entries "NAME=value" are added to the child's environment.
CommandResult RunCli(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

// The same with a time limit, for inputs that might make it hang: tells a
// normal exit from a crash (signal) and from a hang (killed at the limit).
struct BoundedResult {
    CommandResult result;   // exitCode -1 unless it exited normally
    int signal = 0;         // the signal that ended it, 0 when it exited
    bool timedOut = false;  // killed after the limit
};
BoundedResult RunCliBounded(const std::vector<std::string>& args, int limitSeconds,
                            const std::vector<std::string>& env = {});

// Runs ktr3300-cli and sends it a signal as soon as ready() (asked every few
// milliseconds while it runs) says so.
struct SignalledResult {
    BoundedResult run;
    bool signalled = false;        // the signal went out before the end
    double secondsAfterSignal = 0; // from the signal to the end
};
SignalledResult RunCliSignalled(const std::vector<std::string>& args, const std::function<bool()>& ready,
                                int signal, int limitSeconds);

// How a forked child ended: its exit code (-1 unless it exited), the signal
// that ended it, or killed after the time limit.
struct ChildResult {
    int exitCode = -1;
    int signal = 0;
    bool timedOut = false;
};
// Runs fn in a forked child that exits with fn's result; killed after
// limitSeconds, so a call that would block for ever fails its test instead.
ChildResult RunInChild(const std::function<int()>& fn, int limitSeconds);

// The user and group an unprivileged child becomes (nobody on most systems).
constexpr unsigned kUnprivilegedId = 65534;
// In a child process: gives up root for kUnprivilegedId. True when the
// process now runs unprivileged (also when it never was root).
bool DropToUnprivilegedUser();
