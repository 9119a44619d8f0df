#pragma once
// A clone write with a safety net: first the radio's current memory is read
// and saved as a clone data file in the backup folder, then the image is
// written, then the written ranges are read back and compared byte for byte.
// A backup that cannot be read or saved stops the job before anything is
// written; a read-back that differs is reported with the first differing
// addresses and the backup's path, and is never a success.
//
// Runs on the clone procedures (their progress shows "backup", "write" and
// "verify" as phases); every start returns at once and the result goes to
// the completion callback, as with the procedures themselves.
#include "comm/CloneProcedures.h"

#include <cstdint>
#include <string>
#include <vector>

// Results of a guarded write besides the clone result codes of its steps.
namespace guardcode {
constexpr int kBackupNotSaved = 40;  // the backup file could not be written: nothing written
constexpr int kVerifyMismatch = 41;  // the radio holds other bytes than were written
}  // namespace guardcode

struct GuardedWriteOptions {
    bool backup = true;
    bool verify = true;
    // Folder of the backups; empty: DefaultBackupFolder().
    std::string backupFolder;
    // Backups kept in the folder; older ones are removed after a new one is saved.
    int keepBackups = 50;
    // What a read of this radio delivers (the program's read ranges for its
    // identification); must hold every written address.
    AddressRangeList readRanges = nullptr;
};

struct GuardedWriteResult {
    enum class Phase : uint8_t { None, Backup, Write, Verify };
    // 0 when written (and verified, when asked); else the clone result code
    // of the step that failed, or a guardcode.
    int code = clonecode::kOk;
    Phase failedIn = Phase::None;
    std::string backupPath;            // the backup saved by this job; empty: none
    bool verified = false;             // the read-back matched
    static constexpr int kListedMismatches = 8;
    std::vector<int> mismatches;       // first differing addresses, at most kListedMismatches
    int mismatchCount = 0;             // all differing addresses
};

// True when every address of inner lies in outer (a verify can then read
// back all that is written).
bool RangesCover(AddressRangeList outer, AddressRangeList inner);

// XDG_DATA_HOME (default ~/.local/share) + "/Vexo/KT-R3300/backups".
std::string DefaultBackupFolder();

// "<folder>/<yyyyMMdd>-<HHmmss>-<model>.dat" for the local time now; a name
// already taken gets "-2", "-3", ... before ".dat".
std::string NewBackupPath(const std::string& folder, const std::string& modelName);

// Removes the oldest backups (by name, which starts with date and time) so
// that at most keep remain. Only names of the backup form are touched.
void PruneBackups(const std::string& folder, int keep);

// The message for a failed verify: the first differing addresses, their
// number, and where the backup is.
std::string VerifyFailedMessage(const GuardedWriteResult& result);
// The message for a backup that could not be saved.
std::string BackupFailedMessage(const std::string& path);

class GuardedWrite {
public:
    using DoneCallback = void (*)(void* owner, const GuardedWriteResult& result);

    explicit GuardedWrite(CloneProcedures& procedures) : procedures_(procedures) {}
    ~GuardedWrite();
    GuardedWrite(const GuardedWrite&) = delete;
    GuardedWrite& operator=(const GuardedWrite&) = delete;

    bool IsBusy() const { return phase_ != GuardedWriteResult::Phase::None; }
    // False (nothing started) when busy or the procedures are busy.
    bool Start(const EepromImage& image, AddressRangeList writeRanges, const GuardedWriteOptions& options,
               DoneCallback onDone, void* owner);
    GuardedWriteResult::Phase CurrentPhase() const { return phase_; }

private:
    static void OnBackupRead(void* self, CloneResult& r);
    static void OnWritten(void* self, CloneResult& r);
    static void OnVerifyRead(void* self, CloneResult& r);
    void StartWrite();
    void StartVerify();
    void Finish(int code);

    CloneProcedures& procedures_;
    GuardedWriteOptions options_;
    EepromImage image_;
    AddressRangeList writeRanges_ = nullptr;
    GuardedWriteResult result_;
    GuardedWriteResult::Phase phase_ = GuardedWriteResult::Phase::None;
    DoneCallback onDone_ = nullptr;
    void* owner_ = nullptr;
};
