// The full port scan (0 to 65535) in the window, with N loopback connections held open
// here (2N + 1 endpoints of this process), driven by the window's own event loop as a user
// sees it: from the click until the last line is in the log, and the longest gap between
// the ticks of a 5 ms timer meanwhile (max_gap_ms: how long the window stops responding).
// The peers in the same run: the same lines written straight into the log on the window
// thread, without table, probes or hand-overs, one call each (how the scan wrote them
// when every line was its own hand-over) and in edits of 200 lines, one per event-loop
// turn (the least the log itself takes for them).
#include "app/Main.h"
#include "controls/LogPane.h"
#include "net_tcp/LoopbackSockets.h"
#include "scan/TestThread1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace
{
TForm1Services QuietServices()
{
    TForm1Services s;
    s.InternetConnected = [] { return false; };
    s.GetLocalHostInfo = [](std::string&, std::string&, std::string&) { return false; };
    s.ShowError = [](QWidget*, const QString&) {};
    s.TrayAvailable = [] { return false; };
    return s;
}

// The connections of the current size, kept from one benchmark to the next of the same N.
TLoopbackSockets& Held(int N)
{
    static TLoopbackSockets sockets;
    static int held = -1;
    if (N != held) {
        sockets.ResetAll();
        const int listener = sockets.Listen("127.0.0.1");
        for (int i = 0; i < N; ++i)
            sockets.Connect(listener);
        held = N;
    }
    return sockets;
}

void BM_PortScanInWindow(benchmark::State& State)
{
    Held(static_cast<int>(State.range(0)));
    TForm1 form(QuietServices());
    form.show();
    QApplication::processEvents();
    auto* log = form.findChild<TLogPane*>(QStringLiteral("Memo1"));
    auto* button = form.findChild<QPushButton*>(QStringLiteral("ScanForPortsButton"));
    double maxGapMs = 0;
    for (auto _ : State) {
        QEventLoop loop;
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            maxGapMs = std::max(maxGapMs, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
            // The scan has ended when its end steps gave the buttons back.
            if (button->isEnabled())
                loop.quit();
        });
        button->click();
        sinceTick.start();
        tick.start();
        loop.exec();
    }
    State.counters["lines"] = log->LineCount();
    State.counters["max_gap_ms"] = maxGapMs;
}

// The scan's lines of N held connections written straight into the log: one call each
// (Batch 1) or in edits of Batch lines, with an event-loop turn after each.
void WriteSameLines(benchmark::State& State, int Batch)
{
    Held(static_cast<int>(State.range(0)));
    TForm1 form(QuietServices());
    form.show();
    QApplication::processEvents();
    const int lines = 2 * static_cast<int>(State.range(0)) + 3;
    for (auto _ : State) {
        form.ClearLog();
        form.SetLogTabStops(250, 300);
        QList<THandedLine> batch;
        for (int i = 0; i < lines; ++i) {
            const QString text = QStringLiteral("bench_window\t  port %1\t Not Open").arg(40000 + i);
            if (Batch == 1) {
                form.AppendHighlightedLogLine(text);
                continue;
            }
            batch.append({text, true});
            if (batch.size() == Batch || i == lines - 1) {
                form.AppendLogLines(batch);
                batch.clear();
                QApplication::processEvents();
            }
        }
        QApplication::processEvents();
    }
    State.counters["lines"] = lines;
}

void BM_SameLinesOneCallEach(benchmark::State& State)
{
    WriteSameLines(State, 1);
}

void BM_SameLinesInBatches(benchmark::State& State)
{
    WriteSameLines(State, 200);
}

// Every case at 1,000 and 5,000 held connections, three runs each.
void HeldConnections(benchmark::internal::Benchmark* Case)
{
    Case->Arg(1000)->Arg(5000)->ArgName("N")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}
} // namespace

BENCHMARK(BM_PortScanInWindow)->Apply(HeldConnections);
BENCHMARK(BM_SameLinesOneCallEach)->Apply(HeldConnections);
BENCHMARK(BM_SameLinesInBatches)->Apply(HeldConnections);

int main(int argc, char** argv)
{
    // 2N + 1 descriptors for N = 5000, and room for the rest.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 16384));
    ::setrlimit(RLIMIT_NOFILE, &files);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
