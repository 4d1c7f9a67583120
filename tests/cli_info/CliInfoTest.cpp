#include "support/CliRun.h"
#include "support/Isolated.h"
#include "support/LocalHttpsServer.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace
{

// quillo-cli with its arguments; standard output and error together, then the exit code.
std::string RunCliMerged(const std::vector<std::string>& Args)
{
    TCliRunOptions options;
    options.MergeErr = true;
    const TCliRun run = RunCli(Args, options);
    return run.Out + "exit " + std::to_string(run.ExitCode) + "\n";
}

} // namespace

TEST(CliInfo, PrintsNameLocalAndPublicAddressAsTheFieldsShowThem)
{
    std::string why;
    const auto output = RunIsolated(
        ConnectedBox(),
        [] {
            TLocalHttpsServer server;
            if (!server.Ready())
                return "server: " + server.StartError();
            setenv("QUILLO_CA_FILE", server.CaFile().c_str(), 1);
            setenv("QUILLO_PUBLIC_ADDRESS_URL", server.Url("ok").c_str(), 1);
            std::string all = RunCliMerged({"info"});
            // A failed fetch shows as 0.0.0.0, as the address field would show it.
            setenv("QUILLO_PUBLIC_ADDRESS_URL", server.Url("notfound").c_str(), 1);
            all += RunCliMerged({"info"});
            all += RunCliMerged({"info", "extra"});
            return all;
        },
        why);
    if (!output)
        GTEST_SKIP() << why;
    EXPECT_EQ(*output, "ComputerName quillo-box\n"
                       "Local Ip 10.0.0.5\n"
                       "Internet Ip 1.2.3.4\n"
                       "exit 0\n"
                       "ComputerName quillo-box\n"
                       "Local Ip 10.0.0.5\n"
                       "Internet Ip 0.0.0.0\n"
                       "exit 0\n"
                       "Usage: quillo-cli info\n"
                       "exit 2\n");
}

TEST(CliInfo, SaysSoWhenNotConnected)
{
    TIsolation isolation;
    isolation.Commands = {"ip link set lo up"};
    std::string why;
    const auto output = RunIsolated(
        isolation, [] { return RunCliMerged({"info"}); }, why);
    if (!output)
        GTEST_SKIP() << why;
    EXPECT_EQ(*output,
              "No Internet connection: no IPv4 default route through an interface that is up\nexit 1\n");
}

// With a resolver that never answers, every name lookup info and snapshot make ends inside
// the command's own time: the computer name's address comes from the interfaces, the
// public address and the snapshot's lookup say they had no answer. An unbounded lookup
// would wait the resolver's 30 s; such a run is killed and fails here.
TEST(CliInfo, NameLookupsEndInsideTheCommandsTimeWhenTheResolverIsSilent)
{
    TIsolation isolation = ConnectedBox();
    isolation.SilentResolver = true;
    isolation.Hosts = "127.0.0.1 localhost\n"; // quillo-box is asked of the resolver
    std::string why;
    const auto output = RunIsolated(
        isolation,
        [] {
            // A name only the silent resolver could answer.
            setenv("QUILLO_PUBLIC_ADDRESS_URL", "https://quillo-address.invalid/", 1);
            TCliRunOptions options;
            options.TimeoutSeconds = 25;
            std::string all;
            for (const std::vector<std::string>& args :
                 {std::vector<std::string>{"info"}, {"snapshot", "--lookup", "quillo-name.invalid"}}) {
                const TCliRun run = RunCli(args, options);
                all += "exit " + std::to_string(run.ExitCode) + "\n" + run.Out;
            }
            return all;
        },
        why);
    if (!output)
        GTEST_SKIP() << why;
    for (const char* line :
         {"exit 0\nComputerName quillo-box\nLocal Ip 10.0.0.5\nInternet Ip 0.0.0.0\n",
          "exit 1\nSupport snapshot of quillo-box",
          "The lookup of quillo-name.invalid failed: no answer within 2000 ms.", "No public address: "})
        EXPECT_NE(output->find(line), std::string::npos) << line << "\n---\n" << *output;
}
