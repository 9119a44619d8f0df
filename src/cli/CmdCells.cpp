// ktr3300-cli get / set: read and edit the settings of a clone data file
// cell by cell, through the same cell dispatcher as the program's sheets.
#include "cli/ChannelCsv.h"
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
#include "shell/RadioModel.h"

#include <QCoreApplication>

#include <cstdio>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kRefused = 65;
constexpr uint8_t kStatusLine = 4;  // the notification that carries refusal reasons

// The document of one command: the file's image adopted as File Open does.
// Commands and view events of the program have no meaning here; the dialog
// of a cell is only noted, so that "@N" can answer it as the program would.
class CliHost : public DocumentHost, public CellDialogs {
public:
    explicit CliHost(ModelDocument& doc) : DocumentHost(doc) {}

    bool HasFileName() const override { return true; }
    CellDialogs* DialogsFor(const CellContext&) override { return this; }

    // The dialog a cell asked for.
    enum class Opened { None, List, Bits, Text, Dots };
    Opened opened = Opened::None;
    int listKind = 0;

    void OpenChoiceList(CellContext&, const std::string&, int kind, int) override {
        opened = Opened::List;
        listKind = kind;
    }
    void OpenBitDialog(CellContext&, uint32_t, int, int, int, int, const std::string&) override {
        opened = Opened::Bits;
    }
    void OpenTextEntry(CellContext&, const std::string&, int, const uint8_t*, bool) override {
        opened = Opened::Text;
    }
    void OpenDotEditor(CellContext&, const std::string&, int) override { opened = Opened::Dots; }
};

// Collects the reasons the codecs give for refusing an input.
class RefusalListener {
public:
    RefusalListener() { AppHub().AddListener(&RefusalListener::On, this); }
    ~RefusalListener() { AppHub().RemoveListener(&RefusalListener::On, this); }
    std::vector<std::string> reasons;

private:
    static void On(void* self, const Notification& n) {
        if (n.id == kStatusLine) static_cast<RefusalListener*>(self)->reasons.push_back(n.Text());
    }
};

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
        if (rest.back() != ']' || open + 2 > rest.size() - 1) {
            why = "the index must be written [N]";
            return false;
        }
        const std::string digits = rest.substr(open + 1, rest.size() - open - 2);
        if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) {
            why = "the index must be a number 0-999999";
            return false;
        }
        out.index = std::stoi(digits);
        rest = rest.substr(0, open);
    }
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

std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c != '\r') out.push_back(c);
    }
    return out;
}

std::string FlagsText(uint8_t flags) {
    std::string out;
    if (flags & kFlagConflict) out = "conflict";
    if (flags & kFlagInvalid) out += out.empty() ? "invalid" : ",invalid";
    return out.empty() ? "-" : out;
}

// One command's document, host and dispatcher over the opened file.
struct Session {
    ModelDocument doc;
    std::unique_ptr<CliHost> host;
    std::unique_ptr<ChoiceIndex> choices;
    std::unique_ptr<CellDispatcher> dispatcher;

    // Opens FILE as File Open does; 0, or the exit status of the failure.
    int Open(const std::string& path) {
        EepromImage image;
        const int e = OpenFileForCommand(path, image);
        if (e != 0) return kCliFileErrorBase + e;
        doc.model = ModelOfImage(image);
        LoadInitialImage(doc, doc.model);
        AdoptImage(doc, image);
        MarkSaved(doc);
        host = std::make_unique<CliHost>(doc);
        choices = std::make_unique<ChoiceIndex>(&AppText());
        dispatcher = std::make_unique<CellDispatcher>(*host, AppText(), *choices);
        return 0;
    }

    void PrintCell(const std::string& given, CellSpec def) {
        CellContext ctx;
        ctx.definition = &def;
        dispatcher->DispatchCell(ctx, false);
        std::printf("%s\t%s\t%s\n", given.c_str(), OneLine(ctx.displayText).c_str(), FlagsText(ctx.flags).c_str());
    }
};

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
    for (const char* suffix : {"_Style", "_BasicCell", "_Cells"}) {
        if (!store.HasKey(key + suffix)) return GetUsage("the overlay has no section '" + key + suffix + "'");
    }
    Session session;
    if (const int rc = session.Open(path)) return rc;

    FixedWidthMeasurer measurer;
    SheetEnvironment env;
    env.model = session.doc.model;
    env.image = &session.doc.working;
    env.measurer = &measurer;
    auto layout = MakeSheetLayout(SheetKindOfStyle(style), store, key, env);
    if (!parameters.empty()) layout->SetOptions(parameters);
    layout->Load();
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
    RefusalListener refusals;
    CliHost& host = *s.host;
    const EepromImage before = s.doc.working;
    int grid = 0;  // the calls come from an editor: any non-null grid
    CellSpec def = SpecOf(a.cell);
    CellContext ctx;
    ctx.definition = &def;
    ctx.grid = &grid;
    CellSpec linkDef;
    CellContext link;
    link.definition = &linkDef;
    if (a.choice) {
        // Ask the cell for its dialog the way Enter does, then answer it.
        host.opened = CliHost::Opened::None;
        CellSpec probeDef = SpecOf(a.cell);
        CellContext probe;
        probe.definition = &probeDef;
        probe.grid = &grid;
        probe.key = kKeyEnter;
        s.dispatcher->DispatchCell(probe, true);
        if (probe.redirect) {
            why = "the channel is empty: set its receive frequency first";
            s.doc.working.Assign(before);
            return false;
        }
        if (host.opened == CliHost::Opened::List) {
            linkDef.label = host.listKind;
        } else if (host.opened == CliHost::Opened::Bits) {
            linkDef.label = cl::Flex0;
            link.inputText = std::to_string(*a.choice);
            ctx.inputText = link.inputText;
        } else {
            why = "the cell has no list to choose from";
            s.doc.working.Assign(before);
            return false;
        }
        linkDef.index = *a.choice;
        ctx.commitMode = kCommitChoice;
        ctx.link = &link;
    } else {
        ctx.commitMode = kCommitText;
        ctx.inputText = a.text;
    }
    s.dispatcher->DispatchCell(ctx, true);
    if (ctx.redirect) {
        why = "the channel is empty: set its receive frequency first";
    } else if (!refusals.reasons.empty()) {
        why = refusals.reasons.front();
    } else if (ctx.displayText == std::to_string(a.cell.label) + " *Yet*") {
        why = "the cell cannot be edited";
    } else {
        return true;
    }
    s.doc.working.Assign(before);  // a refusal changes nothing
    return false;
}

int RunSet(CliContext& ctx) {
    const auto& args = ctx.args;
    std::string file;
    std::string out;
    std::vector<Assignment> assignments;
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
    for (const auto& a : assignments) {
        if (!CellIndexValid(a.cell.category, a.cell.index, session.doc.model)) {
            return SetUsage("'" + a.cell.given + "': the model has no row " + std::to_string(a.cell.index) +
                            " there");
        }
    }
    bool refused = false;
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

bool AllDigits(const std::string& text, size_t most) {
    return !text.empty() && text.size() <= most && text.find_first_not_of("0123456789") == std::string::npos;
}

// One CSV row as the cells it is typed into, in the order a user would
// type them (the receive frequency first: it brings an empty row to life).
bool RowAssignments(const std::vector<std::string>& f, int row, std::vector<Assignment>& out, std::string& why) {
    auto cell = [row](int label) {
        CellName name;
        name.category = ct::CT_Mch;
        name.label = label;
        name.index = row;
        name.given = std::string("CT_Mch.") + LabelName(label) + "[" + std::to_string(row) + "]";
        return name;
    };
    auto add = [&](int label, const std::string& text, std::optional<int> choice = std::nullopt) {
        Assignment a;
        a.cell = cell(label);
        a.text = text;
        a.choice = choice;
        out.push_back(a);
    };
    // Hz as the MHz text a user types; the codec checks range and raster.
    auto frequency = [&](const std::string& hz, const char* column, int label) {
        if (!AllDigits(hz, 10)) {
            why = std::string(column) + " must be a frequency in Hz";
            return false;
        }
        const long long value = std::stoll(hz);
        char text[32];
        std::snprintf(text, sizeof text, "%lld.%06lld", value / 1000000, value % 1000000);
        add(label, text);
        return true;
    };
    auto tone = [&](const std::string& t, const char* column, int label) {
        if (t == "off") {
            add(label, "off");
        } else if (t.size() >= 2 && t[0] == 'C' && AllDigits(t.substr(1), 3)) {
            add(label, t, std::stoi(t.substr(1)));  // the CTCSS list position
        } else if (t.size() == 5 && t[0] == 'D') {
            add(label, t.substr(1));  // "023N" as typed
        } else {
            why = std::string(column) + " must be off, C<list position> or D<code><N|I>, not '" + t + "'";
            return false;
        }
        return true;
    };
    auto flag = [&](const std::string& v, const char* column, int label) {
        if (v != "0" && v != "1") {
            why = std::string(column) + " must be 0 or 1";
            return false;
        }
        add(label, v, v == "1" ? 1 : 0);
        return true;
    };
    if (!frequency(f[2], "rx_hz", cl::CL_Mch_Freq_R) || !frequency(f[3], "tx_hz", cl::CL_Mch_Freq_T) ||
        !tone(f[4], "rx_tone", cl::CL_Mch_CTone_R) || !tone(f[5], "tx_tone", cl::CL_Mch_CTone_T))
        return false;
    add(cl::CL_Mch_Text, f[6]);
    if (!flag(f[7], "inhibit", cl::CL_Mch_Inh) || !flag(f[8], "tx_inhibit", cl::CL_Mch_TxInh)) return false;
    // Lists 0-9 are the members 1-10 of the scan list editor.
    std::string members;
    for (char c : f[9]) {
        if (c < '0' || c > '9') {
            why = "scan_lists must be digits 0-9";
            return false;
        }
        members += (members.empty() ? "" : ",") + std::to_string(c - '0' + 1);
    }
    add(cl::CL_Mch_ScanList, members);
    return true;
}

int RunImportChannels(CliContext& ctx) {
    std::string file, csv, out;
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

    std::FILE* in = OpenRegularFileForReading(csv);
    if (!in) {
        std::fprintf(stderr, "ktr3300-cli import-channels: cannot open '%s'\n", csv.c_str());
        return kCliFileErrorBase + ToInt(FileError::FileOpen);
    }
    std::vector<std::string> lines;
    {
        std::string line;
        bool tooLong = false;
        for (int c; (c = std::fgetc(in)) != EOF;) {
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                lines.push_back(line);
                line.clear();
            } else if (line.size() < 4096) {
                line.push_back(static_cast<char>(c));
            } else {
                tooLong = true;
            }
        }
        std::fclose(in);
        if (!line.empty()) lines.push_back(line);
        if (tooLong || lines.size() > 100000) {
            std::fprintf(stderr, "%s: not a channel list (lines too long or too many)\n", csv.c_str());
            return kRefused;
        }
    }

    EnsureApp();
    Session session;
    if (const int rc = session.Open(file)) return rc;
    const ModelType model = session.doc.model;
    const bool bankMode = !(session.doc.working.GetByte(0x61) & 0x04);

    // Every refused row is told; one refusal keeps the whole import out.
    int refusals = 0;
    auto refuse = [&](size_t lineNo, const std::string& why) {
        std::fprintf(stderr, "%s:%zu: %s\n", csv.c_str(), lineNo, why.c_str());
        ++refusals;
    };
    if (lines.empty() || lines[0] != kChannelCsvHeader) {
        refuse(1, std::string("the first line must be the header ") + kChannelCsvHeader);
    } else {
        std::set<int> seen;
        for (size_t n = 1; n < lines.size(); ++n) {
            const size_t lineNo = n + 1;
            if (lines[n].empty()) continue;
            std::vector<std::string> f;
            if (!SplitCsvLine(lines[n], f) || f.size() != 10) {
                refuse(lineNo, "a row has 10 fields (a name in double quotes may hold commas)");
                continue;
            }
            if (!AllDigits(f[0], 6) || std::stoi(f[0]) >= ChannelCountOf(model)) {
                refuse(lineNo, "row must be a channel row 0-" + std::to_string(ChannelCountOf(model) - 1) + " of " +
                                   ModelName(model));
                continue;
            }
            const int row = std::stoi(f[0]);
            if (!seen.insert(row).second) {
                refuse(lineNo, "row " + f[0] + " is listed twice");
                continue;
            }
            const std::string bank = bankMode ? std::to_string(row / 16) : "";
            if (f[1] != bank) {
                refuse(lineNo, bankMode ? "row " + f[0] + " is in bank " + bank
                                        : std::string("the file is in free channel mode: bank stays empty"));
                continue;
            }
            std::vector<Assignment> cells;
            std::string why;
            if (!RowAssignments(f, row, cells, why)) {
                refuse(lineNo, why);
                continue;
            }
            const EepromImage before = session.doc.working;
            bool ok = true;
            for (const auto& a : cells) {
                if (!Apply(session, a, why)) {
                    refuse(lineNo, std::string(LabelName(a.cell.label)) + ": " + why);
                    ok = false;
                    break;
                }
            }
            // What the cells stored must read back as the very line: anything
            // else (a name with characters the radio has not) is refused too.
            if (ok) {
                const std::string stored = ChannelCsvLine(session.doc.working, model, row);
                if (stored != lines[n]) {
                    refuse(lineNo, "the radio would hold this row as: " + stored);
                    ok = false;
                }
            }
            if (!ok) session.doc.working.Assign(before);
        }
    }
    if (refusals > 0) {
        std::fprintf(stderr, "ktr3300-cli import-channels: %d row(s) refused, nothing written to %s\n", refusals,
                     out.c_str());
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
