// The HTML converter and the RTF writer over a port-scan log of growing length, read from
// the window's pane (through its adapter) and from quillo-cli's list of lines.
// Equal characters per second at every size show that both stay linear.
// Saving: the report file's replace of an existing file beside a bare QSaveFile write of
// the same bytes, so the cost of the checks that keep a save harmless shows as a ratio.
#include "controls/LogDocumentSource.h"
#include "controls/LogPane.h"
#include "report/LogSource.h"
#include "report/ReportFile.h"
#include "report/RichEditToHtml.h"
#include "report/RtfWriter.h"

#include <QApplication>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

namespace
{
std::unique_ptr<TLogPane> PortScanLog(int Lines, qint64& Chars)
{
    auto pane = std::make_unique<TLogPane>();
    QFont font(QStringLiteral("Arial Narrow"));
    font.setBold(true);
    font.setPixelSize(14);
    pane->setFont(font);
    pane->SetLogTabStops(250, 300);
    Chars = 0;
    for (int i = 0; i < Lines; ++i) {
        const QString line = QStringLiteral("program-%1\t  port %2\t%3")
                                 .arg(i % 97)
                                 .arg(1024 + i % 60000)
                                 .arg(i % 2 ? QStringLiteral(" Not Open") : QStringLiteral(" Open"));
        Chars += line.size() + 1;
        if (i % 2)
            pane->AppendHighlightedLogLine(line);
        else
            pane->AppendLogLine(line);
    }
    return pane;
}

// The same log as quillo-cli holds it.
TLineListLogSource PortScanLines(int Lines, qint64& Chars)
{
    std::vector<TLogLine> lines;
    Chars = 0;
    for (int i = 0; i < Lines; ++i) {
        const std::string line = "program-" + std::to_string(i % 97) + "\t  port " +
                                 std::to_string(1024 + i % 60000) + "\t" + (i % 2 ? " Not Open" : " Open");
        Chars += qint64(line.size()) + 1;
        lines.push_back({line, i % 2 == 1});
    }
    TLineListLogSource log(std::move(lines));
    log.SetTabStops({250, 300});
    return log;
}

void BM_HtmlConverterLines(benchmark::State& State)
{
    qint64 chars = 0;
    const TLineListLogSource log = PortScanLines(static_cast<int>(State.range(0)), chars);
    TRichEditToHtml converter;
    std::vector<std::string> items;
    for (auto _ : State) {
        converter.ConvertToHtmlStrings(log, items);
        benchmark::DoNotOptimize(TRichEditToHtml::DocumentBytes(items));
    }
    State.SetItemsProcessed(State.iterations() * chars);
}

void BM_RtfWriterLines(benchmark::State& State)
{
    qint64 chars = 0;
    const TLineListLogSource log = PortScanLines(static_cast<int>(State.range(0)), chars);
    for (auto _ : State)
        benchmark::DoNotOptimize(TRtfWriter::Write(log));
    State.SetItemsProcessed(State.iterations() * chars);
}

void BM_HtmlConverter(benchmark::State& State)
{
    qint64 chars = 0;
    const auto pane = PortScanLog(static_cast<int>(State.range(0)), chars);
    TRichEditToHtml converter;
    std::vector<std::string> items;
    for (auto _ : State) {
        converter.ConvertToHtmlStrings(TLogPaneSource(pane.get()), items);
        benchmark::DoNotOptimize(TRichEditToHtml::DocumentBytes(items));
    }
    State.SetItemsProcessed(State.iterations() * chars);
}

void BM_RtfWriter(benchmark::State& State)
{
    qint64 chars = 0;
    const auto pane = PortScanLog(static_cast<int>(State.range(0)), chars);
    for (auto _ : State)
        benchmark::DoNotOptimize(TRtfWriter::Write(TLogPaneSource(pane.get())));
    State.SetItemsProcessed(State.iterations() * chars);
}

// Bytes of a report as large as a 10,000-line scan's.
const std::string ReportBytes(600 * 1024, 'x');

void BM_SaveReportFile(benchmark::State& State)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("report.rtf")).toStdString();
    SaveReportFile(path, ReportBytes);
    for (auto _ : State)
        if (!SaveReportFile(path, ReportBytes))
            State.SkipWithError("save failed");
    State.SetBytesProcessed(State.iterations() * qint64(ReportBytes.size()));
}

void BM_BareSaveFile(benchmark::State& State)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.rtf"));
    for (auto _ : State) {
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(ReportBytes.data(), qint64(ReportBytes.size())) != qint64(ReportBytes.size()) ||
            !f.commit())
            State.SkipWithError("save failed");
    }
    State.SetBytesProcessed(State.iterations() * qint64(ReportBytes.size()));
}
} // namespace

BENCHMARK(BM_SaveReportFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSaveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlConverter)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfWriter)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlConverterLines)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfWriterLines)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
