// Costs the editing and comparing features add: the undo step taken after
// every cell action (a scan of the 16 KiB image), and a whole comparison of
// two images on the shipped overlay (every sheet of the tree, both images).
#include "base/TextStore.h"
#include "radio/ChannelRecord.h"
#include "shell/ImageCompare.h"
#include "shell/ImageHistory.h"
#include "shell/RadioModel.h"
#include "support/RecordTestSupport.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

void BM_UndoStepOfOneByte(benchmark::State& state) {
    ModelDocument doc;
    doc.model = ModelType::Lmr256;
    doc.working = ShippedInitialImage(ModelType::Lmr256);
    ImageHistory history(doc, {});
    uint8_t v = 0;
    for (auto _ : state) {
        doc.working.SetByte(0x2400, ++v);
        benchmark::DoNotOptimize(history.Record("Edit"));
    }
    state.counters["steps"] = history.Stack().count();
}
BENCHMARK(BM_UndoStepOfOneByte);

void BM_UnchangedImageCheck(benchmark::State& state) {
    ModelDocument doc;
    doc.working = ShippedInitialImage(ModelType::Lmr256);
    ImageHistory history(doc, {});
    for (auto _ : state) benchmark::DoNotOptimize(history.Record("Edit"));  // the periodic tick's check
}
BENCHMARK(BM_UnchangedImageCheck);

void BM_CompareTwoImages(benchmark::State& state) {
    TextStore store;
    store.SetSourceFile(BuiltDataPath("KTR3300.OVL"));
    TextStore* previous = SetAppText(&store);
    const EepromImage before = ShippedInitialImage(ModelType::Lmr256);
    EepromImage after = before;
    ChannelRecord rec(&after);
    for (int row : {0, 17, 200}) {
        rec.LoadRecord(ChannelKindOf(ModelType::Lmr256), row);
        MakeChannel(rec, 145000000 + 12500 * row, "CH");
        rec.StoreRecord(0, row);
    }
    size_t lines = 0;
    for (auto _ : state) lines = CompareImages(store, ModelType::Lmr256, before, after).size();
    state.counters["differences"] = static_cast<double>(lines);
    SetAppText(previous);
}
BENCHMARK(BM_CompareTwoImages)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
