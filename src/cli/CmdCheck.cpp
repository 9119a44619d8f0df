// ktr3300-cli check FILE: opens a clone data file with the program's own
// rules and tells whether the program would accept it.
#include "cli/Command.h"
#include "cli/CloneFileOutput.h"

#include "radio/CloneFileRules.h"
#include "radio/EepromImage.h"

#include <cstdio>

namespace {
int Run(CliContext& ctx) {
    if (ctx.args.size() != 1) {
        std::fprintf(stderr, "usage: ktr3300-cli check FILE\n");
        return kCliUsageError;
    }
    EepromImage image;
    if (const int rc = OpenFileForCommand(ctx.args[0], image); rc != 0) return rc;
    std::printf("ok %s\n", ModelName(ModelOfImage(image)));
    return 0;
}

CliRegistrar reg{{"check", "check FILE",
                  "open FILE as the program would: \"ok <model>\" or \"error <code>: <text>\"; "
                  "exit status = file error 0-9",
                  &Run}};
}  // namespace
