// The HTML converter and the RTF writer over a port-scan log of growing length.
// Equal characters per second at every size show that both stay linear.
// Saving: the report file's replace of an existing file beside a bare QSaveFile write of
// the same bytes, so the cost of the checks that keep a save harmless shows as a ratio.
#include "controls/LogPane.h"
#include "controls/LogSource.h"
#include "controls/ReportFile.h"
#include "controls/RichEditToHtml.h"
#include "controls/RtfWriter.h"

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
        const QString line = QStringLiteral("program-%1\t  port %2\t%3").arg(i % 97).arg(1024 + i % 60000)
                                 .arg(i % 2 ? QStringLiteral(" Not Open") : QStringLiteral(" Open"));
        Chars += line.size() + 1;
        if (i % 2)
            pane->AppendHighlightedLogLine(line);
        else
            pane->AppendLogLine(line);
    }
    return pane;
}

void BM_HtmlConverter(benchmark::State& State)
{
    qint64 chars = 0;
    const auto pane = PortScanLog(static_cast<int>(State.range(0)), chars);
    TRichEditToHtml converter;
    QStringList items;
    for (auto _ : State) {
        converter.ConvertToHtmlStrings(TTextDocumentLogSource(pane.get()), items);
        benchmark::DoNotOptimize(TRichEditToHtml::DocumentBytes(items));
    }
    State.SetItemsProcessed(State.iterations() * chars);
}

void BM_RtfWriter(benchmark::State& State)
{
    qint64 chars = 0;
    const auto pane = PortScanLog(static_cast<int>(State.range(0)), chars);
    for (auto _ : State)
        benchmark::DoNotOptimize(TRtfWriter::Write(TTextDocumentLogSource(pane.get())));
    State.SetItemsProcessed(State.iterations() * chars);
}

// Bytes of a report as large as a 10,000-line scan's.
const QByteArray ReportBytes(600 * 1024, 'x');

void BM_SaveReportFile(benchmark::State& State)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.rtf"));
    SaveReportFile(path, ReportBytes);
    for (auto _ : State)
        if (!SaveReportFile(path, ReportBytes))
            State.SkipWithError("save failed");
    State.SetBytesProcessed(State.iterations() * ReportBytes.size());
}

void BM_BareSaveFile(benchmark::State& State)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.rtf"));
    for (auto _ : State) {
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(ReportBytes) != ReportBytes.size() || !f.commit())
            State.SkipWithError("save failed");
    }
    State.SetBytesProcessed(State.iterations() * ReportBytes.size());
}
} // namespace

BENCHMARK(BM_SaveReportFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSaveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlConverter)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfWriter)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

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
