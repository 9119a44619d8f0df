#pragma once
// What the clone commands (info, read, write) share: the port options, a
// private event loop for the engine's timers, progress on standard error,
// and the same identification and image checks as the program.
#include "comm/CloneProcedures.h"
#include "comm/CloneSession.h"
#include "comm/GuardedWrite.h"

#include <memory>
#include <string>
#include <vector>

// Exit statuses besides the clone result codes 0-17.
constexpr int kCliFileErrorBase = 20;   // 20 + file error 1-9 (opening or saving a file)
constexpr int kCliWriteRefused = 30;    // the radio cannot hold the image
constexpr int kCliNoChannel = 31;       // write: no channel of the image is in use
constexpr int kCliDataError = 32;       // the warning check found an error (check --warnings, write)
constexpr int kCliBackupFailed = 33;    // write: the backup could not be saved, nothing written
constexpr int kCliVerifyFailed = 34;    // write: the read-back differs from what was written
constexpr int kCliCancelled = 130;      // stopped by Ctrl+C (SIGINT) or SIGTERM, as a shell counts it
// Usage errors use kCliUsageError (64).

struct CloneCliOptions {
    int port = 1;
    std::string device;        // --device PATH: the serial device itself
    bool highSpeed = false;
    std::string output;        // read: -o FILE
    std::vector<std::string> positional;
};

// Parses --port N, --device PATH, --high-speed and (when allowOutput) -o
// FILE; the rest is positional. False with a message on standard error.
bool ParseCloneOptions(const std::vector<std::string>& args, bool allowOutput, CloneCliOptions& out);

// Exit status of a clone command for a result code: kCliCancelled for a
// stopped operation, else the code itself.
int CloneExitStatus(int code);

// While a session exists, SIGINT and SIGTERM do not end the process: they
// stop the running operation as the dialog's Cancel does (port closed, the
// line "Cancelled.", result clonecode::kCancelled), and no later operation
// starts. The commands then leave their files alone and exit with 130.
class CloneCliSession {
public:
    explicit CloneCliSession(const CloneCliOptions& options);
    ~CloneCliSession();
    CloneCliSession(const CloneCliSession&) = delete;
    CloneCliSession& operator=(const CloneCliSession&) = delete;

    // Identification; on success identity() holds the radio's codes and block.
    int Identify();
    const RadioIdentity& Identity() const { return identity_; }
    // Reads ranges into image (all of image replaced, also on failure).
    int Read(AddressRangeList ranges, EepromImage& image);
    int Write(const EepromImage& image, AddressRangeList ranges);
    // Backup, write and verify as options say; the clone result code of
    // the failing step or a guardcode (result tells more).
    int WriteGuarded(const EepromImage& image, AddressRangeList ranges, const GuardedWriteOptions& options,
                     GuardedWriteResult& result);
    // A stop was asked for (the signal may come between operations).
    bool StopRequested() const;
    // Says "Cancelled." and gives clonecode::kCancelled: for a stop that
    // came when no operation ran.
    int Stopped();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    RadioIdentity identity_;
};
