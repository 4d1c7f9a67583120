// The TCP table and the port commands with N loopback connections held open here
// (2N + 1 endpoints of this process): the table read against `ss -tanp` in the same run,
// All Ports until the list is filled, and a port scan over every row until its last line.
// The ProcessCount variants add idle processes to show that a row's cost does not grow
// with the number of processes.
#include "app/Main.h"
#include "controls/LogPane.h"
#include "net/TcpTable.h"
#include "net/linux/TcpTableSource.h"
#include "net_tcp/LoopbackSockets.h"
#include "scan/TestThread1.h"

#include <QApplication>
#include <QPushButton>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace
{

// The connections of the current size, kept from one benchmark to the next of the same N.
class THeldConnections
{
  public:
    void Hold(int N)
    {
        if (N == FN)
            return;
        FSockets.ResetAll();
        const int listener = FSockets.Listen("127.0.0.1");
        for (int i = 0; i < N; ++i)
            FSockets.Connect(listener);
        FN = N;
    }
    ~THeldConnections() { FSockets.ResetAll(); }

  private:
    TLoopbackSockets FSockets;
    int FN = -1;
};

THeldConnections& Held()
{
    static THeldConnections held;
    return held;
}

// Idle processes (sleep), ended by their pids when the benchmark is done.
class TIdleProcesses
{
  public:
    explicit TIdleProcesses(int Count)
    {
        char sleep[] = "sleep";
        char seconds[] = "600";
        char* argv[] = {sleep, seconds, nullptr};
        for (int i = 0; i < Count; ++i) {
            pid_t pid = -1;
            if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) == 0)
                FPids.push_back(pid);
        }
    }
    ~TIdleProcesses()
    {
        for (pid_t pid : FPids)
            ::kill(pid, SIGTERM);
        for (pid_t pid : FPids)
            ::waitpid(pid, nullptr, 0);
    }

  private:
    std::vector<pid_t> FPids;
};

// The window without network or desktop: start-up finds no connection, messages are dropped.
TForm1Services QuietServices()
{
    TForm1Services s;
    s.InternetConnected = [] { return false; };
    s.GetLocalHostInfo = [](std::string&, std::string&, std::string&) { return false; };
    s.GetPublicAddress = [](const std::string&) { return std::string(); };
    s.ShowError = [](QWidget*, const QString&) {};
    s.TrayAvailable = [] { return false; };
    return s;
}

void BM_ListAllTcpPorts(benchmark::State& State)
{
    Held().Hold(static_cast<int>(State.range(0)));
    const TIdleProcesses idle(static_cast<int>(State.range(1)));
    std::size_t rows = 0;
    for (auto _ : State) {
        auto list = ListAllTcpPorts();
        rows = list.size();
        benchmark::DoNotOptimize(list);
    }
    State.counters["rows"] = static_cast<double>(rows);
    State.counters["per_row"] =
        benchmark::Counter(static_cast<double>(rows) * static_cast<double>(State.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The table read alone from each source: the netlink dump and the table files, with the
// same owner walk. Source 0 is netlink, 1 the files.
void BM_ReadTcpTable(benchmark::State& State)
{
    Held().Hold(static_cast<int>(State.range(0)));
    const auto source = State.range(1) == 0 ? TTcpTableSource::Netlink : TTcpTableSource::ProcFiles;
    std::size_t rows = 0;
    for (auto _ : State) {
        TTcpTable table;
        if (!ReadTcpTable(table, source)) {
            State.SkipWithError("the table could not be read from this source");
            break;
        }
        rows = table.Rows.size() + table.Rows6.size();
        benchmark::DoNotOptimize(table);
    }
    State.counters["rows"] = static_cast<double>(rows);
}

// The system's own tool doing the same job: endpoints with their owning processes.
void BM_SsTanp(benchmark::State& State)
{
    Held().Hold(static_cast<int>(State.range(0)));
    const TIdleProcesses idle(static_cast<int>(State.range(1)));
    char ss[] = "ss";
    char flags[] = "-tanp";
    char* argv[] = {ss, flags, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : State) {
        pid_t pid = -1;
        if (posix_spawnp(&pid, "ss", &actions, nullptr, argv, environ) != 0) {
            State.SkipWithError("ss could not be started");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

// All Ports: the click until the list is filled and its columns sized.
void BM_AllPortsButton(benchmark::State& State)
{
    Held().Hold(static_cast<int>(State.range(0)));
    TForm1 form(QuietServices());
    for (auto _ : State)
        form.findChild<QPushButton*>(QStringLiteral("Button3"))->click();
    State.counters["items"] = form.findChild<QTreeWidget*>(QStringLiteral("ListView1"))->topLevelItemCount();
}

// The port scan over every row (range 0 to 65535) until its last line is in the log.
void BM_PortScan(benchmark::State& State)
{
    Held().Hold(static_cast<int>(State.range(0)));
    TForm1 form(QuietServices());
    for (auto _ : State) {
        form.findChild<QPushButton*>(QStringLiteral("ScanForPortsButton"))->click();
        form.Queue().WaitForThread(form.PortScanWorker());
    }
    State.counters["lines"] = form.findChild<TLogPane*>(QStringLiteral("Memo1"))->LineCount();
}

// For comparison: the same number of lines written straight into the log on the window
// thread, without table, probes or hand-overs.
void BM_LogLinesOnly(benchmark::State& State)
{
    TForm1 form(QuietServices());
    const int lines = 2 * static_cast<int>(State.range(0)) + 3;
    for (auto _ : State) {
        form.ClearLog();
        form.SetLogTabStops(250, 300);
        for (int i = 0; i < lines; ++i)
            form.AppendHighlightedLogLine(QStringLiteral("bench_ports\t  port %1\t Not Open").arg(40000 + i));
    }
}

} // namespace

BENCHMARK(BM_LogLinesOnly)->Arg(1000)->Arg(5000)->ArgName("N")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListAllTcpPorts)
    ->ArgsProduct({{1000, 5000}, {0, 500}})
    ->ArgNames({"N", "Processes"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTcpTable)
    ->ArgsProduct({{1000, 5000}, {0, 1}})
    ->ArgNames({"N", "Source"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SsTanp)
    ->ArgsProduct({{1000, 5000}, {0, 500}})
    ->ArgNames({"N", "Processes"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllPortsButton)
    ->Arg(1000)
    ->Arg(5000)
    ->ArgName("N")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_PortScan)->Arg(1000)->Arg(5000)->ArgName("N")->Unit(benchmark::kMillisecond)->Iterations(3);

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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
