// Loading and saving clone data files of both map sizes.
#include "radio/CloneFile.h"
#include "radio/CloneFileRules.h"
#include "radio/EepromImage.h"
#include "base/Prompt.h"
#include "support/CloneFileSamples.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

ModelType ModelFor(const benchmark::State& state) {
    return state.range(0) == 16 ? ModelType::Lmr256 : ModelType::Lmr128;
}

// Saving includes the temporary file, fsync and rename.
void BM_CloneFile_Save(benchmark::State& state) {
    TempDir dir;
    const ModelType m = ModelFor(state);
    EepromImage image = MakeModelImage(m, 1);
    const std::string path = dir.File("bench.dat");
    for (auto _ : state) {
        if (SaveCloneDataFile(path, image, m, false) != FileError::None) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_CloneFile_Save)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

// Saving in place: a second hard link keeps the file from being replaced, so
// the old content is read for the rollback, then truncated, written, fsync'd.
void BM_CloneFile_SaveInPlace(benchmark::State& state) {
    TempDir dir;
    const ModelType m = ModelFor(state);
    EepromImage image = MakeModelImage(m, 1);
    const std::string path = dir.File("bench.dat");
    if (SaveCloneDataFile(path, image, m, false) != FileError::None ||
        ::link(path.c_str(), dir.File("other.dat").c_str()) != 0) {
        state.SkipWithError("no hard link");
        return;
    }
    for (auto _ : state) {
        if (SaveCloneDataFile(path, image, m, false) != FileError::None) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_CloneFile_SaveInPlace)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

// The format reader alone, with the coverage check.
void BM_CloneFile_Load(benchmark::State& state) {
    TempDir dir;
    const ModelType m = ModelFor(state);
    const std::string path = dir.File("bench.dat");
    WriteFileBytes(path, CloneFileText(MakeModelImage(m, 2), FileRangeOf(m)));
    EepromImage image;
    image.Resize(map::kMapSize);
    for (auto _ : state) {
        CloneFile file;
        file.Attach(image);
        file.SetKeyedHeader(false);
        file.SetCodes(0x2140, 0x0200);
        file.SetReporting(false);
        if (file.Load(path, FileRangeOf(m)) != FileError::None) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_CloneFile_Load)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

// The application's file-open: scratch image, all checks, adoption.
void BM_CloneFile_OpenWithApplicationRules(benchmark::State& state) {
    TempDir dir;
    const ModelType m = ModelFor(state);
    const std::string path = dir.File("bench.dat");
    WriteFileBytes(path, CloneFileText(MakeModelImage(m, 3), FileRangeOf(m)));
    EepromImage working;
    working.Resize(map::kMapSize);
    for (auto _ : state) {
        if (OpenCloneDataFile(path, working, false) != FileError::None) state.SkipWithError("open failed");
    }
}
BENCHMARK(BM_CloneFile_OpenWithApplicationRules)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
