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

namespace {
int Run(CliContext& ctx) {
    CloneCliOptions options;
    if (!ParseCloneOptions(ctx.args, false, options) || options.positional.size() != 1) {
        std::fprintf(stderr, "usage: ktr3300-cli write FILE [--port N | --device PATH] [--high-speed]\n");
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
    const int written = session.Write(doc.working, ChooseWriteRanges(model, session.Identity(), false));
    if (written == clonecode::kOk) std::printf("ok\n");
    return CloneExitStatus(written);
}

CliRegistrar reg{{"write", "write FILE [--port N | --device PATH] [--high-speed]",
                  "write a clone data file into the radio; exit status = clone result code "
                  "(20 + file error when the file cannot be opened, 30 when the radio cannot hold it, "
                  "31 when no channel is in use, 32 when the warning check finds an error (nothing is sent), "
                  "130 when stopped by Ctrl+C or SIGTERM: write it again then)",
                  &Run}};
}  // namespace
