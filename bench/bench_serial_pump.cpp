// Throughput of the serial transmit pump over a pseudo-terminal: a block is
// sent through SerialPort and read at the cable end until it has all arrived.
#include "comm/SerialPort.h"
#include "support/PseudoTerminal.h"
#include "support/QtTestApp.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <string>

static void BM_TransmitPumpOverPty(benchmark::State& state) {
    EnsureQtApp();
    TempDir config;
    ScopedConfigHome home(config.Path());
    PseudoTerminal pty;
    SetPortDevice(1, pty.DevicePath());
    SerialPort port;
    if (!port.Open(1, "38400,N,8,1")) {
        state.SkipWithError("cannot open the pseudo-terminal");
        return;
    }
    const std::string block(static_cast<size_t>(state.range(0)), 'U');
    for (auto _ : state) {
        port.Send(block.data(), static_cast<int>(block.size()));
        size_t got = 0;
        while (got < block.size()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            got += pty.ReadAvailable().size();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TransmitPumpOverPty)->Arg(1024)->Arg(16 * 1024)->Arg(64 * 1024)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
