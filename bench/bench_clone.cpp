// Full 16 KiB clone read and write through the real engine and serial port
// against the simulated radio on a pseudo-terminal: paced to the wire at
// 9600 baud (normal speed) and 38400 baud (high speed, with the speed-change
// script), and unpaced. Counters: the time as a ratio to the wire time of
// every byte on the one-wire line (both directions share it).
#include "comm/CloneEngine.h"
#include "support/CloneTestSupport.h"

#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

enum Mode { kUnpaced = 0, kPaced9600 = 9600, kPaced38400 = 38400 };

struct Done {
    QEventLoop* loop = nullptr;
    int code = -1;
    static void Catch(void* self, CloneResult& r) {
        auto* d = static_cast<Done*>(self);
        d->code = r.code;
        if (d->loop) d->loop->quit();
    }
};

void RunClone(benchmark::State& state, bool write) {
    EnsureQtApp();
    const int mode = static_cast<int>(state.range(0));
    SimRadio sim;
    if (!sim.Ok()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    SimRadio::Config config = sim.GetConfig();
    config.paced = mode != kUnpaced;
    sim.SetConfig(config);
    const EepromImage image = SimRadio::MakeValidImage(ModelType::Lmr256);
    CloneEngine engine;
    ConfigureEngine(engine, mode == kPaced38400);
    engine.SetDevice(sim.DevicePath());

    double wire = 0, seconds = 0;
    long lineBytes = 0;
    for (auto _ : state) {
        sim.ResetLog();
        Done done;
        QEventLoop loop;
        done.loop = &loop;
        const auto start = std::chrono::steady_clock::now();
        const bool started = write ? engine.StartWrite(image, ImageRange16K, &Done::Catch, &done)
                                   : engine.StartRead(ImageRange16K, &Done::Catch, &done);
        if (!started) {
            state.SkipWithError("engine busy");
            return;
        }
        loop.exec();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (done.code != clonecode::kOk) {
            state.SkipWithError("clone failed");
            return;
        }
        state.SetIterationTime(elapsed);
        const SimRadio::Log log = sim.GetLog();
        wire += log.wireSeconds;
        seconds += elapsed;
        lineBytes = log.computerBytes + log.radioBytes;
    }
    state.counters["line_bytes"] = static_cast<double>(lineBytes);
    if (mode != kUnpaced) {
        state.counters["wire_s"] = wire / static_cast<double>(state.iterations());
        state.counters["ratio_to_wire"] = seconds / wire;
    }
    state.counters["bytes_per_s"] = benchmark::Counter(static_cast<double>(lineBytes) * state.iterations(),
                                                       benchmark::Counter::kIsRate);
}

void BM_CloneRead16K(benchmark::State& state) { RunClone(state, false); }
void BM_CloneWrite16K(benchmark::State& state) { RunClone(state, true); }

BENCHMARK(BM_CloneRead16K)->Arg(kUnpaced)->Arg(kPaced9600)->Arg(kPaced38400)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_CloneWrite16K)->Arg(kUnpaced)->Arg(kPaced9600)->Arg(kPaced38400)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
