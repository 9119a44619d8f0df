// The manual shows commands a technician types as written: it may name only
// commands and options the built programs offer, and the CSV columns that
// `channels` prints. A renamed option or command must not leave the manual
// telling something that fails.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ManualPage(const std::string& page) { return ReadFileBytes(BuiltDataPath("manual/" + page)); }

// Every page of the manual but the generated sheet reference.
std::vector<std::string> ManualPages() {
    std::vector<std::string> pages;
    for (const auto& entry : std::filesystem::directory_iterator(BuiltDataPath("manual"))) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".html" && name != "sheets.html") pages.push_back(name);
    }
    return pages;
}

std::set<std::string> Matches(const std::string& text, const std::string& pattern) {
    std::set<std::string> found;
    const std::regex re(pattern);
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) found.insert((*it)[1]);
    return found;
}

std::string RadioHelp() {
    std::string text;
    const std::string command = std::string(KTR3300_BIN_DIR) + "/ktr3300-radio --help";
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        pclose(p);
    }
    return text;
}

TEST(ManualCommands, VirtualRadioOptionsTableListsExactlyTheProgramsOptions) {
    const std::string help = RadioHelp();
    std::set<std::string> offered = Matches(help, R"(\n  (--[a-z][a-z-]*))");
    ASSERT_FALSE(offered.empty()) << help;
    const std::set<std::string> told = Matches(ManualPage("practise.html"), R"(<tr><td><code>(--[a-z][a-z-]*))");
    EXPECT_EQ(told, offered);
}

// A command line of ktr3300-cli the manual shows: in a <pre> block (after an
// optional "$ " prompt) or in the first column of the command table.
struct ShownCommand {
    std::string page;
    std::string line;
};

std::vector<ShownCommand> ShownCliCommands() {
    std::vector<ShownCommand> shown;
    const std::regex preLine(R"(^\s*(?:<pre>)?(?:\$ )?ktr3300-cli (.*)$)");
    const std::regex tableRow(R"(^<tr><td><code>([a-z][a-z-]*[^<]*)</code>)");
    for (const std::string& page : ManualPages()) {
        std::istringstream lines(ManualPage(page));
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (std::regex_search(line, m, preLine)) shown.push_back({page, m[1]});
            else if (page == "cli.html" && std::regex_search(line, m, tableRow)) shown.push_back({page, m[1]});
        }
    }
    return shown;
}

TEST(ManualCommands, EveryCliCommandShownIsACommandWithThoseOptions) {
    const CommandResult help = RunCli({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    const std::string text = help.out + help.err;
    const std::set<std::string> commands = Matches(text, R"(\n  ([a-z][a-z-]*) )");
    ASSERT_TRUE(commands.count("write")) << text;
    const std::vector<ShownCommand> shown = ShownCliCommands();
    ASSERT_FALSE(shown.empty());
    for (const ShownCommand& s : shown) {
        std::string words = s.line;
        // The global option may come before the command.
        if (words.rfind("[--overlay PATH] ", 0) == 0 || words.rfind("--overlay ", 0) == 0) continue;
        const std::string command = words.substr(0, words.find(' '));
        if (command.back() == ':') continue;  // a message the tool prints, shown as output
        EXPECT_TRUE(commands.count(command)) << s.page << ": " << s.line;
        for (const std::string& option : Matches(words, R"((--[a-z][a-z-]*))"))
            EXPECT_NE(text.find(option), std::string::npos) << s.page << ": " << option << " in " << s.line;
    }
}

// A command added to the tool must not be missing from the manual's table,
// and each of its rows tells the exit statuses.
TEST(ManualCommands, CommandTableListsEveryCommandWithItsExitStatus) {
    const CommandResult help = RunCli({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    const std::set<std::string> commands = Matches(help.out + help.err, R"(\n  ([a-z][a-z-]*) )");
    ASSERT_TRUE(commands.count("import-channels"));
    const std::string page = ManualPage("cli.html");
    std::set<std::string> listed;
    std::istringstream lines(page);
    const std::regex row(R"(^<tr><td><code>([a-z][a-z-]*)[^<]*</code></td><td>.*</td><td>([^<]*)</td></tr>$)");
    std::string pending;
    for (std::string line; std::getline(lines, line);) {
        // A row may run over several lines of the page.
        pending = pending.empty() ? line : pending + " " + line;
        if (pending.rfind("<tr><td><code>", 0) != 0) {
            pending.clear();
            continue;
        }
        if (pending.find("</tr>") == std::string::npos) continue;
        std::smatch m;
        if (std::regex_search(pending, m, row)) {
            listed.insert(m[1]);
            EXPECT_TRUE(std::regex_search(std::string(m[2]), std::regex(R"(\b0\b)"))) << pending;
            EXPECT_NE(std::string(m[2]).find("64"), std::string::npos) << pending;
        } else {
            ADD_FAILURE() << "a command row without its exit status: " << pending;
        }
        pending.clear();
    }
    EXPECT_EQ(listed, commands);
}

TEST(ManualCommands, CsvPageShowsTheHeaderThatChannelsPrints) {
    const CommandResult listed = RunCli({"channels", BuiltDataPath("KTR3300_Lmr256.dat")});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const std::string header = listed.out.substr(0, listed.out.find('\n'));
    ASSERT_FALSE(header.empty());
    const std::string page = ManualPage("csv.html");
    EXPECT_NE(page.find("\n" + header + "\n"), std::string::npos) << header;
    // Every column the page explains is one of the header's.
    std::set<std::string> columns;
    std::istringstream fields(header);
    for (std::string f; std::getline(fields, f, ',');) columns.insert(f);
    for (const std::string& c : Matches(page, R"(<tr><td><code>([a-z_]+)</code>)"))
        EXPECT_TRUE(columns.count(c)) << c;
}

}  // namespace
