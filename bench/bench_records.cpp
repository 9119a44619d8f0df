// Image normalisation of a full 256-channel image, and decoding every
// channel row (a sheet repaint decodes each visible row on every paint).
#include "radio/ChannelRecord.h"
#include "radio/FactoryImage.h"
#include "shell/RadioModel.h"

#include <benchmark/benchmark.h>

namespace {
// Starts from the factory image prepared against itself, then fills all 256 rows: every seventh
// row flagged, receive cycling through 8 frequencies with transmit equal, and scan lists from row
// * 37 modulo 1024 (row 30 gives 1110 - 1024 = 86).
EepromImage FullImage(ModelType m) {
    EepromImage image = BuildFactoryImage(m);
    PrepareImage(image, image, m);
    ChannelRecord rec(&image);
    for (int row = 0; row < 256; ++row) {
        rec.LoadRecord(ChannelKindOf(m), row);
        rec.used = true;
        rec.flags = row % 7 == 0 ? 1 : 0;
        rec.rxFrequency = 446006250 + 12500 * (row % 8);
        rec.txFrequency = rec.rxFrequency;
        rec.rxTone = ToneSetting{true, row % 2 == 1, false, row % 50, 0x13};
        rec.scanLists = static_cast<uint16_t>(row * 37 % 1024);
        rec.SetName("CHANNEL " + std::to_string(row));
        rec.StoreRecord(0, row);
    }
    return image;
}

void BM_PrepareImage(benchmark::State& state) {
    const ModelType m = static_cast<ModelType>(state.range(0));
    // The reference image is the factory image prepared once, built outside the timed loop.
    const EepromImage initial = [&] {
        EepromImage i = BuildFactoryImage(m);
        PrepareImage(i, i, m);
        return i;
    }();
    const EepromImage full = FullImage(m);
    EepromImage work;
    for (auto _ : state) {
        // Timing pauses during the copy, so only the preparation of the full image against the
        // reference is measured.
        state.PauseTiming();
        work = full;
        state.ResumeTiming();
        PrepareImage(work, initial, m);
        benchmark::DoNotOptimize(work.Data());
    }
    // Labels each result with the model's name.
    state.SetLabel(ModelName(m));
}
BENCHMARK(BM_PrepareImage)->Arg(static_cast<int>(ModelType::Lmr256))->Arg(static_cast<int>(ModelType::NurvPmr))
    ->Unit(benchmark::kMicrosecond);

// Decodes all 256 rows of a full image per iteration and counts the ones in use, as a sheet
// repaint would.
void BM_DecodeAllChannels(benchmark::State& state) {
    const EepromImage full = FullImage(ModelType::Pmr256);
    EepromImage image = full;
    ChannelRecord rec(&image);
    for (auto _ : state) {
        int used = 0;
        for (int row = 0; row < 256; ++row) {
            rec.LoadRecord(kind::ChannelPmr, row);
            used += rec.used;
        }
        benchmark::DoNotOptimize(used);
    }
    // 256 decoded rows per iteration.
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_DecodeAllChannels)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
