// Print all: every sheet of the tree of a full 256-channel image (every
// channel in use, with its own frequency and name) into a PDF, through the
// cell dispatcher and the shipped overlay, as ktr3300-cli print does.
// Reports the pages as a counter.
#include "base/TextStore.h"
#include "cells/CellDispatcher.h"
#include "definitions/ChoiceIndex.h"
#include "radio/ChannelRecord.h"
#include "shell/DocumentHost.h"
#include "shell/RadioModel.h"
#include "shell/ui/SheetPrinter.h"
#include "support/RecordTestSupport.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

void BM_PrintAllSheetsFull256(benchmark::State& state) {
    TextStore text;
    text.SetSourceFile(BuiltDataPath("KTR3300.OVL"));
    TextStore* old = SetAppText(&text);
    ModelDocument doc;
    doc.model = ModelType::Pmr256;
    doc.initial = ShippedInitialImage(doc.model);
    doc.working = doc.initial;
    for (int ch = 0; ch < 256; ++ch) {
        ChannelRecord rec(&doc.working);
        rec.LoadRecord(ChannelKindOf(doc.model), ch);
        rec.used = true;
        rec.rxFrequency = rec.txFrequency = 446006250 + ch * 12500;
        char name[17];
        std::snprintf(name, sizeof name, "CH%03d", ch + 1);
        rec.SetName(name);
        rec.StoreRecord(0, ch);
    }
    DocumentHost host(doc);
    ChoiceIndex choices(&text);
    CellDispatcher dispatcher(host, text, choices);
    SheetPrintSource source;
    source.text = &text;
    source.server = &dispatcher;
    source.model = doc.model;
    source.image = &doc.working;
    const std::vector<std::string> sheets = PrintableSheetReferences(text, doc.model, doc.working);
    TempDir dir;
    int pages = 0;
    for (auto _ : state) {
        pages = PrintSheetsToPdf(dir.File("all.pdf"), source, sheets);
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
    state.counters["sheets"] = static_cast<double>(sheets.size());
    SetAppText(old);
}
BENCHMARK(BM_PrintAllSheetsFull256)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
