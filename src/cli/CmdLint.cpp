// ktr3300-cli lint: parses every definition of the overlay and reports every
// error the program would stop on, instead of stopping at the first.
#include "cli/Command.h"
#include "cli/CloneFileOutput.h"

#include "definitions/BitDialogDefinition.h"
#include "definitions/CellSpec.h"
#include "definitions/Outline.h"
#include "definitions/SheetLayout.h"
#include "base/TextStore.h"
#include "base/TextUtil.h"
#include "base/AppPaths.h"
#include "base/OverlayKeys.h"
#include "radio/MemoryMap.h"
#include "cells/LabelTable.h"
#include "base/FatalStop.h"
#include "base/RegularFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

struct Stop {
    std::string message;
};

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string OneLine(std::string s) {
    for (char& c : s) {
        if (c == '\n') c = ' ';
    }
    return s;
}

// Labels that no sheet, menu, tool bar or tree of the overlay places, on
// purpose. A label listed here that the overlay does place is reported too,
// so the list stays true.
const char* const kUnplacedLabels[] = {
    // The warning check list makes these lines itself, one per bank.
    "CL_Check_Mch",
    // Commands without an action in this program (the dispatcher would show
    // "*Yet*"): the debug windows' commands; and the high-speed switch,
    // whose Port menu item the main window adds itself.
    "CL_Menu_Port_SpeedHigh", "CL_Menu_Debug_Compare", "CL_Menu_Debug_CorrectComp", "CL_Menu_Debug_Window",
    "CL_Menu_Debug_EeWindow",
    // Setting labels the dispatcher does not serve: a cell bound to one
    // would only show its id and "*Yet*".
    "CL_Misc_SubCategory", "CL_Mch_Msk_Log", "CL_Msk_Msg_ShortTxtTxMsg_2", "CL_Msk_Msg_ShortTxtTxMsg_3",
    "CL_Msk_TimingErr_ND", "CL_Msk_TimingErr_TOF", "CL_Msk_TimingErr_TOI", "CL_Msk_TimingErr_TWF",
    "CL_Msk_TimingErr_TWI", "CL_Msk_TimingErr_TRV", "CL_Msk_TimingErr_TS1", "CL_Msk_TimingErr_TS2",
    "CL_Msk_TimingErr_TS3", "CL_Msk_TimingErr_TI", "CL_Msk_TimingErr_N1", "CL_Msk_TimingErr_N2",
    "CL_Msk_TimingErr_K", "CL_Msk_TimingErr_TT", "CL_Msk_TimingErr_dTT", "CL_Msk_TimingErr_TC",
    "CL_Msk_TimingErr_TF", "CL_Msk_TimingErr_TV", "CL_Msk_TimingErr_T3", "CL_Msk_Cfg_Status_Send_Dim",
    "CL_Msk_Cfg_Gps_Enable", "CL_Msk_Cfg_Gps_Send_Call", "CL_Msk_Cfg_Gps_Send_Ack", "CL_KeyDisp_Hanger_ClearDown",
    "CL_2T_ExoTimer", "CL_Comm_RS232C_FFSK", "CL_Comm_SdmOut", "CL_Scrm_Type", "CL_Scrm_GroupCode",
    "CL_Scrm_SyncCapture", "CL_Scrm_ToneStartTiming", "CL_Scrm_Code",
    // Clone information the radio's information block does not carry.
    "CL_CloneInfo_PllRef", "CL_CloneInfo_Esn",
    // The channel's scrambler code has no place in the channel record.
    "CL_Mch_Scrm_Code",
};

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A sheet reference: "[style]key,options".
struct SheetRef {
    std::string style, key, options;
};
SheetRef SplitRef(std::string ref) {
    SheetRef r;
    const size_t comma = ref.find(',');
    if (comma != std::string::npos) {
        r.options = ref.substr(comma + 1);
        ref.resize(comma);
    }
    if (!ref.empty() && ref[0] == '[') {
        const size_t close = ref.find(']');
        r.style = ref.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        ref = close == std::string::npos ? "" : ref.substr(close + 1);
    }
    r.key = ref;
    return r;
}

// Section keys of the overlay file in file order, up to "#End_Of_Ovl".
bool ReadKeys(const std::string& path, std::vector<std::string>& keys, std::vector<std::string>& duplicates) {
    // A FIFO or device would hang the read: regular files only.
    if (!IsRegularFile(path)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::set<std::string> seen;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The store reads a physical line longer than its limit as several
        // lines, each of which may be a header: see the keys it sees.
        for (size_t at = 0; at < line.size(); at += TextStore::kMaxLine) {
            const std::string piece = line.substr(at, TextStore::kMaxLine);
            if (piece.size() < 2 || piece[0] != '#') continue;
            std::string key = piece.substr(1);
            if (!seen.insert(key).second) {
                duplicates.push_back(key);
                continue;
            }
            keys.push_back(key);
            if (key == "End_Of_Ovl") return true;
        }
    }
    return true;
}

class Linter {
public:
    explicit Linter(TextStore& store) : store_(store) {}

    // Runs one check; a fatal stop inside it is recorded against the key.
    void Check(const std::string& what, const std::function<void()>& check) {
        ++checks_;
        try {
            check();
        } catch (const Stop& s) {
            const std::string line = what + ": " + OneLine(s.message);
            if (reported_.insert(line).second) {
                std::printf("%s\n", line.c_str());
                ++errors_;
            }
        }
    }

    // An error found by a check that does not stop the program.
    void Report(const std::string& what, const std::string& message) {
        Check(what, [&] { throw Stop{message}; });
    }

    void Sheet(const std::string& key, SheetKind kind, const std::string& options, ModelType model) {
        // Banks of one family lay out alike; each distinct request once.
        if (!sheets_.insert(key + "\n" + std::to_string(static_cast<int>(kind)) + "\n" + options + "\n" +
                            std::to_string(static_cast<int>(model)))
                 .second) {
            return;
        }
        Check(key, [&] {
            FixedWidthMeasurer measurer;
            SheetEnvironment env;
            env.model = model;
            env.measurer = &measurer;
            auto layout = MakeSheetLayout(kind, store_, key, env);
            layout->SetOptions(options);
            layout->Load();
        });
    }

    int Errors() const { return errors_; }
    int Checks() const { return checks_; }

private:
    TextStore& store_;
    std::set<std::string> reported_;
    std::set<std::string> sheets_;
    int errors_ = 0;
    int checks_ = 0;
};


bool HasSection(TextStore& store, const std::string& key) { return store.HasKey(key); }

// Line n of key, or nothing when the body ends before it (the next header).
bool BodyLine(TextStore& store, const std::string& key, int n, std::string& out) {
    return store.TryGetLine(key, n, out) && !(out.size() >= 1 && out[0] == '#');
}

// Every key the program asks for is there, with the lines it reads and the
// conversions its formats are filled with.
void CheckProgramKeys(Linter& lint, TextStore& store) {
    using overlay::KeyUse;
    for (const auto& k : overlay::ProgramKeys()) {
        const std::string key = k.key;
        auto need = [&](const std::string& section) {
            if (!HasSection(store, section)) {
                lint.Report(section, "missing: the program asks for this key");
                return false;
            }
            return true;
        };
        switch (k.use) {
        case KeyUse::Text:
        case KeyUse::Message: {
            if (!need(key)) break;
            std::string line;
            const int lines = k.use == KeyUse::Text ? k.lines : 1;
            for (int n = 0; n < lines; ++n) {
                if (!BodyLine(store, key, n, line)) {
                    lint.Report(key, "has " + std::to_string(n) + " line" + (n == 1 ? "" : "s") + ", the program reads " +
                                         std::to_string(lines));
                    break;
                }
            }
            if (k.formatLine >= 0 && BodyLine(store, key, k.formatLine, line)) {
                const std::string got = overlay::Conversions(line);
                const std::string want = k.format;
                if (want.compare(0, got.size(), got) != 0) {
                    lint.Report(key, "line " + std::to_string(k.formatLine) + " has the conversions '" + got +
                                         "'; the program fills it with '" + want + "'");
                }
            }
            break;
        }
        case KeyUse::Sheet:
            for (auto suffix : {overlay::kStyleSuffix, overlay::kBasicCellSuffix, overlay::kCellsSuffix}) {
                need(key + std::string(suffix));
            }
            break;
        case KeyUse::Outline:
            for (auto suffix : {overlay::kBasicCellSuffix, overlay::kBodySuffix}) need(key + std::string(suffix));
            break;
        case KeyUse::Model:
            need(std::string(overlay::kCellModelPrefix) + key);
            break;
        case KeyUse::BuiltIn:
            break;
        }
    }
}

// The cells of a cells section as the choice index reads them: every line
// up to the next header, parsed without model and with private counters.
template <typename F>
void ForEachCell(TextStore& store, const std::string& cellsKey, F&& f) {
    CellCounters counters{};
    CellSpec spec;
    std::string line;
    for (int n = 0; BodyLine(store, cellsKey, n, line); ++n) {
        if (!line.empty() && line[0] == ':') continue;
        std::string_view rest = line;
        do {
            spec.counters = &counters;
            rest = ParseCell(spec, rest, nullptr, &counters, false);
            f(spec, n);
        } while (!rest.empty());
    }
}

// Every choice list a setting label names: present, with entries of the
// list's kind, each value once and within what the setting's field holds.
// The label table says which lists its rows name and the values their
// fields hold; the key list says which pseudo-label answers each list.
void CheckChoiceLists(Linter& lint, TextStore& store) {
    struct Range {
        int min, max, label;
    };
    std::map<std::string, Range> named;
    for (const ListUse& use : ChoiceListsNamed()) {
        auto [it, fresh] = named.emplace(use.key, Range{use.minValue, use.maxValue, use.label});
        if (!fresh) {
            it->second.min = std::min(it->second.min, use.minValue);
            it->second.max = std::max(it->second.max, use.maxValue);
        }
    }
    std::set<std::string> listed;
    for (const auto& list : overlay::ChoiceLists()) listed.insert(list.key);
    for (const auto& [key, range] : named) {
        if (!listed.count(key)) {
            lint.Report(key, std::string("named by ") + LabelName(range.label) + " but missing from base/OverlayKeys");
        }
    }
    for (const auto& list : overlay::ChoiceLists()) {
        const std::string cells = std::string(list.key) + std::string(overlay::kCellsSuffix);
        const auto n = named.find(list.key);
        if (n == named.end()) {
            lint.Report(list.key, "listed in base/OverlayKeys, but no label names it");
            continue;
        }
        const Range range = n->second;
        const std::string by = std::string(" of ") + LabelName(range.label);
        if (!HasSection(store, cells)) {
            lint.Report(list.key, "missing: the choice list" + by);
            continue;
        }
        const int label = FindLabelId(overlay::KindLabelName(list.kind));
        lint.Check(list.key, [&] {
            std::map<int, int> seen;
            ForEachCell(store, cells, [&](const CellSpec& cell, int line) {
                if (cell.label != label) return;
                if (++seen[cell.index] == 2) {
                    throw Stop{"value " + std::to_string(cell.index) + " is listed twice (line " +
                               std::to_string(line) + ")"};
                }
                if (cell.index < range.min || cell.index > range.max) {
                    throw Stop{"value " + std::to_string(cell.index) + " does not fit the field" + by + " (" +
                               std::to_string(range.min) + "-" + std::to_string(range.max) + ")"};
                }
            });
            if (seen.empty()) {
                throw Stop{std::string("no entry: its cells must carry ") + overlay::KindLabelName(list.kind) +
                           " with the value as index"};
            }
        });
    }
}

struct TreeNode {
    std::string caption;
    std::string ref;
    bool hasCell;
};

void CollectNodes(const std::vector<OutlineItem>& items, std::vector<TreeNode>& out) {
    for (const auto& i : items) {
        out.push_back({i.cell ? i.cell->Text() : "", i.cell ? i.cell->parameter : "", i.cell != nullptr});
        CollectNodes(i.children, out);
    }
}

// The sheet of every tree node exists and lays out on every model, the
// bank branches the tree adds included; every warning check names a sheet
// that a tree node opens, or its mark would never show.
void CheckTree(Linter& lint, TextStore& store) {
    const std::string tree = "GI_Tree_Main";
    if (!HasSection(store, tree + std::string(overlay::kBodySuffix))) return;  // reported with the keys
    std::vector<TreeNode> nodes;
    lint.Check(tree, [&] {
        Outline outline(store, tree);
        CollectNodes(outline.Items(), nodes);
    });
    // The branches, as the tree fills them for each model and memory mode.
    std::map<std::string, std::string> formats;
    for (const auto& k : overlay::ProgramKeys()) {
        std::string line;
        if (!deftext::StartsWith(k.key, "GI_Tree_Branch_")) continue;
        if (!BodyLine(store, k.key, 0, line)) continue;  // reported with the keys
        const std::string got = overlay::Conversions(line);
        if (std::string(k.format).compare(0, got.size(), got) != 0) continue;  // reported with the keys
        formats[k.key] = line;
    }
    std::vector<std::pair<TreeNode, ModelType>> branches;
    for (int m = 0; m < kModelCount; ++m) {
        const ModelType model = ModelFromInt(m);
        const char* family = IsLmrModel(model) ? "Lmr" : "Pmr";
        const int banks = Is128Model(model) ? 8 : 16;
        std::vector<std::string> lines;
        char buf[TextStore::kMaxLine + 1];
        auto add = [&](const char* key, auto... args) {
            auto f = formats.find(key);
            if (f == formats.end()) return;
            std::snprintf(buf, sizeof buf, f->second.c_str(), args...);
            lines.push_back(buf);
        };
        add("GI_Tree_Branch_Mch_BankOperation", banks, 17);
        add("GI_Tree_Branch_Mch_Free", family, Is128Model(model) ? 128 : 256, 17);
        for (int b = 0; b < banks; ++b) add("GI_Tree_Branch_Mch_Bank", b, family, 16, b, b * 16);
        for (const auto& line : lines) {
            lint.Check(tree, [&] {
                CellSpec spec;
                const std::string_view body = std::string_view(line).substr(std::min(line.find('+'), line.size()));
                ParseCell(spec, body.empty() ? body : body.substr(1), nullptr, nullptr, false);
                branches.push_back({{spec.Text(), spec.parameter, true}, model});
            });
        }
    }
    std::set<std::string> refs;
    auto visit = [&](const TreeNode& node, int firstModel, int lastModel) {
        if (node.ref.empty()) {
            lint.Report(tree, "node '" + node.caption + "' opens no sheet (printing all sheets would stop on it)");
            return;
        }
        refs.insert(Lower(node.ref));
        const SheetRef r = SplitRef(node.ref);
        for (auto suffix : {overlay::kStyleSuffix, overlay::kBasicCellSuffix, overlay::kCellsSuffix}) {
            if (!HasSection(store, r.key + std::string(suffix))) {
                lint.Report(tree, "node '" + node.caption + "' opens '" + r.key + "', which is not defined");
                return;
            }
        }
        const SheetKind kind = SheetKindOfStyle(r.style);
        for (int m = firstModel; m <= lastModel; ++m) lint.Sheet(r.key, kind, r.options, ModelFromInt(m));
    };
    for (const auto& n : nodes) visit(n, 0, kModelCount - 1);
    // The bank branches hang below this node; without it no channel sheet
    // can be reached.
    if (!nodes.empty() && std::none_of(nodes.begin(), nodes.end(), [](const TreeNode& n) { return n.ref == "GI_Sheet_Mch_Top"; })) {
        lint.Report(tree, "no node opens 'GI_Sheet_Mch_Top', the node the memory channel branches are added to");
    }
    for (const auto& b : branches) visit(b.first, static_cast<int>(b.second), static_cast<int>(b.second));

    std::string line;
    for (int n = 0; BodyLine(store, "GI_WarningCheckList", n, line); ++n) {
        lint.Check("GI_WarningCheckList", [&] {
            CellSpec spec;
            ParseCell(spec, line, nullptr, nullptr, false);
            if (spec.parameter.empty()) throw Stop{"line " + std::to_string(n) + " names no sheet"};
            if (!refs.count(Lower(spec.parameter))) {
                throw Stop{"line " + std::to_string(n) + " names '" + spec.parameter + "', which no tree node opens"};
            }
        });
    }
}

// Every label is placed on some sheet, menu, tool bar, tree or check list,
// unless it is one of the deliberately unplaced labels.
void CheckPlacedLabels(Linter& lint, TextStore& store, const std::vector<std::string>& keys) {
    std::vector<std::string> where(kLabelCount);
    auto place = [&](int label, const std::string& key) {
        if (label >= 0 && label < kLabelCount && where[static_cast<size_t>(label)].empty()) {
            where[static_cast<size_t>(label)] = key;
        }
    };
    for (const auto& key : keys) {
        const bool cells = EndsWith(key, std::string(overlay::kCellsSuffix)) ||
                           EndsWith(key, std::string(overlay::kBasicCellSuffix));
        const bool body = EndsWith(key, std::string(overlay::kBodySuffix));
        const bool branch = deftext::StartsWith(key, "GI_Tree_Branch_");
        if (!cells && !body && !branch && key != "GI_WarningCheckList") continue;
        // Broken mark-up is reported by the definition checks; here a
        // section that stops only places nothing further.
        try {
            CellCounters counters{};
            std::string line;
            for (int n = 0; BodyLine(store, key, n, line); ++n) {
                if (!line.empty() && line[0] == ':') continue;
                std::string_view rest = line;
                if (body || branch) {
                    const size_t plus = rest.find('+');
                    rest = plus == std::string::npos ? std::string_view() : rest.substr(plus + 1);
                    if (branch) {
                        // A format: its "%%" are single percent signs once filled.
                        std::string filled;
                        for (size_t i = 0; i < rest.size(); ++i) {
                            if (rest[i] == '%' && i + 1 < rest.size() && rest[i + 1] == '%') ++i;
                            filled += rest[i];
                        }
                        CellSpec spec;
                        ParseCell(spec, filled, nullptr, nullptr, false);
                        place(spec.label, key);
                        break;
                    }
                }
                CellSpec spec;
                do {
                    rest = ParseCell(spec, rest, nullptr, cells ? &counters : nullptr, false);
                    place(spec.label, key);
                } while (cells && !rest.empty());
            }
        } catch (const Stop&) {
        }
    }
    std::set<int> unplaced;
    for (const char* name : kUnplacedLabels) unplaced.insert(FindLabelId(name));
    for (int label = 0; label < kLabelCount; ++label) {
        const std::string& at = where[static_cast<size_t>(label)];
        if (unplaced.count(label)) {
            if (!at.empty()) {
                lint.Report(LabelName(label), "is listed as deliberately unplaced, but '" + at + "' places it");
            }
        } else if (at.empty()) {
            lint.Report(LabelName(label), "no sheet, menu, tool bar or tree places this label");
        }
    }
}

int Run(CliContext& ctx) {
    if (!ctx.args.empty()) {
        std::fprintf(stderr, "usage: ktr3300-cli lint\n");
        return kCliUsageError;
    }
    const std::string path = Globals().overlayPath.empty() ? OverlayFileName() : Globals().overlayPath;
    std::vector<std::string> keys, duplicates;
    if (!ReadKeys(path, keys, duplicates)) {
        std::fprintf(stderr, "ktr3300-cli lint: cannot read '%s'\n", path.c_str());
        return 1;
    }
    for (const auto& d : duplicates) std::printf("warning: '%s' is defined again; the first definition wins\n", d.c_str());

    FatalHandler previous = SetFatalHandler([](const std::string& message) { throw Stop{message}; });
    TextStore& store = AppText();
    Linter lint(store);
    const std::set<std::string> keySet(keys.begin(), keys.end());

    for (const auto& key : keys) {
        if (deftext::StartsWith(key, "CellModel_")) {
            lint.Check(key, [&] {
                CellSpec spec;
                CellCounters counters{};
                spec.counters = &counters;
                ApplyAttributes(spec, store.GetText(key));
            });
        } else if (EndsWith(key, "_Cells")) {
            lint.Sheet(key.substr(0, key.size() - 6), SheetKind::Plain, "", ModelType::Lmr128);
        } else if (EndsWith(key, "_Body")) {
            const std::string name = key.substr(0, key.size() - 5);
            lint.Check(name, [&] {
                Outline outline(store, name);
                // Tree nodes name the sheets they open: check those as the
                // program would open them, on every model.
                std::vector<const OutlineItem*> stack;
                for (const auto& i : outline.Items()) stack.push_back(&i);
                while (!stack.empty()) {
                    const OutlineItem* item = stack.back();
                    stack.pop_back();
                    for (const auto& c : item->children) stack.push_back(&c);
                    std::string ref = item->cell->parameter;
                    if (ref.empty() || (ref[0] != '[' && !deftext::StartsWith(ref, "GI_Sheet_"))) continue;
                    std::string style;
                    if (ref[0] == '[') {
                        const size_t close = ref.find(']');
                        style = ref.substr(1, close == std::string::npos ? std::string::npos : close - 1);
                        ref = close == std::string::npos ? "" : ref.substr(close + 1);
                    }
                    const size_t comma = ref.find(',');
                    const std::string sheet = ref.substr(0, comma);
                    const std::string options = comma == std::string::npos ? "" : ref.substr(comma + 1);
                    const SheetKind kind = SheetKindOfStyle(style);
                    for (int m = 0; m < (kind == SheetKind::Plain ? 1 : kModelCount); ++m) {
                        lint.Sheet(sheet, kind, options, ModelFromInt(m));
                    }
                }
            });
        }
    }
    // The bit dialog's built-in sheet includes models of the overlay.
    lint.Check(BitDialogDefinition::kSheetKey, [&] {
        BitDialogDefinition def(0, 7);
        SheetEnvironment env;
        FixedWidthMeasurer measurer;
        env.measurer = &measurer;
        SheetLayout layout(def.Store(), BitDialogDefinition::kSheetKey, env);
        layout.Load();
    });

    CheckProgramKeys(lint, store);
    CheckChoiceLists(lint, store);
    CheckTree(lint, store);
    CheckPlacedLabels(lint, store, keys);

    SetFatalHandler(std::move(previous));
    std::printf("lint: %d error%s in %d checks\n", lint.Errors(), lint.Errors() == 1 ? "" : "s", lint.Checks());
    return lint.Errors() == 0 ? 0 : 1;
}

CliRegistrar reg{{"lint", "lint", "check every definition of the overlay and that every key, choice list and label the program needs is there; report all errors",
                  &Run}};

}  // namespace
