// Appending lines to the output log, half of them highlighted, as a port scan writes them:
// one call per line (how the window wrote them before hand-overs were batched) against the
// batches a worker's hand-overs coalesce into, and the log's own line store against the
// peers that keep the lines in a rich-text document: a text edit given the same edits
// (every paragraph laid out as it arrives) and the same edits on a bare document with no
// layout at all. Lines per CPU second of the window thread; equal rates at 5,000, 40,000
// and 1,000,000 lines show that appending stays linear, and bytes_per_line is the growth of
// the resident set over the lines held.
#include "controls/LogPane.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <optional>
#include <unistd.h>
#include <utility>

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

// What the last iteration freed goes back to the system, so that every iteration of every
// case writes its lines into memory it has not touched yet, as a log that grows does:
// otherwise a small case reuses its own pages and looks faster than a large one.
void FreshMemory()
{
    malloc_trim(0);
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

// The log's plain and highlight formats, for the peers' edits.
std::pair<QTextCharFormat, QTextCharFormat> LogFormats()
{
    TLogPane pane;
    pane.setFont(LogFont());
    return {pane.DefaultFormat(), pane.HighlightFormat()};
}

// The peers' edits: lines From..To-1 appended to Doc in one edit, each line a paragraph with
// the two tab stops, highlighted lines in Highlight.
void AppendToDocument(QTextDocument& Doc, int From, int To, const QTextCharFormat& Plain,
                      const QTextCharFormat& Highlight)
{
    static const QTextBlockFormat stops = [] {
        QTextBlockFormat f;
        f.setTabPositions({QTextOption::Tab(250 * 96 / 72.0, QTextOption::LeftTab),
                           QTextOption::Tab(300 * 96 / 72.0, QTextOption::LeftTab)});
        return f;
    }();
    QTextCursor c(&Doc);
    c.beginEditBlock();
    c.setPosition(Doc.characterCount() - 1);
    for (int j = From; j < To; ++j) {
        c.setBlockFormat(stops);
        c.insertText(LineFor(j), j % 2 ? Highlight : Plain);
        c.insertBlock(stops, Plain);
    }
    c.endEditBlock();
}

void Finish(benchmark::State& State, int Count, int Held, double Empty)
{
    if (Held != Count)
        State.SkipWithError("the log does not hold the lines appended");
    State.SetItemsProcessed(State.iterations() * Count);
    State.counters["lines"] = Count;
    State.counters["bytes_per_line"] = (ResidentBytes() - Empty) / Count;
}

// Gives Pane the log's font and size, shows it when Shown, and returns the resident set
// once what an earlier case freed has gone back, so that it does not hide this one's growth.
double SetUp(QWidget& Pane, bool Shown)
{
    Pane.setFont(LogFont());
    Pane.resize(800, 600);
    if (Shown)
        Pane.show();
    QCoreApplication::processEvents();
    malloc_trim(0);
    return ResidentBytes();
}

// Batch 0: one call per line; otherwise the lines go in in batches of that many.
void Run(benchmark::State& State, bool Shown, int Batch = 0)
{
    const int count = static_cast<int>(State.range(0));
    TLogPane pane;
    const double empty = SetUp(pane, Shown);
    for (auto _ : State) {
        State.PauseTiming();
        pane.ClearLog();
        pane.SetLogTabStops(250, 300);
        QCoreApplication::processEvents();
        FreshMemory();
        State.ResumeTiming();
        if (Batch > 0)
            AppendBatches(pane, count, Batch, Shown);
        else
            AppendLines(pane, count, Shown);
        if (Shown)
            QCoreApplication::processEvents();
        benchmark::DoNotOptimize(pane.LineCount());
    }
    Finish(State, count, pane.LineCount(), empty);
}

// The peer: a text edit that does not wrap, given the same batches as document edits.
void RunTextEdit(benchmark::State& State, bool Shown)
{
    const int count = static_cast<int>(State.range(0));
    const int batch = static_cast<int>(State.range(1));
    const auto [plain, highlight] = LogFormats();
    QTextEdit edit;
    edit.setReadOnly(true);
    edit.setUndoRedoEnabled(false);
    edit.setLineWrapMode(QTextEdit::NoWrap);
    const double empty = SetUp(edit, Shown);
    for (auto _ : State) {
        State.PauseTiming();
        edit.clear();
        QCoreApplication::processEvents();
        FreshMemory();
        State.ResumeTiming();
        for (int i = 0; i < count; i += batch) {
            AppendToDocument(*edit.document(), i, std::min(count, i + batch), plain, highlight);
            if (Shown)
                QCoreApplication::processEvents();
        }
    }
    Finish(State, count, edit.document()->blockCount() - 1, empty);
}

// The floor of a document-based log: the same edits on a bare document with no layout and
// no pane.
void BM_DocumentOnlyBatches(benchmark::State& State)
{
    const int count = static_cast<int>(State.range(0));
    const int batch = static_cast<int>(State.range(1));
    const auto [plain, highlight] = LogFormats();
    malloc_trim(0);
    const double empty = ResidentBytes();
    std::optional<QTextDocument> doc;
    for (auto _ : State) {
        State.PauseTiming();
        doc.reset(); // the last one stays for the resident set below
        doc.emplace();
        doc->setUndoRedoEnabled(false);
        FreshMemory();
        State.ResumeTiming();
        for (int i = 0; i < count; i += batch)
            AppendToDocument(*doc, i, std::min(count, i + batch), plain, highlight);
    }
    Finish(State, count, doc->blockCount() - 1, empty);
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
void BM_TextEditBatchesHidden(benchmark::State& State)
{
    RunTextEdit(State, false);
}
void BM_TextEditBatchesShown(benchmark::State& State)
{
    RunTextEdit(State, true);
}

// Batches of 200 lines, up to 40,000 or 1,000,000 lines (200,000 between: where the lines
// no longer fit the memory an earlier iteration freed).
void UpTo40000(benchmark::internal::Benchmark* Case)
{
    Case->ArgsProduct({{5000, 40000}, {200}})->ArgNames({"lines", "batch"})->Unit(benchmark::kMillisecond);
}
void UpToAMillion(benchmark::internal::Benchmark* Case)
{
    UpTo40000(Case);
    Case->Args({200000, 200});
    Case->Args({1000000, 200});
}
} // namespace

BENCHMARK(BM_AppendHiddenPane)->Arg(5000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendShownPane)->Arg(5000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AppendBatchesHiddenPane)->Apply(UpToAMillion);
BENCHMARK(BM_AppendBatchesShownPane)->Apply(UpToAMillion);
BENCHMARK(BM_TextEditBatchesHidden)->Apply(UpToAMillion);
BENCHMARK(BM_TextEditBatchesShown)->Apply(UpTo40000);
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
