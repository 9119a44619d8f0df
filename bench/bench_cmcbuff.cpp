// cmcBuff as the receive and echo queue: bytes appended in blocks and taken
// off the front one by one, as the clone engine does every step.
#include "comm/cmcBuff.h"

#include <benchmark/benchmark.h>

static void BM_QueueAppendBlockPopBytes(benchmark::State& state) {
    cmcBuff queue;
    const int block = static_cast<int>(state.range(0));
    uint8_t bytes[1024] = {};
    queue.AppendRepeated(0x55, 8192);  // a standing backlog
    for (auto _ : state) {
        queue.AppendBytes(bytes, block);
        for (int i = 0; i < block; ++i) benchmark::DoNotOptimize(queue.PopFront());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * block);
}
BENCHMARK(BM_QueueAppendBlockPopBytes)->Arg(16)->Arg(256)->Arg(1024);

static void BM_AppendByteByByte(benchmark::State& state) {
    for (auto _ : state) {
        cmcBuff b;
        for (int i = 0; i < state.range(0); ++i) b.Append(static_cast<uint8_t>(i));
        benchmark::DoNotOptimize(b.Data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AppendByteByByte)->Arg(16385)->Arg(65536);

static void BM_FromHexFrame(benchmark::State& state) {
    for (auto _ : state) {
        cmcBuff frame = cmcBuff::FromHex("FEFE EE EF E4 1230 10 0102030405060708090A0B0C0D0E0F10 55 FD");
        benchmark::DoNotOptimize(frame.Data());
    }
}
BENCHMARK(BM_FromHexFrame);

BENCHMARK_MAIN();
