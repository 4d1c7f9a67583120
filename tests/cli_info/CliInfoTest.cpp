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

// A service whose answer is a redirect to plain http (through which anyone on the path
// could set the address) gives no address: the field shows 0.0.0.0, standard error says
// why without the target's secrets, and nothing is asked over plain http. A redirect to
// https on the same machine is followed.
TEST(CliInfo, RefusesARedirectToPlainHttpAndSaysWhy)
{
    std::string why;
    const auto output = RunIsolated(
        ConnectedBox(),
        [] {
            TLocalHttpsServer server;
            if (!server.Ready())
                return "server: " + server.StartError();
            setenv("QUILLO_CA_FILE", server.CaFile().c_str(), 1);
            const std::string plain = std::to_string(server.Port("plain"));
            std::string all;
            for (const std::string& target :
                 {"http%3A%2F%2Fquillo%3Ahunter2%40127.0.0.1%3A" + plain + "%2Fsteal%3Ftoken%3Ds3cret",
                  "https%3A%2F%2F127.0.0.1%3A" + std::to_string(server.Port("ok")) + "%2F"}) {
                setenv("QUILLO_PUBLIC_ADDRESS_URL", (server.Url("goto") + "/?to=" + target).c_str(), 1);
                const TCliRun run = RunCli({"info"});
                all += run.Out + "stderr: " + run.Err + "exit " + std::to_string(run.ExitCode) + "\n";
            }
            all += "plain requests: " + std::to_string(server.Requests("plain").size()) + "\n";
            all += "plain port: " + plain + "\n";
            return all;
        },
        why);
    if (!output)
        GTEST_SKIP() << why;
    const std::string plain = output->substr(output->rfind("plain port: ") + 12);
    EXPECT_EQ(*output, "ComputerName quillo-box\n"
                       "Local Ip 10.0.0.5\n"
                       "Internet Ip 0.0.0.0\n"
                       "stderr: quillo-cli: no public address: a redirect to http://127.0.0.1:" +
                           plain.substr(0, plain.size() - 1) +
                           "/steal was refused: redirects are followed to https only\n"
                           "exit 0\n"
                           "ComputerName quillo-box\n"
                           "Local Ip 10.0.0.5\n"
                           "Internet Ip 1.2.3.4\n"
                           "stderr: exit 0\n"
                           "plain requests: 0\n"
                           "plain port: " +
                           plain);
}

// A service at a public address may redirect to another public one, never to a loopback
// (or private) one: that would let a service on the Internet have the fetch ask a service
// on this machine. The "public" address here is one of the test's own namespace.
TEST(CliInfo, RefusesARedirectFromAPublicAddressToLoopback)
{
    TIsolation isolation = ConnectedBox();
    isolation.Commands.push_back("ip addr add 198.51.100.7/32 dev lo");
    std::string why;
    const auto output = RunIsolated(
        isolation,
        [] {
            setenv("HTTPS_ECHO_EXTRA_ADDRESS", "198.51.100.7", 1);
            TLocalHttpsServer server;
            unsetenv("HTTPS_ECHO_EXTRA_ADDRESS");
            if (!server.Ready() || server.Port("goto-extra") == 0)
                return "server: " + server.StartError();
            setenv("QUILLO_CA_FILE", server.CaFile().c_str(), 1);
            const std::string publicUrl = server.Url("goto-extra", "198.51.100.7");
            std::string all;
            for (const std::string& target :
                 {"https%3A%2F%2F127.0.0.1%3A" + std::to_string(server.Port("ok")) + "%2F",
                  "https%3A%2F%2F198.51.100.7%3A" + std::to_string(server.Port("goto-extra")) + "%2Fend"}) {
                setenv("QUILLO_PUBLIC_ADDRESS_URL", (publicUrl + "/?to=" + target).c_str(), 1);
                const TCliRun run = RunCli({"info"});
                all += run.Out + "stderr: " + run.Err + "exit " + std::to_string(run.ExitCode) + "\n";
            }
            all += "loopback requests: " + std::to_string(server.Requests("ok").size()) + "\n";
            return all;
        },
        why);
    if (!output)
        GTEST_SKIP() << why;
    EXPECT_EQ(*output, "ComputerName quillo-box\n"
                       "Local Ip 10.0.0.5\n"
                       "Internet Ip 0.0.0.0\n"
                       "stderr: quillo-cli: no public address: a redirect from a public address to 127.0.0.1 "
                       "was refused: it is a loopback, private or link-local address\n"
                       "exit 0\n"
                       "ComputerName quillo-box\n"
                       "Local Ip 10.0.0.5\n"
                       "Internet Ip 9.9.9.9\n"
                       "stderr: exit 0\n"
                       "loopback requests: 0\n");
}
