// Painting the setting cells of a 256-channel memory sheet through their
// label rows: every choice column of every channel, each call decoding the
// channel record as a dispatch does (display text and marks, no canvas).
#include "cells/LabelTable.h"
#include "cells/MskAddressPlan.h"
#include "cells/SettingRows.h"
#include "definitions/CellSpec.h"
#include "definitions/ChoiceIndex.h"
#include "definitions/NameTables.h"
#include "radio/ChannelRecord.h"
#include "radio/FactoryImage.h"
#include "support/EveryListOverlay.h"
#include "support/LineStore.h"

#include <benchmark/benchmark.h>


namespace {


// Setup before the timed loop writes all 256 channel records into the factory image. The label
// list is built once from the label rows, and the model facts that do not depend on the channel
// are filled in once.
void BM_MemorySheetSettingCells(benchmark::State& state) {
    const ModelType m = ModelType::NurvPmr;
    EepromImage image = BuildFactoryImage(m);
    ChannelRecord setup(&image);
    // Each row is given the same receive and transmit frequency. Its signalFlags alternate 0 and 1
    // by row parity, so half the channels take the digital path. optionB varies by row (row 3
    // gives 2931; row 255 gives 249135, which the 16-bit cast wraps to 52527), so cells do not all
    // decode the same value.
    for (int row = 0; row < 256; ++row) {
        setup.LoadRecord(ChannelKindOf(m), row);
        setup.used = true;
        setup.rxFrequency = setup.txFrequency = 446006250;
        setup.signalFlags = row % 2;
        setup.optionB = static_cast<uint16_t>(row * 977);
        setup.StoreRecord(0, row);
    }
    LineStore lines(OverlayWithEveryList());
    ChoiceIndex choices(&lines.Store());
    std::vector<int> labels;
    // Only rows of a channel record kind whose codec orders before Codec::Frequency are kept, and
    // the scrambler code field is dropped. The kept labels are the columns painted for every
    // channel.
    for (const auto& row : LabelRows())
        if (IsChannelKind(row.recordKind) && row.codec < Codec::Frequency && row.field != RecField::ScramblerCode)
            labels.push_back(row.label);

    ModelFacts facts;
    facts.model = m;
    facts.isNurv = true;
    facts.bankMode = !(image.GetByte(0x61) & 0x04);
    // The record load, address plan and facts are rebuilt inside the timed loop for every cell, so
    // the measured time covers the per-cell decoding and not just ServeSettingRow.
    for (auto _ : state) {
        for (int channel = 0; channel < 256; ++channel) {
            for (int label : labels) {
                CellSpec spec;
                spec.category = 2;
                spec.label = label;
                spec.index = channel;
                CellContext ctx;
                ctx.definition = &spec;
                ctx.resultLabel = label;
                ctx.resultIndex = channel;
                ChannelRecord record(&image);
                record.LoadRecord(ChannelKindOf(m), channel);
                MskAddressPlan plan(image);
                // The facts are copied per cell so the flags derived from this channel do not
                // carry into the next one. With the setup above, channel 3 (signalFlags 1) is
                // digital and channel 2 (signalFlags 0) is analogue.
                ModelFacts f = facts;
                f.digital = record.signalFlags & 1;
                f.analogue = !f.digital;
                f.digitalOption = record.signalFlags & 4;
                CellCall call{ctx, image, record, plan, lines.Store(), choices, nullptr, f, ChannelKindOf(m)};
                ServeSettingRow(call, label);
                // Keeps the produced display text observable so the optimiser cannot drop the call
                // that fills it.
                benchmark::DoNotOptimize(ctx.displayText.data());
            }
        }
    }
    // Cells painted per iteration: 256 channels times the kept labels, so 20 labels give 5120.
    state.counters["cells"] = static_cast<double>(256 * labels.size());
    // The rate flag multiplies by iterations and divides by elapsed time, giving cells per second.
    // The invert flag turns that into time per cell.
    state.counters["per_cell_ns"] = benchmark::Counter(static_cast<double>(256 * labels.size()),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_MemorySheetSettingCells)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
