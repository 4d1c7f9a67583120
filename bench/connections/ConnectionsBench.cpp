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
#include <random>
#include <utility>
#include <vector>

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

// The machine's endpoints from one refresh to the next: 1% closed, 1% new and 1% with
// another state, each chosen at random among all, so that the model's changes are spread
// over the whole table as they are on a real machine.
class TChurn
{
  public:
    TChurn()
    {
        for (std::uint64_t i = 0; i < Endpoints; ++i)
            FAlive.push_back({i, TcpStateEstab});
    }
    TEndpointTable Table() const
    {
        TEndpointTable t;
        t.Endpoints.reserve(FAlive.size());
        for (const auto& [serial, state] : FAlive)
            t.Endpoints.push_back(MakeEndpoint(serial, state));
        return t;
    }
    void Step()
    {
        const std::size_t churn = Endpoints / 100;
        for (std::size_t i = 0; i < churn; ++i) {
            std::swap(FAlive[Pick()], FAlive.back());
            FAlive.pop_back();
        }
        for (std::size_t i = 0; i < churn; ++i)
            FAlive.push_back({FNext++, TcpStateEstab});
        for (std::size_t i = 0; i < churn; ++i) {
            auto& state = FAlive[Pick()].second;
            state = state == TcpStateEstab ? TcpStateCloseWait : TcpStateEstab;
        }
    }

  private:
    std::size_t Pick() { return std::uniform_int_distribution<std::size_t>(0, FAlive.size() - 1)(FRandom); }
    std::vector<std::pair<std::uint64_t, std::uint32_t>> FAlive;
    std::uint64_t FNext = Endpoints;
    std::mt19937 FRandom{16};
};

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
    TChurn churn;
    benchmark::DoNotOptimize(differ.Next(churn.Table()));
    for (auto _ : State) {
        State.PauseTiming();
        churn.Step();
        const TEndpointTable table = churn.Table();
        State.ResumeTiming();
        benchmark::DoNotOptimize(differ.Next(table));
    }
}
BENCHMARK(BM_WorkerDiff)->Unit(benchmark::kMillisecond);

void BM_WindowApplyRefresh(benchmark::State& State)
{
    TWindowParts parts;
    TConnectionsDiffer differ;
    TChurn churn;
    parts.Model.Apply(differ.Next(churn.Table()));
    QApplication::processEvents();
    for (auto _ : State) {
        State.PauseTiming();
        churn.Step();
        const TConnectionsDiff diff = differ.Next(churn.Table());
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
        const TConnectionsDiff diff = differ.Next(TChurn().Table());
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
