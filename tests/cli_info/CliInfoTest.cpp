#include "net_fetch/LocalHttpsServer.h"
#include "net_host/Isolated.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

// quillo-cli with its arguments; standard output and error together, then the exit code.
std::string RunCli(const std::string& Arguments)
{
    std::string output;
    FILE* pipe = popen((std::string(QUILLO_CLI_PATH) + " " + Arguments + " 2>&1").c_str(), "r");
    if (!pipe)
        return "popen failed";
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = pclose(pipe);
    return output + "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n";
}

// A machine called quillo-box whose name points at loopback, with a default route through
// 10.0.0.5; the address service is the local HTTPS server inside the same namespace.
TIsolation ConnectedBox()
{
    TIsolation isolation;
    isolation.HostName = "quillo-box";
    isolation.Hosts = "127.0.0.1 localhost\n127.0.1.1 quillo-box\n";
    isolation.Commands = {"ip link set lo up",
                          "ip link add v0 type veth peer name v0p",
                          "ip addr add 10.0.0.5/24 dev v0",
                          "ip link set v0p up",
                          "ip link set v0 up",
                          "ip route add default via 10.0.0.1 dev v0"};
    return isolation;
}

} // namespace

TEST(CliInfo, PrintsNameLocalAndPublicAddressAsTheFieldsShowThem)
{
    std::string why;
    const auto output = RunIsolated(ConnectedBox(), [] {
        TLocalHttpsServer server;
        if (!server.Ready())
            return "server: " + server.StartError();
        setenv("QUILLO_CA_FILE", server.CaFile().c_str(), 1);
        setenv("QUILLO_PUBLIC_ADDRESS_URL", server.Url("ok").c_str(), 1);
        std::string all = RunCli("info");
        // A failed fetch shows as 0.0.0.0, as the address field would show it.
        setenv("QUILLO_PUBLIC_ADDRESS_URL", server.Url("notfound").c_str(), 1);
        all += RunCli("info");
        all += RunCli("info extra");
        return all;
    }, why);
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
    const auto output = RunIsolated(isolation, [] { return RunCli("info"); }, why);
    if (!output)
        GTEST_SKIP() << why;
    EXPECT_EQ(*output, "No Internet connection: no IPv4 default route through an interface that is up\nexit 1\n");
}
