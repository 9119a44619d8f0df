// ktr3300-cli info: asks the radio for its identification.
#include "cli/CloneCli.h"
#include "cli/CloneFileOutput.h"
#include "cli/Command.h"

#include <cstdio>

namespace {
// Any argument left over after ParseCloneOptions takes the port or device options counts as a
// wrong command line.
int Run(CliContext& ctx) {
    CloneCliOptions options;
    if (!ParseCloneOptions(ctx.args, false, options) || !options.positional.empty()) {
        std::fprintf(stderr, "usage: ktr3300-cli info [--port N | --device PATH]\n");
        return kCliUsageError;
    }
    CloneCliSession session(options);
    const int code = session.Identify();
    // When identification fails, only the clone result code is returned, mapped by
    // CloneExitStatus, and nothing goes to stdout.
    if (code != clonecode::kOk) return CloneExitStatus(code);
    const RadioIdentity& id = session.Identity();
    std::printf("model code %04X\n", id.ModelCode());
    std::printf("revision %04X\n", id.Revision());
    std::printf("extended memory %s\n", id.HasExtendedMemory() ? "yes" : "no");
    std::printf("information");
    // Every information byte is printed as two hex digits, in the order the radio sent them.
    for (uint8_t b : id.info) std::printf(" %02X", b);
    std::printf("\n");
    return 0;
}

CliRegistrar reg{{"info", "info [--port N | --device PATH]",
                  "ask the radio for its codes, revision and capability; exit status = clone result code "
                  "(130 when stopped by Ctrl+C or SIGTERM)",
                  &Run}};
}  // namespace
