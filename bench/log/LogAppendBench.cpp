// Appending lines to the output log, half of them highlighted, as a port scan writes them:
// one call per line (how the window wrote them before hand-overs were batched) against the
// batches a worker's hand-overs coalesce into. Lines per CPU second of the window thread;
// equal rates at 5,000, 40,000 and 1,000,000 lines show that appending stays linear, and
// bytes_per_line is the growth of the resident set over the lines held.
#include "controls/LogPane.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace
{
// The process's resident set in bytes.
double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

QString LineFor(int Index)
{
    return QStringLiteral("127.0.0.1\t%1\tListening on port %2 by quillo-bench")
        .arg(Index)
        .arg(1024 + Index % 60000);
}

// The lines handed over in one event-loop turn, appended as one edit.
void AppendBatches(TLogPane& Pane, int Count, int Batch, bool PumpEvents)
{
    QList<TLogPane::TLine> lines;
    lines.reserve(Batch);
    for (int i = 0; i < Count; ++i) {
        lines.append({LineFor(i), i % 2 == 1});
        if (lines.size() == Batch || i + 1 == Count) {
            Pane.AppendLines(lines);
            lines.clear();
            if (PumpEvents)
                QCoreApplication::processEvents();
        }
    }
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

// Batch 0: one call per line; otherwise the lines go in in batches of that many.
void Run(benchmark::State& State, bool Shown, int Batch = 0)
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
    const double empty = ResidentBytes();
    for (auto _ : State) {
        State.PauseTiming();
        pane.ClearLog();
        pane.SetLogTabStops(250, 300);
        QCoreApplication::processEvents();
        State.ResumeTiming();
        if (Batch > 0)
            AppendBatches(pane, count, Batch, Shown);
        else
            AppendLines(pane, count, Shown);
        if (Shown)
            QCoreApplication::processEvents();
        benchmark::DoNotOptimize(pane.LineCount());
    }
    if (pane.LineCount() != count)
        State.SkipWithError("the log does not hold the lines appended");
    State.SetItemsProcessed(State.iterations() * count);
    State.counters["lines"] = count;
    State.counters["bytes_per_line"] = (ResidentBytes() - empty) / count;
}

void BM_AppendHiddenPane(benchmark::State& State)
{
    Run(State, false);
}
void BM_AppendShownPane(benchmark::State& State)
{
    Run(State, true);
}
void BM_AppendBatchesHiddenPane(benchmark::State& State)
{
    Run(State, false, static_cast<int>(State.range(1)));
}
void BM_AppendBatchesShownPane(benchmark::State& State)
{
    Run(State, true, static_cast<int>(State.range(1)));
}
} // namespace

BENCHMARK(BM_AppendHiddenPane)->Arg(5000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendShownPane)->Arg(5000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AppendBatchesHiddenPane)
    ->ArgsProduct({{5000, 40000, 1000000}, {200}})
    ->ArgNames({"lines", "batch"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendBatchesShownPane)
    ->ArgsProduct({{5000, 40000}, {200}})
    ->ArgNames({"lines", "batch"})
    ->Unit(benchmark::kMillisecond);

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
