#pragma once
// Sub-commands of ktr3300-cli register themselves here, one file each.
#include <string>
#include <vector>

struct CliContext {
    std::vector<std::string> args;  // arguments after the command name
};

struct CliCommand {
    const char* name;
    const char* usage;    // one line: "check FILE"
    const char* summary;  // what it does, for --help
    int (*run)(CliContext& ctx);
};

// Registration at static-initialisation time: each command file holds a
// `static CliRegistrar reg{{...}};`.
struct CliRegistrar {
    explicit CliRegistrar(const CliCommand& command);
};

const std::vector<CliCommand>& CliCommands();

// Options shared by all commands.
struct CliGlobals {
    std::string overlayPath;  // --overlay PATH, empty = program folder
};
CliGlobals& Globals();
