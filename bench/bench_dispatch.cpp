// Painting a 256-channel memory sheet through the cell dispatcher: every
// cell of 20 channel columns, display text and marks only (no canvas), as
// the grid asks for them. Reported per cell and per whole sheet.
#include "cells/CellDispatcher.h"
#include "cells/CellLabels.h"
#include "cells/LabelTable.h"
#include "definitions/CellSpec.h"
#include "definitions/ChoiceIndex.h"
#include "definitions/NameTables.h"
#include "radio/ChannelRecord.h"
#include "radio/FactoryImage.h"
#include "shell/DocumentHost.h"
#include "support/EveryListOverlay.h"
#include "support/LineStore.h"

#include <benchmark/benchmark.h>


namespace {

// Every list the label table names, the title and the typed tone items.
std::vector<std::string> Overlay() {
    std::vector<std::string> lines = OverlayWithEveryList();
    lines.insert(lines.end(), {"#GI_Sys_AppTitle", "Bench", "#GI_AppItem_Ctcss"});
    for (int i = 0; i < 53; ++i) lines.push_back(std::to_string(670 + 10 * i));
    lines.push_back("#");
    return lines;
}

// The factory image of a model as a document, served without a window.
struct BenchDocument {
    explicit BenchDocument(ModelType m) {
        doc.model = m;
        doc.working = BuildFactoryImage(m);
        doc.initial = doc.working;
    }
    ModelDocument doc;
    DocumentHost host{doc};
};

// The columns of a realistic memory sheet.
const int kColumns[] = {cl::CL_Mch_No,   cl::CL_Mch_CH_Atr,   cl::CL_Mch_Inh,     cl::CL_Mch_Freq_R,
                        cl::CL_Mch_Freq_T, cl::CL_Mch_TxInh,  cl::CL_Mch_Nar,     cl::CL_Mch_CTone_R,
                        cl::CL_Mch_CTone_T, cl::CL_Mch_Text,  cl::CL_Mch_Tot,     cl::CL_Mch_RfPo,
                        cl::CL_Mch_Lockout, cl::CL_Mch_ScanList, cl::CL_Mch_ScanInc, cl::CL_Mch_AutoReset,
                        cl::CL_Mch_Log,    cl::CL_Mch_Moni,   cl::CL_Mch_Sel,     cl::CL_Mch_ChMute};

void BM_PaintMemorySheet(benchmark::State& state) {
    const auto model = static_cast<ModelType>(state.range(0));
    BenchDocument bench(model);
    DocumentHost& host = bench.host;
    ChannelRecord setup(&host.WorkingImage());
    // Most channels in use, a few empty ones as in a real radio.
    for (int row = 0; row < 256; ++row) {
        if (row % 16 == 15) continue;
        setup.LoadRecord(ChannelKindOf(model), row);
        setup.used = true;
        setup.rxFrequency = 446006250 + 12500 * row;
        setup.txFrequency = row % 3 ? setup.rxFrequency : setup.rxFrequency + 5000000;
        setup.SetName("CH" + std::to_string(row));
        setup.signalFlags = row % 2;
        setup.optionB = static_cast<uint16_t>(row * 977);
        setup.StoreRecord(0, row);
    }
    LineStore lines(Overlay());
    ChoiceIndex choices(&lines.Store());
    CellDispatcher dispatcher(host, lines.Store(), choices);
    CellSpec spec;
    spec.category = ct::CT_Mch;
    int64_t cells = 0;
    size_t shown = 0;
    for (auto _ : state) {
        for (int channel = 0; channel < 256; ++channel) {
            for (int label : kColumns) {
                spec.label = label;
                spec.index = channel;
                CellContext ctx;
                ctx.definition = &spec;
                dispatcher.DispatchCell(ctx, false);
                shown += ctx.displayText.size() + ctx.flags;
                ++cells;
            }
        }
    }
    benchmark::DoNotOptimize(shown);
    // Seconds per cell (shown with an SI prefix, "u" = microseconds).
    state.counters["per_cell"] =
        benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(cells);
}
BENCHMARK(BM_PaintMemorySheet)->Arg(static_cast<int>(ModelType::Lmr256))->Arg(static_cast<int>(ModelType::NurvPmr))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
