// ktr3300-cli get / set: read and edit the settings of a clone data file
// cell by cell, through the same cell dispatcher as the program's sheets.
#include "cli/CloneCli.h"
#include "cli/CloneFileOutput.h"
#include "cli/Command.h"

#include "base/NotificationHub.h"
#include "base/RegularFile.h"
#include "base/TextStore.h"
#include "cells/CellDispatcher.h"
#include "shell/DocumentHost.h"
#include "cells/CellLabels.h"
#include "definitions/CellDialogs.h"
#include "definitions/CellSpec.h"
#include "definitions/ChoiceIndex.h"
#include "definitions/NameTables.h"
#include "definitions/SheetLayout.h"
#include "radio/ChannelRecord.h"
#include "radio/CloneFileRules.h"
#include "radio/RecordListBuffer.h"
#include "shell/CellTyping.h"
#include "shell/ChannelCsv.h"
#include "shell/RadioModel.h"

#include <QCoreApplication>

#include <cstdio>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Exit status for a refused value or channel row, and for a CSV too large to be a channel list;
// OUT is then left unwritten.
constexpr int kRefused = 65;

// given keeps the text as typed, for output and messages. category stays CT_Null and index stays 0
// when the name has none.
struct CellName {
    std::string given;
    int category = ct::CT_Null;
    int label = cl::CL_Null;
    int index = 0;
};

// "[CATEGORY.]LABEL[INDEX]"; false with the reason in why.
bool ParseCellName(const std::string& text, CellName& out, std::string& why) {
    out = CellName();
    out.given = text;
    std::string rest = text;
    const size_t open = rest.find('[');
    if (open != std::string::npos) {
        // The ']' must end the text, with at least one character between the brackets. "X[]" has
        // open 1 and size 3, and 3 > 2 refuses it. "X[5]" passes because 3 > 3 is false.
        if (rest.back() != ']' || open + 2 > rest.size() - 1) {
            why = "the index must be written [N]";
            return false;
        }
        const std::string digits = rest.substr(open + 1, rest.size() - open - 2);
        // At most six digits keep stoi within int. Only the first '[' counts, so "A[1][2]" gives
        // the digits "1][2" and is refused here.
        if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) {
            why = "the index must be a number 0-999999";
            return false;
        }
        out.index = std::stoi(digits);
        rest = rest.substr(0, open);
    }
    // The first dot splits category from label, so "CT_Mch.CL_Mch_Freq_R[5]" gives category
    // CT_Mch, label CL_Mch_Freq_R and index 5.
    const size_t dot = rest.find('.');
    if (dot != std::string::npos) {
        const int category = FindCategoryId(rest.substr(0, dot));
        if (category < 0 || category >= kCategoryCount) {
            why = "unknown category '" + rest.substr(0, dot) + "'";
            return false;
        }
        out.category = category;
        rest = rest.substr(dot + 1);
    }
    const int label = FindLabelId(rest);
    if (label <= 0 || label >= kLabelCount) {
        why = "unknown label '" + rest + "'";
        return false;
    }
    out.label = label;
    return true;
}

// Keeps each printed cell on one output line, since fields are separated by tabs and cells by
// newlines. Newline and tab become two-character escapes, and carriage returns are dropped.
std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c != '\r') out.push_back(c);
    }
    return out;
}

// Both marks give "conflict,invalid" and none gives "-", so the third column is never empty.
std::string FlagsText(uint8_t flags) {
    std::string out;
    if (flags & kFlagConflict) out = "conflict";
    if (flags & kFlagInvalid) out += out.empty() ? "invalid" : ",invalid";
    return out.empty() ? "-" : out;
}

// One command's document and the cells typed into it.
struct Session {
    // typist is built from doc only inside Open, so PrintCell needs a successful Open first.
    ModelDocument doc;
    std::unique_ptr<CellTypist> typist;

    // Opens FILE as File Open does; 0, or the exit status of the failure.
    int Open(const std::string& path) {
        EepromImage image;
        const int e = OpenFileForCommand(path, image);
        if (e != 0) return kCliFileErrorBase + e;
        doc.model = ModelOfImage(image);
        LoadInitialImage(doc, doc.model);
        AdoptImage(doc, image);
        MarkSaved(doc);
        typist = std::make_unique<CellTypist>(doc, AppText());
        return 0;
    }

    // def is taken by value because ctx holds a pointer to it for the whole dispatch. The
    // dispatcher fills displayText and flags, which are printed after the name, separated by tabs.
    void PrintCell(const std::string& given, CellSpec def) {
        CellContext ctx;
        ctx.definition = &def;
        typist->Dispatcher().DispatchCell(ctx, false);
        std::printf("%s\t%s\t%s\n", given.c_str(), OneLine(ctx.displayText).c_str(), FlagsText(ctx.flags).c_str());
    }
};

// Only category, label and index are set; every other field of the spec keeps its default.
CellSpec SpecOf(const CellName& name) {
    CellSpec def;
    def.category = name.category;
    def.label = name.label;
    def.index = name.index;
    return def;
}

// Labels that run program commands or only show information cannot be set.
bool Settable(int label) {
    if (label <= cl::CL_CloneInfo_Esn) return false;
    if (label >= cl::CL_PMenu_NoItem && label <= cl::CL_Misc_SubCategory) return false;
    return !(label >= cl::CL_Bank_UsedQty && label <= cl::CL_Mch_No);
}

void EnsureApp() {
    // The notification hub runs on a Qt timer.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "ktr3300-cli";
        static char* argv[] = {name, nullptr};
        // Created once and kept until the process ends. argc and argv are static because Qt keeps
        // references to them.
        static QCoreApplication app(argc, argv);
    }
}

int GetUsage(const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "ktr3300-cli get: %s\n", why.c_str());
    std::fprintf(stderr, "usage: ktr3300-cli get FILE CELL [CELL...]\n"
                         "       ktr3300-cli get --sheet [STYLE]KEY[,PARAMETERS] FILE\n"
                         "CELL is [CATEGORY.]LABEL[INDEX], e.g. CT_Mch.CL_Mch_Freq_R[5]\n");
    return kCliUsageError;
}

int RunSheet(const std::string& reference, const std::string& path) {
    // A sheet reference as the tree holds it: [style]key,parameters.
    const size_t comma = reference.find(',');
    // Without a comma, substr takes the whole text and parameters stay empty. "[S]K,P" gives style
    // S, key K and parameters P; "K" alone gives key K with an empty style.
    const std::string head = reference.substr(0, comma);
    const std::string parameters = comma == std::string::npos ? std::string() : reference.substr(comma + 1);
    std::string style;
    std::string key = head;
    if (!head.empty() && head[0] == '[') {
        const size_t close = head.find(']');
        if (close == std::string::npos) return GetUsage("the style of '" + reference + "' lacks its ']'");
        style = head.substr(1, close - 1);
        key = head.substr(close + 1);
    }
    if (key.empty()) return GetUsage("a sheet key is needed");
    TextStore& store = AppText();
    // All three overlay sections are checked before the file is opened, so a wrong reference is a
    // usage error (64), not a file error.
    for (const char* suffix : {"_Style", "_BasicCell", "_Cells"}) {
        if (!store.HasKey(key + suffix)) return GetUsage("the overlay has no section '" + key + suffix + "'");
    }
    Session session;
    if (const int rc = session.Open(path)) return rc;

    FixedWidthMeasurer measurer;
    // The environment points at the document's working image, so the layout sees the file's
    // values.
    SheetEnvironment env;
    env.model = session.doc.model;
    env.image = &session.doc.working;
    env.measurer = &measurer;
    auto layout = MakeSheetLayout(SheetKindOfStyle(style), store, key, env);
    if (!parameters.empty()) layout->SetOptions(parameters);
    layout->Load();
    // Cells go out row by row in cell order. Cells without a label, or whose index the model
    // lacks, are skipped without a message; plain get refuses such an index instead.
    for (int r = 0; r < layout->RowCount(); ++r) {
        for (int c = 0; c < layout->CellsInRow(r); ++c) {
            const CellSpec& cell = layout->CellAt(c, r);
            if (cell.label <= cl::CL_Null || cell.label >= kLabelCount) continue;
            if (!CellIndexValid(cell.category, cell.index, session.doc.model)) continue;
            // A cell bound without a category is named without one.
            const std::string category = CategoryName(cell.category);
            const std::string name = (category.empty() ? "" : category + ".") + LabelName(cell.label) + "[" +
                                     std::to_string(cell.index) + "]";
            session.PrintCell(name, cell);
        }
    }
    return 0;
}

int RunGet(CliContext& ctx) {
    const auto& args = ctx.args;
    if (!args.empty() && args[0] == "--sheet") {
        if (args.size() != 3) return GetUsage("--sheet takes a sheet reference and a file");
        EnsureApp();
        return RunSheet(args[1], args[2]);
    }
    if (args.size() < 2) return GetUsage("a file and at least one cell are needed");
    std::vector<CellName> cells;
    // All names are parsed before the file is opened, so a bad name is reported as a usage error
    // even when the file is also bad.
    for (size_t i = 1; i < args.size(); ++i) {
        CellName name;
        std::string why;
        if (!ParseCellName(args[i], name, why)) return GetUsage("'" + args[i] + "': " + why);
        cells.push_back(name);
    }
    EnsureApp();
    Session session;
    if (const int rc = session.Open(args[0])) return rc;
    for (const auto& name : cells) {
        // Every index is checked before any cell prints, so one bad index gives a usage error and
        // no partial output.
        if (!CellIndexValid(name.category, name.index, session.doc.model)) {
            return GetUsage("'" + name.given + "': the model has no row " + std::to_string(name.index) + " there");
        }
    }
    for (const auto& name : cells) session.PrintCell(name.given, SpecOf(name));
    return 0;
}

int SetUsage(const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "ktr3300-cli set: %s\n", why.c_str());
    std::fprintf(stderr, "usage: ktr3300-cli set FILE -o OUT CELL=TEXT [CELL=TEXT...]\n"
                         "CELL=@N picks value N of the cell's list\n");
    return kCliUsageError;
}

struct Assignment {
    CellName cell;
    std::string text;
    std::optional<int> choice;  // "@N"
};

// Applies one assignment; false (with the reason) when the cell refused it.
bool Apply(Session& s, const Assignment& a, std::string& why) {
    // The typist does the whole job; a choice, when present, goes along with the text.
    return s.typist->Type(SpecOf(a.cell), a.text, a.choice, why);
}

int RunSet(CliContext& ctx) {
    const auto& args = ctx.args;
    std::string file;
    std::string out;
    std::vector<Assignment> assignments;
    // -o may appear anywhere. The first other argument is FILE, and the rest must be CELL=TEXT,
    // split at the first '=' so the text itself may hold '='.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o") {
            if (i + 1 >= args.size()) return SetUsage("-o needs a file name");
            out = args[++i];
            continue;
        }
        if (file.empty()) {
            file = a;
            continue;
        }
        const size_t eq = a.find('=');
        if (eq == std::string::npos) return SetUsage("'" + a + "' is not CELL=TEXT");
        Assignment assignment;
        std::string why;
        if (!ParseCellName(a.substr(0, eq), assignment.cell, why)) return SetUsage("'" + a + "': " + why);
        if (!Settable(assignment.cell.label)) return SetUsage("'" + a + "': that label is not a setting");
        assignment.text = a.substr(eq + 1);
        // For "@N" the text stays "@N" and choice gets N. An optional minus and at most nine
        // digits keep stoi within int, so "@-2" gives -2 and "@" alone is refused.
        if (!assignment.text.empty() && assignment.text[0] == '@') {
            const std::string number = assignment.text.substr(1);
            const bool negative = !number.empty() && number[0] == '-';
            const std::string digits = negative ? number.substr(1) : number;
            if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
                return SetUsage("'" + a + "': @ takes a list value (a number)");
            assignment.choice = std::stoi(number);
        }
        assignments.push_back(assignment);
    }
    if (file.empty() || out.empty() || assignments.empty())
        return SetUsage("a file, -o OUT and at least one CELL=TEXT are needed");

    EnsureApp();
    Session session;
    if (const int rc = session.Open(file)) return rc;
    // Indices are checked against the opened file's model before anything is typed.
    for (const auto& a : assignments) {
        if (!CellIndexValid(a.cell.category, a.cell.index, session.doc.model)) {
            return SetUsage("'" + a.cell.given + "': the model has no row " + std::to_string(a.cell.index) +
                            " there");
        }
    }
    bool refused = false;
    // Every assignment is tried and printed even after a refusal, in order, on the same document,
    // so each cell sees what the earlier ones typed. A single refusal is enough to leave OUT
    // unwritten.
    for (const auto& a : assignments) {
        std::string why;
        if (!Apply(session, a, why)) {
            refused = true;
            std::fprintf(stderr, "ktr3300-cli set: %s=%s refused: %s\n", a.cell.given.c_str(), a.text.c_str(),
                         why.c_str());
        }
        session.PrintCell(a.cell.given, SpecOf(a.cell));
    }
    if (refused) {
        std::fprintf(stderr, "ktr3300-cli set: nothing written to %s\n", out.c_str());
        return kRefused;
    }
    // Saved as the program saves: normalised against the model's initial
    // image, then written through a temporary file.
    PrepareImage(session.doc.working, session.doc.initial, session.doc.model);
    const FileError saved = SaveCloneDataFile(out, session.doc.working, session.doc.model, false);
    if (saved != FileError::None) {
        PrintFileError(saved);
        return kCliFileErrorBase + ToInt(saved);
    }
    return 0;
}

int ImportUsage(const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "ktr3300-cli import-channels: %s\n", why.c_str());
    std::fprintf(stderr, "usage: ktr3300-cli import-channels FILE CSV -o OUT\n");
    return kCliUsageError;
}

int RunImportChannels(CliContext& ctx) {
    std::string file, csv, out;
    // The first two arguments that are not -o or its value become FILE and CSV; a third is
    // refused.
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        if (a == "-o") {
            if (i + 1 >= ctx.args.size()) return ImportUsage("-o needs a file name");
            out = ctx.args[++i];
        } else if (file.empty()) {
            file = a;
        } else if (csv.empty()) {
            csv = a;
        } else {
            return ImportUsage("one file and one CSV file only");
        }
    }
    if (file.empty() || csv.empty() || out.empty()) return ImportUsage("FILE, CSV and -o OUT are needed");

    std::vector<std::string> lines;
    // The CSV is read before FILE is opened. An unreadable CSV gives 20 plus the FileOpen error;
    // an oversized one gives kRefused.
    switch (ReadCsvLines(csv, lines)) {
        case CsvRead::Ok: break;
        case CsvRead::CannotOpen:
            std::fprintf(stderr, "ktr3300-cli import-channels: cannot open '%s'\n", csv.c_str());
            return kCliFileErrorBase + ToInt(FileError::FileOpen);
        case CsvRead::TooLarge:
            std::fprintf(stderr, "%s: not a channel list (lines too long or too many)\n", csv.c_str());
            return kRefused;
    }

    EnsureApp();
    Session session;
    if (const int rc = session.Open(file)) return rc;
    const ModelType model = session.doc.model;
    // Every refused row is told; one refusal keeps the whole import out.
    const std::vector<CsvRefusal> refusals = ImportChannelCsv(*session.typist, lines);
    for (const auto& r : refusals) std::fprintf(stderr, "%s:%zu: %s\n", csv.c_str(), r.line, r.reason.c_str());
    if (!refusals.empty()) {
        std::fprintf(stderr, "ktr3300-cli import-channels: %zu row(s) refused, nothing written to %s\n",
                     refusals.size(), out.c_str());
        return kRefused;
    }
    PrepareImage(session.doc.working, session.doc.initial, model);
    const FileError saved = SaveCloneDataFile(out, session.doc.working, model, false);
    if (saved != FileError::None) {
        PrintFileError(saved);
        return kCliFileErrorBase + ToInt(saved);
    }
    return 0;
}

// These help texts state the exit statuses 64, 65 and 20 + file error. They must change together
// with kCliUsageError, kRefused and kCliFileErrorBase.
CliRegistrar importReg{{"import-channels", "import-channels FILE CSV -o OUT",
                        "type the channel rows of CSV (the columns `channels` prints) into the channels of "
                        "FILE through the same cells as the program's sheets, and save the result to OUT; rows "
                        "not listed stay as they are. Any refused row is told with its line number and reason, "
                        "exit 65 and OUT is not written; 20 + file error when a file cannot be opened or "
                        "written, 64 for a wrong command line",
                        &RunImportChannels}};

CliRegistrar getReg{{"get", "get FILE CELL [CELL...] | get --sheet REF FILE",
                     "print cells of a clone data file: CELL, a tab, the text the program shows, a tab, and "
                     "'-' or the marks (conflict,invalid); CELL is [CATEGORY.]LABEL[INDEX], e.g. "
                     "CT_Mch.CL_Mch_Freq_R[5]; --sheet prints every bound cell of a sheet ([STYLE]KEY[,PARAMETERS]) "
                     "in row order; 20 + file error when FILE cannot be opened, 64 for a wrong command line",
                     &RunGet}};
CliRegistrar setReg{{"set", "set FILE -o OUT CELL=TEXT [CELL=TEXT...]",
                     "type TEXT into each cell as its editor would (CELL=@N picks list value N), in order, print "
                     "each cell as get does, and save the result to OUT as the program saves; a refused value is "
                     "told on stderr, exit 65 and OUT is not written; 20 + file error when a file cannot be "
                     "opened or written, 64 for a wrong command line",
                     &RunSet}};

}  // namespace
