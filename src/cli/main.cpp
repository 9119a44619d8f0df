// ktr3300-cli: command-line companion of the clone programmer.
#include "cli/Command.h"
#include "cli/CloneFileOutput.h"

#include "base/TextStore.h"
#include "base/AppPaths.h"
#include "base/Prompt.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {
// A function-local static is built on first use, so registrars in other files can push into it
// during static initialisation, whatever order those files are initialised in.
std::vector<CliCommand>& Registry() {
    static std::vector<CliCommand> commands;
    return commands;
}

// The summary column is 36 wide: the help line's "  %-40s " takes 2 + 40 + 1 = 43 characters of a
// 79-character line.
constexpr size_t kSummaryWidth = 79 - 43;

// Words of text in lines of at most width characters (a longer word gets a line of its own).
std::vector<std::string> WrapWords(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    std::string line;
    size_t i = 0;
    // For "ab cd ef" at width 5: "ab", then "ab cd" (2 + 1 + 2 = 5 still fits), then "ef" (5 + 1 +
    // 2 = 8 > 5) flushes "ab cd", giving ["ab cd", "ef"].
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        // end equals i only when the spaces ran to the end of the text, because find from a
        // non-space character returns a later position or npos.
        if (end == i) break;
        const std::string word = text.substr(i, end - i);
        // The current line is flushed only when it is non-empty, so a word wider than width goes
        // onto a line of its own and is not split.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        i = end;
    }
    // Empty or all-space text still yields one empty line, so the loop in PrintHelp prints the
    // command's usage.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

void PrintHelp() {
    std::printf("usage: ktr3300-cli [--overlay PATH] COMMAND [ARGS...]\n\n"
                "Global options:\n"
                "  --overlay PATH   use this overlay file instead of the program's own\n\n"
                "Commands:\n");
    // The registry is copied, so sorting by name never reorders the registry itself.
    auto commands = CliCommands();
    std::sort(commands.begin(), commands.end(),
              [](const CliCommand& a, const CliCommand& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const auto& c : commands) {
        // Long usages get the summary on a line of their own; summaries are
        // wrapped at word ends into the second column (also for the man page).
        const std::vector<std::string> lines = WrapWords(c.summary, kSummaryWidth);
        // Usages longer than 38 characters are printed alone, and all summary lines then start
        // with an empty first column.
        if (std::strlen(c.usage) > 38) std::printf("  %s\n", c.usage);
        for (size_t n = 0; n < lines.size(); ++n) {
            const char* first = n == 0 && std::strlen(c.usage) <= 38 ? c.usage : "";
            std::printf("  %-40s %s\n", first, lines[n].c_str());
        }
    }
    std::printf("\nExit status 130: info, read or write stopped by Ctrl+C (SIGINT) or SIGTERM;\n"
                "the port is closed and no file is written.\n");
}
}  // namespace

CliRegistrar::CliRegistrar(const CliCommand& command) { Registry().push_back(command); }
const std::vector<CliCommand>& CliCommands() { return Registry(); }
CliGlobals& Globals() {
    static CliGlobals globals;
    return globals;
}

// Global options are read only before the command name; --help or -h there prints the help and
// exits 0.
int main(int argc, char* argv[]) {
    std::vector<std::string> args(argv + 1, argv + argc);
    size_t i = 0;
    for (; i < args.size(); ++i) {
        if (args[i] == "--overlay" && i + 1 < args.size()) {
            Globals().overlayPath = args[++i];
        } else if (args[i] == "--help" || args[i] == "-h") {
            PrintHelp();
            return 0;
        } else {
            // The first argument that is not a global option is taken as the command name;
            // "--overlay" without a value also stops here and is then looked up as a command.
            break;
        }
    }
    // Without a command, the help is printed but the status is the usage error.
    if (i >= args.size()) {
        PrintHelp();
        return kCliUsageError;
    }
    const std::string name = args[i];
    for (const auto& c : CliCommands()) {
        if (name == c.name) {
            // The prompt and text store live on this stack frame. They are installed globally only
            // while the command runs and are unset before they are destroyed.
            ScriptedPrompt prompt(&std::cerr);
            SetAppPrompt(&prompt);
            TextStore text;
            text.SetSourceFile(Globals().overlayPath.empty() ? OverlayFileName() : Globals().overlayPath);
            SetAppText(&text);
            // The command sees only the arguments after its name.
            CliContext ctx{std::vector<std::string>(args.begin() + static_cast<long>(i) + 1, args.end())};
            int rc = c.run(ctx);
            SetAppText(nullptr);
            SetAppPrompt(nullptr);
            return rc;
        }
    }
    std::fprintf(stderr, "ktr3300-cli: unknown command '%s' (see --help)\n", name.c_str());
    return kCliUsageError;
}
