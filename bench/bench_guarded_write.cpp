// A 16 KiB write with backup before and verify after, against the virtual
// radio on a pseudo-terminal, next to the plain write: what the safety net
// costs in time. Unpaced, and paced at 38400 baud (high speed, as a user with
// a good cable would run it). Counter: time as a ratio to the wire time of
// every byte on the line (three transfers for the guarded write).
#include "comm/GuardedWrite.h"
#include "support/CloneTestSupport.h"

#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

enum Mode { kUnpaced = 0, kPaced38400 = 38400 };

void RunWrite(benchmark::State& state, bool guarded) {
    EnsureQtApp();
    const int mode = static_cast<int>(state.range(0));
    SimRadio sim;
    if (!sim.Ok()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    SimRadio::Config config = sim.GetConfig();
    config.paced = mode != kUnpaced;
    config.normalSpeedAfterSession = true;
    sim.SetConfig(config);
    TempDir backups;
    CloneProcedures procedures;
    procedures.SetCodes(map::kModelCode, 0);
    procedures.SetImageSize(map::kMapSize);
    procedures.SetLinkSettingsSource([&] {
        CloneLinkSettings link;
        link.device = sim.DevicePath();
        link.highSpeed = mode == kPaced38400;
        return link;
    });
    const EepromImage image = SimRadio::MakeValidImage(ModelType::Lmr256);
    GuardedWriteOptions options;
    options.backup = options.verify = guarded;
    options.backupFolder = backups.Path();
    options.readRanges = ImageRange16K;

    double wire = 0, seconds = 0;
    for (auto _ : state) {
        sim.ResetLog();
        struct Done {
            QEventLoop loop;
            int code = -1;
        } done;
        GuardedWrite job(procedures);
        const auto start = std::chrono::steady_clock::now();
        const bool started = job.Start(
            image, BodyRange16K, options,
            [](void* self, const GuardedWriteResult& r) {
                auto* d = static_cast<Done*>(self);
                d->code = r.code;
                d->loop.quit();
            },
            &done);
        if (!started) {
            state.SkipWithError("procedures busy");
            return;
        }
        if (done.code < 0) done.loop.exec();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (done.code != clonecode::kOk) {
            state.SkipWithError("write failed");
            return;
        }
        state.SetIterationTime(elapsed);
        wire += sim.GetLog().wireSeconds;
        seconds += elapsed;
    }
    if (mode != kUnpaced) {
        state.counters["wire_s"] = wire / static_cast<double>(state.iterations());
        state.counters["ratio_to_wire"] = seconds / wire;
    }
}

void BM_PlainWrite16K(benchmark::State& state) { RunWrite(state, false); }
void BM_GuardedWrite16K(benchmark::State& state) { RunWrite(state, true); }

BENCHMARK(BM_PlainWrite16K)->Arg(kUnpaced)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GuardedWrite16K)->Arg(kUnpaced)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainWrite16K)->Arg(kPaced38400)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GuardedWrite16K)->Arg(kPaced38400)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
