/*
 * Runs a clone write as a chain of asynchronous steps on the shared clone procedures: an optional
 * read of the radio that is saved as a backup file, the write itself, and an optional read-back
 * compared with the image. Start stores the options, image and ranges and launches the first step.
 * Each step's static callback gets this object back as its owner pointer, checks the step's
 * result, and either launches the next step or calls Finish. phase_ tracks the running step and
 * makes the object busy; Finish records the result, clears the phase and hands the result once to
 * the owner's callback.
 */
#include "comm/GuardedWrite.h"

#include "base/FatalStop.h"
#include "base/Prompt.h"
#include "base/TextStore.h"
#include "radio/CloneFileRules.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

#include <cstdio>

namespace {
// Walks the entries until one whose last is below its first, which ends the list; a null list
// matches nothing.
bool InRanges(AddressRangeList ranges, int address) {
    for (AddressRangeList r = ranges; r && r->last >= r->first; ++r)
        if (address >= r->first && address <= r->last) return true;
    return false;
}

// A backup's file name: date, time, model, optional "-n", ".dat".
const QRegularExpression& BackupName() {
    // Built once on first use; PruneBackups uses it so that other files in the folder are never
    // removed.
    static const QRegularExpression re(QStringLiteral("^\\d{8}-\\d{6}-[A-Za-z0-9]+(-\\d+)?\\.dat$"));
    return re;
}

// Keeps the low 16 bits and prints four upper-case hex digits, so 0x1A3 gives "01A3".
std::string Hex4(int address) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", address & 0xFFFF);
    return text;
}
}  // namespace

// Tests each inner address on its own, so a write range may span several adjacent read ranges:
// inner 0x10..0x1F is covered by outer 0x00..0x17 plus 0x18..0x2F.
bool RangesCover(AddressRangeList outer, AddressRangeList inner) {
    for (AddressRangeList r = inner; r && r->last >= r->first; ++r)
        for (int a = r->first; a <= r->last; ++a)
            if (!InRanges(outer, a)) return false;
    return true;
}

std::string DefaultBackupFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() +
           "/Vexo/KT-R3300/backups";
}

// The stamp has second resolution, so two backups made in one second collide; the loop then tries
// "-2", "-3" and so on until a name is free. With base.dat and base-2.dat present, the result ends
// in "-3.dat".
std::string NewBackupPath(const std::string& folder, const std::string& modelName) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = QString::fromStdString(folder) + QLatin1Char('/') + stamp + QLatin1Char('-') +
                         QString::fromStdString(modelName);
    QString path = base + QStringLiteral(".dat");
    for (int n = 2; QFileInfo::exists(path); ++n) path = base + QStringLiteral("-%1.dat").arg(n);
    return path.toStdString();
}

void PruneBackups(const std::string& folder, int keep) {
    QDir dir(QString::fromStdString(folder));
    QStringList names;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        if (BackupName().match(name).hasMatch()) names.push_back(name);
    // "-2" sorts after ".dat" of the same second, as it was made later.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // Dropping ".dat" makes a name a prefix of its "-n" siblings, and a prefix sorts first; on
        // the full names "-" sorts before "." and the order would flip.
        auto key = [](const QString& n) { return n.chopped(4); };
        return key(a) < key(b);
    });
    // Removes from the oldest end until keep names remain: 52 backups with keep 50 removes the
    // first two.
    for (qsizetype i = 0; i + keep < names.size(); ++i) dir.remove(names[i]);
}

std::string VerifyFailedMessage(const GuardedWriteResult& result) {
    std::string text = "Verify failed: the radio does not hold what was written.\n"
                       "Differing addresses: ";
    for (size_t i = 0; i < result.mismatches.size(); ++i) {
        if (i) text += ", ";
        text += Hex4(result.mismatches[i]);
    }
    // Only kListedMismatches addresses are listed; with 12 differing bytes the text shows eight
    // addresses, then ", ..." and "(12 bytes)".
    if (result.mismatchCount > static_cast<int>(result.mismatches.size())) text += ", ...";
    text += " (" + std::to_string(result.mismatchCount) + (result.mismatchCount == 1 ? " byte)" : " bytes)");
    text += "\nWrite the image again before using the radio.";
    if (!result.backupPath.empty()) text += "\nIts memory before the write is saved in " + result.backupPath;
    return text;
}

std::string BackupFailedMessage(const std::string& path) {
    return "The radio's memory could not be saved as a backup in\n" + path +
           "\nNothing was written to the radio. Free some space, or switch the backup off.";
}

GuardedWrite::~GuardedWrite() {
    // An idle object has no step to stop and no callback to cancel.
    if (!IsBusy()) return;
    // Nobody is left to tell; the running step must not call back into us.
    onDone_ = nullptr;
    procedures_.Stop();
    procedures_.SetPhase("");
}

bool GuardedWrite::Start(const EepromImage& image, AddressRangeList writeRanges, const GuardedWriteOptions& options,
                         DoneCallback onDone, void* owner) {
    // The procedures run one operation at a time, so a job started elsewhere also blocks this one.
    if (IsBusy() || procedures_.IsBusy()) return false;
    // Only the backup and verify steps read; a plain write does not need the read ranges.
    if ((options.backup || options.verify) && !RangesCover(options.readRanges, writeRanges))
        FatalStop("Write ranges outside the read ranges (GuardedWrite).");
    options_ = options;
    if (options_.backupFolder.empty()) options_.backupFolder = DefaultBackupFolder();
    image_.Assign(image);
    writeRanges_ = writeRanges;
    // Cleared so that no path, mismatch or verified flag survives from an earlier job.
    result_ = GuardedWriteResult{};
    onDone_ = onDone;
    owner_ = owner;
    // Without a backup, StartWrite sets the phase, and it may end the job at once through Finish.
    if (!options_.backup) {
        StartWrite();
        return true;
    }
    phase_ = GuardedWriteResult::Phase::Backup;
    procedures_.SetPhase("backup");
    // When the read cannot start, Finish reports the failure through the callback right away;
    // Start still returns true because the outcome has been delivered.
    if (!procedures_.StartRead(options_.readRanges, &GuardedWrite::OnBackupRead, this, false))
        Finish(clonecode::kPortError);
    return true;
}

void GuardedWrite::OnBackupRead(void* self, CloneResult& r) {
    auto* g = static_cast<GuardedWrite*>(self);
    if (r.code != clonecode::kOk) {
        g->Finish(r.code);
        return;
    }
    // Whatever the radio holds is kept, also memory that fails the image
    // check: it is what the write is about to replace.
    QDir().mkpath(QString::fromStdString(g->options_.backupFolder));
    // The model is taken from the image just read, not from the one about to be written.
    const std::string path = NewBackupPath(g->options_.backupFolder, ModelName(ModelOfImage(r.image)));
    if (SaveCloneDataFile(path, r.image, ModelOfImage(r.image), false) != FileError::None) {
        // A partial file must not pass for a backup.
        QFile::remove(QString::fromStdString(path));
        AppPrompt().Ask(BackupFailedMessage(path), AppText().GetLine("GI_Sys_AppTitle", 0), PromptIcon::Error,
                        PromptButtons::Ok);
        g->Finish(guardcode::kBackupNotSaved);
        return;
    }
    g->result_.backupPath = path;
    // Pruning after the save counts the new backup among the ones kept.
    PruneBackups(g->options_.backupFolder, g->options_.keepBackups);
    g->StartWrite();
}

void GuardedWrite::StartWrite() {
    phase_ = GuardedWriteResult::Phase::Write;
    // A write with neither safety step shows no phase label, as a plain clone write would.
    procedures_.SetPhase(options_.backup || options_.verify ? "write" : "");
    if (!procedures_.StartWrite(image_, writeRanges_, &GuardedWrite::OnWritten, this)) Finish(clonecode::kPortError);
}

void GuardedWrite::OnWritten(void* self, CloneResult& r) {
    auto* g = static_cast<GuardedWrite*>(self);
    if (r.code != clonecode::kOk) {
        g->Finish(r.code);
        return;
    }
    if (!g->options_.verify) {
        g->Finish(clonecode::kOk);
        return;
    }
    g->StartVerify();
}

void GuardedWrite::StartVerify() {
    phase_ = GuardedWriteResult::Phase::Verify;
    procedures_.SetPhase("verify");
    if (!procedures_.StartRead(options_.readRanges, &GuardedWrite::OnVerifyRead, this, false))
        Finish(clonecode::kPortError);
}

void GuardedWrite::OnVerifyRead(void* self, CloneResult& r) {
    auto* g = static_cast<GuardedWrite*>(self);
    if (r.code != clonecode::kOk) {
        g->Finish(r.code);
        return;
    }
    GuardedWriteResult& out = g->result_;
    // Only the written ranges are compared; the rest of the read-back is ignored.
    for (AddressRangeList range = g->writeRanges_; range && range->last >= range->first; ++range) {
        for (int a = range->first; a <= range->last; ++a) {
            if (r.image.GetByte(a) == g->image_.GetByte(a)) continue;
            // The list is capped while the count keeps going, so the message can give the full
            // number.
            if (static_cast<int>(out.mismatches.size()) < GuardedWriteResult::kListedMismatches)
                out.mismatches.push_back(a);
            ++out.mismatchCount;
        }
    }
    if (out.mismatchCount > 0) {
        AppPrompt().Ask(VerifyFailedMessage(out), AppText().GetLine("GI_Sys_AppTitle", 0), PromptIcon::Error,
                        PromptButtons::Ok);
        g->Finish(guardcode::kVerifyMismatch);
        return;
    }
    out.verified = true;
    g->Finish(clonecode::kOk);
}

void GuardedWrite::Finish(int code) {
    result_.code = code;
    // failedIn names the step that was running; on success it stays None.
    if (code != clonecode::kOk) result_.failedIn = phase_;
    phase_ = GuardedWriteResult::Phase::None;
    procedures_.SetPhase("");
    if (onDone_) {
        // The callback is copied and cleared before it runs, and phase_ is already None. The owner
        // may therefore start a new job from inside it without that job's callback being wiped
        // afterwards.
        DoneCallback fn = onDone_;
        onDone_ = nullptr;
        fn(owner_, result_);
    }
}
