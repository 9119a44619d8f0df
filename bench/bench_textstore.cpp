// TextStore look-ups over an overlay of realistic size: a few thousand
// sections, most of them one-line captions, some long sheet bodies.
#include "base/TextStore.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSections = 4000;

// Every 10th section is a sheet-like body of 40 lines, the rest captions.
int BodyLines(int s) { return s % 10 == 0 ? 40 : 1; }
std::string Key(int s) { return "GI_Bench_Key_" + std::to_string(s); }

struct Overlay {
    TempDir dir;
    std::string path;
    Overlay() {
        std::string text;
        for (int s = 0; s < kSections; ++s) {
            text += "#" + Key(s) + "\r\n";
            for (int l = 0; l < BodyLines(s); ++l)
                text += "CT_Mch,CL_Mch_Freq_R,Idx=" + std::to_string(l) + ",Fmt=000.00000 caption " +
                        std::to_string(s) + "\r\n";
        }
        text += "#End_Of_Ovl\r\n";
        path = dir.File("KTR3300.OVL");
        WriteFileBytes(path, text);
    }
};

Overlay& TheOverlay() {
    static Overlay overlay;
    return overlay;
}

// Start-up: a fresh store asked for one key near the start and one at the end
// (the whole file indexed once).
void BM_TextStore_FreshStoreIndexWholeFile(benchmark::State& state) {
    const std::string last = Key(kSections - 1);
    for (auto _ : state) {
        TextStore t;
        t.SetSourceFile(TheOverlay().path);
        benchmark::DoNotOptimize(t.GetText(Key(0)));
        benchmark::DoNotOptimize(t.GetText(last));
    }
}
BENCHMARK(BM_TextStore_FreshStoreIndexWholeFile)->Unit(benchmark::kMillisecond);

// Captions of an indexed store, spread over the whole file.
void BM_TextStore_GetTextRandomKey(benchmark::State& state) {
    TextStore t;
    t.SetSourceFile(TheOverlay().path);
    t.GetText(Key(kSections - 1));
    std::mt19937 rng(1);
    std::vector<std::string> keys;
    for (int i = 0; i < 1024; ++i) keys.push_back(Key(static_cast<int>(rng() % kSections)));
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(t.GetText(keys[i++ & 1023]));
}
BENCHMARK(BM_TextStore_GetTextRandomKey)->Unit(benchmark::kMicrosecond);

// The same few keys again and again (menus, status bar): move-to-front and cache.
void BM_TextStore_GetTextHotKeys(benchmark::State& state) {
    TextStore t;
    t.SetSourceFile(TheOverlay().path);
    std::vector<std::string> keys;
    for (int i = 0; i < 8; ++i) keys.push_back(Key(kSections / 2 + i * 37));
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(t.GetText(keys[i++ & 7]));
}
BENCHMARK(BM_TextStore_GetTextHotKeys)->Unit(benchmark::kMicrosecond);

// A sheet body read line by line, as a sheet page does.
void BM_TextStore_ReadSheetBody40Lines(benchmark::State& state) {
    TextStore t;
    t.SetSourceFile(TheOverlay().path);
    const std::string key = Key(2000);
    for (auto _ : state)
        for (int l = 0; l < 40; ++l) benchmark::DoNotOptimize(t.GetLine(key, l));
}
BENCHMARK(BM_TextStore_ReadSheetBody40Lines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
