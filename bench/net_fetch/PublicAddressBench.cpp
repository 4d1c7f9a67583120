// The public address fetch against the local HTTPS server on 127.0.0.1: how long a normal
// answer takes, and how long after the last byte a silent server ends the call (the read
// time-out is 3 s of silence; the connect time-out 3 s).
#include "net/PublicAddress.h"
#include "support/LocalHttpsServer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace
{

std::unique_ptr<TLocalHttpsServer> Server;

bool StartServer(benchmark::State& State)
{
    if (!Server)
        Server = std::make_unique<TLocalHttpsServer>();
    if (!Server->Ready()) {
        State.SkipWithError(Server->StartError().c_str());
        return false;
    }
    setenv("QUILLO_CA_FILE", Server->CaFile().c_str(), 1);
    return true;
}

// One whole call: a new connection, the TLS handshake, the GET and the answer.
void BM_FetchAnswer(benchmark::State& State)
{
    if (!StartServer(State))
        return;
    const std::string url = Server->Url("ok");
    for (auto _ : State)
        benchmark::DoNotOptimize(GetPublicAddress(url));
}
BENCHMARK(BM_FetchAnswer)->Unit(benchmark::kMillisecond);

// Seconds until "error" for a server that stops: "burst" sends the headers and part of the
// body at once and then nothing; "silent" never answers the request; "handshake" never
// starts TLS.
void BM_SilenceEndsTheCall(benchmark::State& State, const char* Mode)
{
    if (!StartServer(State))
        return;
    const std::string url = Server->Url(Mode);
    for (auto _ : State) {
        const auto start = std::chrono::steady_clock::now();
        const std::string result = GetPublicAddress(url);
        State.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (result != "error")
            State.SkipWithError("the call did not fail");
    }
}
BENCHMARK_CAPTURE(BM_SilenceEndsTheCall, burst, "burst")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SilenceEndsTheCall, silent, "silent")
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SilenceEndsTheCall, handshake, "handshake")
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Server.reset();
    return 0;
}
