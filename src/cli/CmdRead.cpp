// ktr3300-cli read: reads the radio's memory into a clone data file.
#include "cli/CloneCli.h"
#include "cli/CloneFileOutput.h"
#include "cli/Command.h"

#include "radio/CloneFileRules.h"
#include "radio/EepromImage.h"

#include <cstdio>

namespace {
int Run(CliContext& ctx) {
    CloneCliOptions options;
    if (!ParseCloneOptions(ctx.args, true, options) || !options.positional.empty() || options.output.empty()) {
        std::fprintf(stderr, "usage: ktr3300-cli read [--port N | --device PATH] [--high-speed] -o FILE\n");
        return kCliUsageError;
    }
    CloneCliSession session(options);
    int code = session.Identify();
    if (code != clonecode::kOk) return CloneExitStatus(code);
    // The ranges the program would read from this radio.
    const AddressRangeList ranges = ChooseReadRanges(session.Identity());
    EepromImage image;
    image.Resize(map::kMapSize);
    code = session.Read(ranges, image);
    if (code != clonecode::kOk) return CloneExitStatus(code);
    // Stopped after the last byte came in: the file stays as it was all the same.
    if (session.StopRequested()) return CloneExitStatus(session.Stopped());
    const FileError saved = SaveCloneDataFile(options.output, image, ModelOfImage(image));
    if (saved != FileError::None) return kCliFileErrorBase + ToInt(saved);
    std::printf("ok %s\n", ModelName(ModelOfImage(image)));
    return 0;
}

CliRegistrar reg{{"read", "read [--port N | --device PATH] [--high-speed] -o FILE",
                  "read the radio into a clone data file; exit status = clone result code "
                  "(20 + file error when saving fails, 130 when stopped by Ctrl+C or SIGTERM: "
                  "FILE is then left as it was)",
                  &Run}};
}  // namespace
