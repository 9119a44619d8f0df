// ktr3300-cli sheet: lays out a sheet of the overlay and prints its grid.
#include "cli/Command.h"
#include "cli/CloneFileOutput.h"

#include "definitions/SheetLayout.h"
#include "base/TextStore.h"
#include "base/TextUtil.h"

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

int Usage(const std::string& why) {
    std::fprintf(stderr, "ktr3300-cli sheet: %s\n", why.c_str());
    std::fprintf(stderr, "usage: ktr3300-cli sheet KEY [--model N] [--bank COUNT,BANK,FIRST] [--style St_ChBank|St_Common]\n");
    return kCliUsageError;
}

// Channels per bank: a real bank has at most 256; more would only make the
// layout stop on a sheet too large to hold.
constexpr long kMaxBankCount = 1024;
constexpr long kMaxBankNumber = 99999;

// "COUNT,BANK,FIRST": three decimal numbers, COUNT at least 1. The sheet
// itself reads anything (empty or wrong parts as 0); a typed value is checked.
bool ValidBank(const std::string& text) {
    long values[3] = {0, 0, 0};
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t comma = text.find(',', start);
        if ((i < 2) == (comma == std::string::npos)) return false;
        const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (part.empty() || part.size() > 5) return false;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
        }
        values[i] = std::stol(part);
        start = comma + 1;
    }
    return values[0] >= 1 && values[0] <= kMaxBankCount && values[1] <= kMaxBankNumber;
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
            if (!ValidBank(bank)) return Usage("--bank takes COUNT,BANK,FIRST (decimal numbers, COUNT 1-1024)");
        } else if (a == "--style" && hasValue) {
            style = ctx.args[++i];
            if (style != "St_ChBank" && style != "St_Common")
                return Usage("--style takes St_ChBank or St_Common, not '" + style + "'");
        } else if (!a.empty() && a[0] != '-' && key.empty()) {
            key = a;
        } else {
            return Usage("unexpected argument '" + a + "'");
        }
    }
    if (key.empty()) return Usage("a sheet key is needed");

    TextStore& store = AppText();
    for (const char* suffix : {"_Style", "_BasicCell", "_Cells"}) {
        if (!store.HasKey(key + suffix)) {
            // A key the overlay does not define is a wrong argument, not a
            // broken overlay: say so instead of the program's fatal stop.
            return Usage("the overlay has no section '" + key + suffix + "'");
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
