// One refresh of the Connections window at 10,001 endpoints: the worker's diff and the
// window thread's application of it to the model, the sorted and filtered proxy and a
// shown view.
#include "connections/ConnectionsDiff.h"
#include "connections/ConnectionsFilter.h"
#include "connections/ConnectionsModel.h"
#include "net/TcpTable.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>

namespace
{

constexpr int Endpoints = 10001;

// Endpoint Serial: TCP and UDP, IPv4 on 127.0.0.0/8, a few programs.
TEndpoint MakeEndpoint(std::uint64_t Serial, std::uint32_t State)
{
    TEndpoint e;
    e.Protocol = Serial % 3 == 0 ? TEndpointProtocol::Udp : TEndpointProtocol::Tcp;
    const std::uint32_t address = htonl(0x7F000001u + static_cast<std::uint32_t>(Serial % 250));
    std::memcpy(e.LocalAddress, &address, 4);
    std::memcpy(e.RemoteAddress, &address, 4);
    e.LocalPort = static_cast<std::uint16_t>(1024 + Serial % 60000);
    e.RemotePort = static_cast<std::uint16_t>(40000 + Serial % 20000);
    e.State = e.Protocol == TEndpointProtocol::Udp ? UdpStateConnected : State;
    e.Inode = 100000 + Serial;
    e.Pid = static_cast<std::uint32_t>(1000 + Serial % 40);
    e.Program = "program" + std::to_string(Serial % 40);
    e.Uid = 1000;
    e.User = "user";
    return e;
}

// Refresh Step of a table of Endpoints rows: 1% closed, 1% new, 1% with another state.
TEndpointTable TableAt(int Step)
{
    TEndpointTable t;
    t.Endpoints.reserve(Endpoints);
    const int churn = Endpoints / 100;
    const std::uint64_t first = static_cast<std::uint64_t>(Step) * static_cast<std::uint64_t>(churn);
    for (int i = 0; i < Endpoints; ++i) {
        const std::uint64_t serial = first + static_cast<std::uint64_t>(i);
        const bool changed =
            (serial / static_cast<std::uint64_t>(churn)) % 50 == static_cast<std::uint64_t>(Step % 50);
        t.Endpoints.push_back(MakeEndpoint(serial, changed ? TcpStateCloseWait : TcpStateEstab));
    }
    return t;
}

// The window's table as the user has it: sorted by port, filtered, shown.
struct TWindowParts {
    TConnectionsModel Model;
    TConnectionsFilter Filter;
    QTableView View;
    TWindowParts()
    {
        Filter.SetConnectionsModel(&Model);
        View.setModel(&Filter);
        View.setSortingEnabled(true);
        View.sortByColumn(ColLocalPort, Qt::AscendingOrder);
        View.resize(1000, 600);
        View.show();
    }
};

void BM_WorkerDiff(benchmark::State& State)
{
    TConnectionsDiffer differ;
    int step = 0;
    benchmark::DoNotOptimize(differ.Next(TableAt(step++)));
    for (auto _ : State) {
        State.PauseTiming();
        const TEndpointTable table = TableAt(step++);
        State.ResumeTiming();
        benchmark::DoNotOptimize(differ.Next(table));
    }
}
BENCHMARK(BM_WorkerDiff)->Unit(benchmark::kMillisecond);

void BM_WindowApplyRefresh(benchmark::State& State)
{
    TWindowParts parts;
    TConnectionsDiffer differ;
    int step = 0;
    parts.Model.Apply(differ.Next(TableAt(step++)));
    QApplication::processEvents();
    for (auto _ : State) {
        State.PauseTiming();
        const TConnectionsDiff diff = differ.Next(TableAt(step++));
        State.ResumeTiming();
        parts.Model.Apply(diff);
        QApplication::processEvents(); // the view's repaint of what changed
    }
    State.counters["rows"] = parts.Model.rowCount();
}
BENCHMARK(BM_WindowApplyRefresh)->Unit(benchmark::kMillisecond);

void BM_WindowApplyFirstFill(benchmark::State& State)
{
    for (auto _ : State) {
        State.PauseTiming();
        auto parts = std::make_unique<TWindowParts>();
        TConnectionsDiffer differ;
        const TConnectionsDiff diff = differ.Next(TableAt(0));
        State.ResumeTiming();
        parts->Model.Apply(diff);
        QApplication::processEvents();
        State.PauseTiming();
        parts.reset();
        State.ResumeTiming();
    }
}
BENCHMARK(BM_WindowApplyFirstFill)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
