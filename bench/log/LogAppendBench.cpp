// Appending lines to the output log, half of them highlighted, as a port scan writes them.
// Equal lines per second at 5,000 and 40,000 lines show that appending stays linear.
#include "controls/LogPane.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace
{
QString LineFor(int Index)
{
    return QStringLiteral("127.0.0.1\t%1\tListening on port %2 by quillo-bench")
        .arg(Index)
        .arg(1024 + Index % 60000);
}

void AppendLines(TLogPane& Pane, int Count, bool PumpEvents)
{
    for (int i = 0; i < Count; ++i) {
        if (i % 2)
            Pane.AppendHighlightedLogLine(LineFor(i));
        else
            Pane.AppendLogLine(LineFor(i));
        // A shown log is painted between the lines a worker hands over.
        if (PumpEvents && i % 200 == 0)
            QCoreApplication::processEvents();
    }
}

void Run(benchmark::State& State, bool Shown)
{
    const int count = static_cast<int>(State.range(0));
    TLogPane pane;
    QFont font(QStringLiteral("Arial Narrow"));
    font.setBold(true);
    font.setPixelSize(14);
    pane.setFont(font);
    pane.setLineWrapMode(QTextEdit::NoWrap);
    pane.resize(800, 600);
    if (Shown)
        pane.show();
    QCoreApplication::processEvents();
    for (auto _ : State) {
        State.PauseTiming();
        pane.ClearLog();
        pane.SetLogTabStops(250, 300);
        QCoreApplication::processEvents();
        State.ResumeTiming();
        AppendLines(pane, count, Shown);
        if (Shown)
            QCoreApplication::processEvents();
        benchmark::DoNotOptimize(pane.LineCount());
    }
    if (pane.LineCount() != count)
        State.SkipWithError("the log does not hold the lines appended");
    State.SetItemsProcessed(State.iterations() * count);
    State.counters["lines"] = count;
}

void BM_AppendHiddenPane(benchmark::State& State)
{
    Run(State, false);
}
void BM_AppendShownPane(benchmark::State& State)
{
    Run(State, true);
}
} // namespace

BENCHMARK(BM_AppendHiddenPane)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_AppendShownPane)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
