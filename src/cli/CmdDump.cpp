// ktr3300-cli dump FILE: the image of a clone data file as a hex dump.
#include "cli/Command.h"
#include "cli/CloneFileOutput.h"

#include "radio/CloneFileRules.h"
#include "radio/EepromImage.h"

#include <cstdio>

namespace {
int Run(CliContext& ctx) {
    if (ctx.args.size() != 1) {
        std::fprintf(stderr, "usage: ktr3300-cli dump FILE\n");
        return kCliUsageError;
    }
    EepromImage image;
    if (const int rc = OpenFileForCommand(ctx.args[0], image); rc != 0) return rc;
    // The part of the image the file covers.
    const bool big = image.GetByte(map::kAddrModelBits) & 0x10;
    const AddressRange& range = (big ? ImageRange16K : ImageRange8K)[0];
    for (int line = range.first; line <= range.last; line += 16) {
        std::printf("%04X:", line);
        for (int a = line; a < line + 16 && a <= range.last; ++a) std::printf(" %02X", image.GetByte(a));
        std::printf("\n");
    }
    return 0;
}

CliRegistrar reg{{"dump", "dump FILE",
                  "hex dump of the image in FILE, 16 bytes a line after the address; "
                  "a bad file is reported as by check",
                  &Run}};
}  // namespace
