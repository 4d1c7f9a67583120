// How fast the capture moves a child's output into lines, with and without a pump
// (the window's event handling) between passes.
#include "net/ConsoleCommand.h"

#include <benchmark/benchmark.h>
#include <string>

namespace
{
void Capture(benchmark::State& State, bool WithPump)
{
    const std::string count = std::to_string(State.range(0));
    std::size_t bytes = 0, lines = 0, pumps = 0;
    for (auto _ : State) {
        RunConsoleCommand(
            {"seq", "1", count},
            [&](const std::vector<std::string>& L) {
                lines += L.size();
                for (const auto& l : L)
                    bytes += l.size() + 1;
            },
            WithPump ? TConsolePump([&] { ++pumps; }) : TConsolePump());
    }
    State.SetBytesProcessed(static_cast<int64_t>(bytes));
    State.counters["lines"] = benchmark::Counter(double(lines), benchmark::Counter::kAvgIterations);
    State.counters["pumps"] = benchmark::Counter(double(pumps), benchmark::Counter::kAvgIterations);
}

void BM_CaptureQuiet(benchmark::State& State)
{
    Capture(State, false);
}
void BM_CapturePumped(benchmark::State& State)
{
    Capture(State, true);
}
} // namespace

BENCHMARK(BM_CaptureQuiet)->Arg(100)->Arg(150000)->Arg(1500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapturePumped)->Arg(100)->Arg(150000)->Arg(1500000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
