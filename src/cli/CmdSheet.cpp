// ktr3300-cli sheet: lays out a sheet of the overlay and prints its grid.
#include "cli/Command.h"

#include "definitions/SheetLayout.h"
#include "definitions/TextStore.h"
#include "definitions/TextUtil.h"

#include <cstdio>
#include <string>

namespace {

std::string CellText(const CellSpec& cell) {
    std::string out;
    if (cell.label != kLabelNone) {
        out = std::string(LabelName(cell.label)) + "[" + std::to_string(cell.index) + "]";
    } else {
        for (char c : cell.Text()) {
            if (c == '\n') out += "\\n";
            else out.push_back(c);
        }
    }
    if (cell.Selectable()) out += "*";
    return out;
}

int Usage(const char* why) {
    std::fprintf(stderr, "ktr3300-cli sheet: %s\n", why);
    std::fprintf(stderr, "usage: ktr3300-cli sheet KEY [--model N] [--bank COUNT,BANK,FIRST] [--style St_ChBank|St_Common]\n");
    return 2;
}

int Run(CliContext& ctx) {
    std::string key;
    std::string style;
    std::string bank;
    int model = 0;
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        const bool hasValue = i + 1 < ctx.args.size();
        if (a == "--model" && hasValue) {
            const std::string& v = ctx.args[++i];
            if (v.size() != 1 || v[0] < '0' || v[0] > '5') return Usage("--model takes a model number 0-5");
            model = v[0] - '0';
        } else if (a == "--bank" && hasValue) {
            bank = ctx.args[++i];
        } else if (a == "--style" && hasValue) {
            style = ctx.args[++i];
        } else if (!a.empty() && a[0] != '-' && key.empty()) {
            key = a;
        } else {
            return Usage(("unexpected argument '" + a + "'").c_str());
        }
    }
    if (key.empty()) return Usage("a sheet key is needed");

    TextStore& store = AppText();
    for (const char* suffix : {"_Style", "_BasicCell", "_Cells"}) {
        if (!store.HasKey(key + suffix)) {
            std::fprintf(stderr, "ktr3300-cli sheet: the overlay has no section '%s%s'\n", key.c_str(), suffix);
            return 1;
        }
    }

    FixedWidthMeasurer measurer;
    SheetEnvironment env;
    env.model = ModelFromInt(model);
    env.measurer = &measurer;
    auto layout = MakeSheetLayout(SheetKindOfStyle(style), store, key, env);
    if (!bank.empty()) layout->SetOptions("Bank " + bank);
    layout->Load();

    std::printf("columns %d rows %d fixed-columns %d fixed-rows %d\n", layout->ColumnCount(), layout->RowCount(),
                layout->FixedColumns(), layout->FixedRows());
    for (int r = 0; r < layout->RowCount(); ++r) {
        std::string line;
        for (int c = 0; c < layout->CellsInRow(r); ++c) {
            if (c > 0) line += " | ";
            line += CellText(layout->CellAt(c, r));
        }
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

CliRegistrar reg{{"sheet", "sheet KEY [--model N] [--bank C,B,F] [--style S]",
                  "lay out a sheet of the overlay for a model and print its grid", &Run}};

}  // namespace
