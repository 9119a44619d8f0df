// Time to lay out a 256-channel memory sheet: sheets are re-parsed every
// time they are shown, so this is paid on every sheet switch.
#include "definitions/SheetLayout.h"
#include "base/TextStore.h"
#include "definitions/ui/FontConvert.h"
#include "support/LineStore.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// About 40 columns: a fixed attribute column, then settings separated by
// one-pixel rules, each with a header cell; a one-line loop body.
std::vector<std::string> MemorySheetLines() {
    // Each name adds one column pair to both template rows. With 20 names the rows grow by 40
    // cells beyond their first one.
    static const char* const labels[] = {
        "CL_Mch_No",      "CL_Mch_Inh",     "CL_Mch_Freq_R",  "CL_Mch_Freq_T",    "CL_Mch_TxInh",
        "CL_Mch_Nar",     "CL_Mch_CTone_R", "CL_Mch_CTone_T", "CL_Mch_Text",      "CL_Mch_Tot",
        "CL_Mch_RfPo",    "CL_Mch_Lockout", "CL_Mch_ScanList", "CL_Mch_ScanInc",  "CL_Mch_AutoReset",
        "CL_Mch_2Tone",   "CL_Mch_Log",     "CL_Mch_Moni",    "CL_Mch_Msk_Sig",   "CL_Mch_Msk_Rpt"};
    // The header row starts with a single header cell. The body row starts with the attribute cell
    // bound to the loop's channel, @ch0.
    std::string header = "{($Hd)}\\_", body = "{($Hd)T(%CT_Mch.CL_Mch_CH_Atr[@ch0])}";
    for (const char* l : labels) {
        // l + 7 skips the 7-character "CL_Mch_" prefix, so "CL_Mch_Freq_R" gets the header caption
        // "Freq_R".
        header += std::string("|{($Rule)}|{($Hd)}") + (l + 7);
        // Every setting cell is preceded by a rule cell, using the edit model with a fixed format
        // string after it.
        body += std::string("|{($Rule)}|{($Ed)^(%") + l + "[@ch0])}000.00000";
    }
    // The sections are keyed by '#' lines: style, basic cell, the cell rows with the body row
    // between the loop markers, and one cell model for each $ name the cells use (Basic, Hd, Ed,
    // Rule).
    return {"#M_Style",
            "(TitleString=Memory Channels)(TitleColor=clNavy)(FixedCols=2)(FixedRows=1)(MultiSelect=Line)",
            "#M_BasicCell",
            "{($Basic)}",
            "#M_Cells",
            header,
            ":(LoopFrom)",
            body,
            ":(LoopTo)",
            "#",
            "#CellModel_Basic",
            "<-(Color=clWindow)(Font=DEFAULT_CHARSET,,clWindowText,-17,,,)(PopupMenu=GI_PMenu_Edit)",
            "#CellModel_Hd",
            "^-WH(Color=clBtnFace)(Font=,,clBtnText,,,fsBold,)",
            "#CellModel_Ed",
            "S<-WHB",
            "#CellModel_Rule",
            "(Color=clBtnShadow)"};
}

// Each iteration constructs, configures and loads a new layout, so every timed pass parses the
// sheet text again from the store.
void LayOut(benchmark::State& state, TextStore& store, const std::string& key, const TextMeasurer& measurer) {
    SheetEnvironment env;
    env.model = ModelType::Lmr256;
    env.measurer = &measurer;
    int columns = 0;
    for (auto _ : state) {
        ProductMemoryChannelLayout layout(store, key, env);
        layout.SetOptions("Bank 256,0,1");
        layout.Load();
        // Kept from the last iteration only to report it as the "columns" counter after the loop.
        columns = layout.ColumnCount();
        // Reading the bottom-right cell makes the loaded layout's result observable, so the load
        // cannot be optimised away.
        benchmark::DoNotOptimize(layout.CellAt(columns - 1, layout.RowCount() - 1).index);
    }
    state.counters["columns"] = columns;
}

void BM_MemorySheet256_FixedMeasurer(benchmark::State& state) {
    LineStore store(MemorySheetLines(), true);
    FixedWidthMeasurer measurer;
    // The key "M" selects the sections named "#M_..." in the generated lines.
    LayOut(state, store.Store(), "M", measurer);
}
BENCHMARK(BM_MemorySheet256_FixedMeasurer)->Unit(benchmark::kMillisecond);

void BM_MemorySheet256_QtMeasurer(benchmark::State& state) {
    LineStore store(MemorySheetLines(), true);
    // The Qt measurer relies on the QGuiApplication that main creates before any benchmark runs.
    QtTextMeasurer measurer;
    LayOut(state, store.Store(), "M", measurer);
}
BENCHMARK(BM_MemorySheet256_QtMeasurer)->Unit(benchmark::kMillisecond);

// The shipped overlay's widest memory channel sheet (PMR), read from the file.
void BM_ShippedMemorySheet256(benchmark::State& state) {
    TextStore store;
    store.SetSourceFile(BuiltDataPath("KTR3300.OVL"));
    // The overlay store is installed as the program's text store only for this run.
    TextStore* previous = SetAppText(&store);
    FixedWidthMeasurer measurer;
    LayOut(state, store, "GI_Sheet_Mch_Pmr", measurer);
    // The previous store is restored because the local one is destroyed on return and must not
    // stay installed.
    SetAppText(previous);
}
BENCHMARK(BM_ShippedMemorySheet256)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The final argument 0 keeps a platform the caller already set. Otherwise offscreen is used,
    // so the application starts without a display; this must happen before the application is
    // constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
