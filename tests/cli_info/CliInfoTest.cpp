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
