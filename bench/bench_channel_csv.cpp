// Channels as CSV: the export of every channel of a 256-channel radio, and
// the import of such a list, which types ten cells a row through the cell
// dispatcher (what File > Import channels waits for).
#include "base/TextStore.h"
#include "radio/ChannelRecord.h"
#include "shell/CellTyping.h"
#include "shell/ChannelCsv.h"
#include "shell/RadioModel.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr ModelType kModel = ModelType::Lmr256;

// Every row of the model in use, 12.5 kHz apart, with a tone and a name.
std::vector<std::string> FullList(bool bankMode) {
    std::vector<std::string> lines{kChannelCsvHeader};
    for (int row = 0; row < ChannelCountOf(kModel); ++row) {
        const std::string bank = bankMode ? std::to_string(row / 16) : "";
        lines.push_back(std::to_string(row) + "," + bank + "," + std::to_string(145000000 + 12500 * row) + "," +
                        std::to_string(145000000 + 12500 * row) + ",C9,off,\"CH" + std::to_string(row) +
                        "\",0,0,0");
    }
    return lines;
}

struct Fixture {
    TextStore store;
    TextStore* previous;
    ModelDocument doc;
    Fixture() {
        store.SetSourceFile(BuiltDataPath("KTR3300.OVL"));
        previous = SetAppText(&store);
        doc.model = kModel;
        doc.dataFolder = BuiltDataPath("");
        LoadInitialImage(doc, kModel);
        doc.working = doc.initial;
    }
    ~Fixture() { SetAppText(previous); }
    bool BankMode() const { return !(doc.working.GetByte(0x61) & 0x04); }
};

void BM_ImportEveryChannel(benchmark::State& state) {
    Fixture f;
    const std::vector<std::string> lines = FullList(f.BankMode());
    const EepromImage initial = f.doc.working;
    size_t refused = 0;
    for (auto _ : state) {
        f.doc.working = initial;
        CellTypist typist(f.doc, f.store);
        refused = ImportChannelCsv(typist, lines).size();
    }
    state.counters["refused"] = static_cast<double>(refused);
    state.counters["rows"] = static_cast<double>(lines.size() - 1);
}
BENCHMARK(BM_ImportEveryChannel)->Unit(benchmark::kMillisecond);

void BM_ExportEveryChannel(benchmark::State& state) {
    Fixture f;
    CellTypist typist(f.doc, f.store);
    ImportChannelCsv(typist, FullList(f.BankMode()));
    size_t bytes = 0;
    for (auto _ : state) bytes = ChannelCsvText(f.doc.working, kModel).size();
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ExportEveryChannel)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
