// ktr3300-cli channels FILE: the used memory channels of a clone data file
// as CSV, decoded with the channel kind of the file's own model.
#include "cli/CloneFileOutput.h"
#include "cli/Command.h"
#include "shell/ChannelCsv.h"

#include "radio/ChannelRecord.h"
#include "radio/CloneFileRules.h"
#include "radio/EepromImage.h"

#include <cstdio>
#include <string>

namespace {
int Run(CliContext& ctx) {
    if (ctx.args.size() != 1) {
        std::fprintf(stderr, "usage: ktr3300-cli channels FILE\n");
        return kCliUsageError;
    }
    EepromImage image;
    if (const int rc = OpenFileForCommand(ctx.args[0], image); rc != 0) return rc;
    const ModelType model = ModelOfImage(image);
    std::fputs(ChannelCsvText(image, model).c_str(), stdout);
    return 0;
}

CliRegistrar reg{{"channels", "channels FILE",
                  "list the used memory channels of a clone data file as CSV; exit status = file error 0-9",
                  &Run}};
}  // namespace
