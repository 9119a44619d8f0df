// ktr3300-cli write: writes a clone data file into the radio.
#include "cli/CloneCli.h"
#include "cli/CloneFileOutput.h"
#include "cli/Command.h"

#include "radio/CloneFileRules.h"
#include "radio/EepromImage.h"
#include "base/Prompt.h"
#include "base/TextStore.h"
#include "shell/RadioModel.h"
#include "shell/WarningCheckList.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {
constexpr const char* kUsage = "write FILE [--port N | --device PATH] [--high-speed] [--no-backup] [--no-verify]";

int Run(CliContext& ctx) {
    // The safety net is on unless switched off.
    GuardedWriteOptions guard;
    std::vector<std::string> rest;
    for (const std::string& a : ctx.args) {
        if (a == "--no-backup") guard.backup = false;
        else if (a == "--no-verify") guard.verify = false;
        else rest.push_back(a);
    }
    CloneCliOptions options;
    if (!ParseCloneOptions(rest, false, options) || options.positional.size() != 1) {
        std::fprintf(stderr, "usage: ktr3300-cli %s\n", kUsage);
        return kCliUsageError;
    }
    EepromImage image;
    image.Resize(map::kMapSize);
    const FileError opened = OpenCloneDataFile(options.positional[0], image);
    if (opened != FileError::None) return kCliFileErrorBase + ToInt(opened);
    // Adopted as the program adopts an opened file: the model comes from the
    // image's bits, the bits are rewritten from the model and the image is
    // normalised against that model's initial image.
    ModelDocument doc;
    doc.model = ModelOfImage(image);
    LoadInitialImage(doc, doc.model);
    AdoptImage(doc, image);
    const ModelType model = doc.model;
    // A radio without a single channel is useless: refused before the radio is asked.
    if (!HasUsedChannel(doc.working, model)) {
        AppPrompt().Ask(AppText().GetMessage("GI_AppMess_CloneErr_NoActualCh"), AppText().GetText("GI_Sys_AppTitle"),
                        PromptIcon::Error, PromptButtons::Ok);
        return kCliNoChannel;
    }

    // Settings the program marks as errors are never sent, as in the program.
    const WarningCheckResult check = RunDocumentWarningChecks(doc, AppText());
    if (check.BlocksCloneWrite()) {
        AppPrompt().Ask(CloneWriteBlockedMessage(AppText(), check, doc.working, model),
                        AppText().GetText("GI_Sys_AppTitle"), PromptIcon::Error, PromptButtons::Ok);
        return kCliDataError;
    }

    CloneCliSession session(options);
    const int code = session.Identify();
    if (code != clonecode::kOk) return CloneExitStatus(code);
    const WriteRefusal refusal = CheckWriteAllowed(model, session.Identity(), true);
    if (refusal != WriteRefusal::None) {
        AppPrompt().Ask(WriteRefusalMessage(refusal), AppText().GetText("GI_Sys_AppTitle"), PromptIcon::Error,
                        PromptButtons::Ok);
        return kCliWriteRefused;
    }
    // Normalised once more right before the write, as the program does.
    PrepareImage(doc.working, doc.initial, model);
    // Backup and verify read what the program would read from this radio.
    guard.readRanges = ChooseReadRanges(session.Identity());
    GuardedWriteResult result;
    const int written =
        session.WriteGuarded(doc.working, ChooseWriteRanges(model, session.Identity(), false), guard, result);
    if (!result.backupPath.empty()) std::fprintf(stderr, "backup %s\n", result.backupPath.c_str());
    if (written == clonecode::kOk) {
        if (result.verified) std::fprintf(stderr, "verified\n");
        std::printf("ok\n");
        return 0;
    }
    if (written == guardcode::kVerifyMismatch) return kCliVerifyFailed;
    if (written == guardcode::kBackupNotSaved) return kCliBackupFailed;
    return CloneExitStatus(written);
}

CliRegistrar reg{{"write", kUsage,
                  "write a clone data file into the radio. The warning check runs first; then the radio's "
                  "memory is read and saved in $XDG_DATA_HOME/Vexo/KT-R3300/backups (default "
                  "~/.local/share/...; the last 50 kept; --no-backup skips it), and after the write it is "
                  "read back and compared (--no-verify skips it). "
                  "Exit status = clone result code (20 + file error when the file cannot be opened, 30 when "
                  "the radio cannot hold it, 31 when no channel is in use, 32 when the warning check finds "
                  "an error: nothing is sent, 33 when the backup cannot be saved: nothing written, 34 when "
                  "the read-back differs, 130 when stopped by Ctrl+C or SIGTERM: write it again then)",
                  &Run}};
}  // namespace
