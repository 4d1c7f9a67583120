// Appending lines to the output log, half of them highlighted, as a port scan writes them:
// one call per line (how the window wrote them before hand-overs were batched) against the
// batches a worker's hand-overs coalesce into, and the log's own line layout against the
// text edit's layout (the peer: the same pane and the same edits, every paragraph laid out
// as it arrives), with the same edits on a bare document as the floor. Lines per CPU second
// of the window thread; equal rates at 5,000, 40,000 and 1,000,000 lines show that
// appending stays linear, and bytes_per_line is the growth of the resident set over the
// lines held.
#include "controls/LogPane.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <optional>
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

// The window's font for the log.
QFont LogFont()
{
    QFont font(QStringLiteral("Arial Narrow"));
    font.setBold(true);
    font.setPixelSize(14);
    return font;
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

enum class TLayout { Lines, TextEdit };

// Batch 0: one call per line; otherwise the lines go in in batches of that many.
void Run(benchmark::State& State, bool Shown, int Batch = 0, TLayout Layout = TLayout::Lines)
{
    const int count = static_cast<int>(State.range(0));
    TLogPane pane;
    pane.setFont(LogFont());
    if (Layout == TLayout::Lines)
        pane.setLineWrapMode(QTextEdit::NoWrap);
    else // the text edit's own function leaves the text edit's layout in place
        static_cast<QTextEdit&>(pane).setLineWrapMode(QTextEdit::NoWrap);
    pane.resize(800, 600);
    if (Shown)
        pane.show();
    QCoreApplication::processEvents();
    // What an earlier case freed goes back first, so that it does not hide this one's growth.
    malloc_trim(0);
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

// The floor: the same edits on a bare document with no layout and no pane, which is what
// the log keeps of every line.
void BM_DocumentOnlyBatches(benchmark::State& State)
{
    const int count = static_cast<int>(State.range(0));
    const int batch = static_cast<int>(State.range(1));
    TLogPane pane; // only for its formats
    pane.setFont(LogFont());
    const QTextCharFormat plain = pane.DefaultFormat();
    const QTextCharFormat highlight = pane.HighlightFormat();
    QTextBlockFormat stops;
    stops.setTabPositions({QTextOption::Tab(250 * 96 / 72.0, QTextOption::LeftTab),
                           QTextOption::Tab(300 * 96 / 72.0, QTextOption::LeftTab)});
    malloc_trim(0);
    const double empty = ResidentBytes();
    std::optional<QTextDocument> doc;
    for (auto _ : State) {
        State.PauseTiming();
        doc.reset(); // the last one stays for the resident set below
        doc.emplace();
        doc->setUndoRedoEnabled(false);
        State.ResumeTiming();
        QTextCursor c(&*doc);
        for (int i = 0; i < count; i += batch) {
            c.movePosition(QTextCursor::End);
            c.beginEditBlock();
            for (int j = i; j < std::min(count, i + batch); ++j) {
                c.setBlockFormat(stops);
                c.insertText(LineFor(j), j % 2 ? highlight : plain);
                c.insertBlock(stops, plain);
            }
            c.endEditBlock();
        }
    }
    if (doc->blockCount() - 1 != count)
        State.SkipWithError("the document does not hold the lines appended");
    State.counters["bytes_per_line"] = (ResidentBytes() - empty) / count;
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
void BM_AppendBatchesHiddenPane(benchmark::State& State)
{
    Run(State, false, static_cast<int>(State.range(1)));
}
void BM_AppendBatchesShownPane(benchmark::State& State)
{
    Run(State, true, static_cast<int>(State.range(1)));
}
void BM_TextEditLayoutBatchesHiddenPane(benchmark::State& State)
{
    Run(State, false, static_cast<int>(State.range(1)), TLayout::TextEdit);
}
void BM_TextEditLayoutBatchesShownPane(benchmark::State& State)
{
    Run(State, true, static_cast<int>(State.range(1)), TLayout::TextEdit);
}

// Batches of 200 lines, up to 40,000 or 1,000,000 lines.
void UpTo40000(benchmark::internal::Benchmark* Case)
{
    Case->ArgsProduct({{5000, 40000}, {200}})->ArgNames({"lines", "batch"})->Unit(benchmark::kMillisecond);
}
void UpToAMillion(benchmark::internal::Benchmark* Case)
{
    UpTo40000(Case);
    Case->Args({1000000, 200});
}
} // namespace

BENCHMARK(BM_AppendHiddenPane)->Arg(5000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendShownPane)->Arg(5000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AppendBatchesHiddenPane)->Apply(UpToAMillion);
BENCHMARK(BM_AppendBatchesShownPane)->Apply(UpToAMillion);
BENCHMARK(BM_TextEditLayoutBatchesHiddenPane)->Apply(UpToAMillion);
BENCHMARK(BM_TextEditLayoutBatchesShownPane)->Apply(UpTo40000);
BENCHMARK(BM_DocumentOnlyBatches)->Apply(UpToAMillion);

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
