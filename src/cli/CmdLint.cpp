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
#include "base/FatalStop.h"
#include "base/RegularFile.h"

#include <cstdio>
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

    void Sheet(const std::string& key, SheetKind kind, const std::string& options, ModelType model) {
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
    int errors_ = 0;
    int checks_ = 0;
};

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

    SetFatalHandler(std::move(previous));
    std::printf("lint: %d error%s in %d checks\n", lint.Errors(), lint.Errors() == 1 ? "" : "s", lint.Checks());
    return lint.Errors() == 0 ? 0 : 1;
}

CliRegistrar reg{{"lint", "lint", "check every sheet, outline and cell model of the overlay and report all errors",
                  &Run}};

}  // namespace
