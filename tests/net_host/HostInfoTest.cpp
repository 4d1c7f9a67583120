#include "net/HostInfo.h"
#include "support/Isolated.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace
{

struct THostAnswer {
    bool Connected = false;
    bool Ok = false;
    std::string Name;
    std::string Address;
    std::string Error;
};

// Asks the three questions in the child and carries the answers back as lines.
std::optional<THostAnswer> AskIsolated(const TIsolation& Isolation, std::string& Why)
{
    const auto text = RunIsolated(
        Isolation,
        [] {
            std::string name, address, error;
            const bool connected = InternetConnected();
            const bool ok = GetLocalHostInfo(name, address, error);
            return std::string(connected ? "1" : "0") + "\n" + (ok ? "1" : "0") + "\n" + name + "\n" +
                   address + "\n" + error + "\n";
        },
        Why);
    if (!text)
        return std::nullopt;
    THostAnswer answer;
    std::istringstream lines(*text);
    std::string connected, ok;
    std::getline(lines, connected);
    std::getline(lines, ok);
    std::getline(lines, answer.Name);
    std::getline(lines, answer.Address);
    std::getline(lines, answer.Error);
    answer.Connected = connected == "1";
    answer.Ok = ok == "1";
    return answer;
}

// A veth pair: NAME carries ADDRESS/24, its peer NAME-p stays without an address.
std::vector<std::string> Link(const std::string& Name, const std::string& Address)
{
    return {"ip link add " + Name + " type veth peer name " + Name + "p",
            "ip addr add " + Address + "/24 dev " + Name, "ip link set " + Name + "p up",
            "ip link set " + Name + " up"};
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> Parts)
{
    std::vector<std::string> all;
    for (const auto& p : Parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::string CommandOutput(const std::string& Command)
{
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(Command.c_str(), "r"), pclose);
    std::array<char, 4096> buffer;
    while (pipe && std::fgets(buffer.data(), buffer.size(), pipe.get()))
        output += buffer.data();
    return output;
}

} // namespace

// Each case builds its own network inside a namespace of its own; the machine's name is
// "quillo-box" and /etc/hosts says where that name points.
TEST(HostInfo, ConnectionStateAndLocalAddressByNetworkSetUp)
{
    const std::vector<std::string> lo = {"ip link set lo up"};
    struct TCase {
        const char* What;
        std::string Hosts;
        std::vector<std::string> Commands;
        bool Connected;
        std::string Address;
    };
    const std::vector<TCase> cases = {
        {"name on loopback, default route through v0", "127.0.1.1 quillo-box\n",
         Join({lo, Link("v0", "10.0.0.5"), {"ip route add default via 10.0.0.1 dev v0"}}), true, "10.0.0.5"},
        {"name with an address of its own", "10.0.0.9 quillo-box\n",
         Join({lo, Link("v0", "10.0.0.5"), {"ip route add default via 10.0.0.1 dev v0"}}), true, "10.0.0.9"},
        {"name unknown", "127.0.0.1 localhost\n",
         Join({lo, Link("v0", "10.0.0.5"), {"ip route add default via 10.0.0.1 dev v0"}}), true, "10.0.0.5"},
        {"default route through the second interface", "127.0.1.1 quillo-box\n",
         Join({lo,
               Link("v0", "10.0.0.5"),
               Link("v2", "10.0.1.7"),
               {"ip route add default via 10.0.1.1 dev v2"}}),
         true, "10.0.1.7"},
        {"two default routes, the lower metric wins", "127.0.1.1 quillo-box\n",
         Join({lo,
               Link("v0", "10.0.0.5"),
               Link("v2", "10.0.1.7"),
               {"ip route add default via 10.0.0.1 dev v0 metric 200",
                "ip route add default via 10.0.1.1 dev v2 metric 100"}}),
         true, "10.0.1.7"},
        {"default route through an interface without carrier", "127.0.1.1 quillo-box\n",
         Join({lo,
               Link("v0", "10.0.0.5"),
               {"ip link set v0p down", "ip route add default via 10.0.0.1 dev v0"}}),
         false, "127.0.1.1"},
        {"no default route", "127.0.1.1 quillo-box\n", Join({lo, Link("v0", "10.0.0.5")}), false, "10.0.0.5"},
        {"default route through loopback", "127.0.1.1 quillo-box\n",
         Join({lo, {"ip route add default dev lo"}}), false, "127.0.1.1"},
        {"only loopback, name on loopback", "127.0.1.1 quillo-box\n", lo, false, "127.0.1.1"},
        {"only loopback, name unknown", "127.0.0.1 localhost\n", lo, false, "127.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TIsolation isolation;
        isolation.HostName = "quillo-box";
        isolation.Hosts = c.Hosts;
        isolation.Commands = c.Commands;
        std::string why;
        const auto answer = AskIsolated(isolation, why);
        if (!answer)
            GTEST_SKIP() << why;
        EXPECT_EQ(answer->Connected, c.Connected);
        EXPECT_TRUE(answer->Ok) << answer->Error;
        EXPECT_EQ(answer->Name, "quillo-box");
        EXPECT_EQ(answer->Address, c.Address);
    }
}

// On the machine itself: an address that is not loopback whenever the machine has one.
// The machine's name is known to /etc/hosts (on loopback, unless the file says otherwise
// first) and the resolver points at our name server, so no lookup leaves the machine.
TEST(HostInfo, MachineGivesItsNetworkAddress)
{
    char name[256] = {};
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    std::ifstream hostsFile("/etc/hosts");
    std::ostringstream hosts;
    hosts << hostsFile.rdbuf() << "\n127.0.1.1 " << name << "\n";

    TIsolation isolation;
    isolation.OwnNetwork = false;
    isolation.Hosts = hosts.str();
    std::string why;
    const auto answer = AskIsolated(isolation, why);
    if (!answer)
        GTEST_SKIP() << why;
    ASSERT_TRUE(answer->Ok) << answer->Error;
    EXPECT_EQ(answer->Name, name);

    std::vector<std::string> addresses; // the machine's IPv4 addresses beside loopback
    std::istringstream lines(CommandOutput("ip -4 -o address show up"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string index, device, family, address;
        words >> index >> device >> family >> address;
        address = address.substr(0, address.find('/'));
        if (family == "inet" && address.rfind("127.", 0) != 0)
            addresses.push_back(address);
    }
    if (addresses.empty())
        GTEST_SKIP() << "this machine has no IPv4 address beside loopback";
    EXPECT_NE(answer->Address.rfind("127.", 0), 0u) << answer->Address;
    EXPECT_TRUE(std::find(addresses.begin(), addresses.end(), answer->Address) != addresses.end())
        << answer->Address << " is none of the machine's addresses";

    const bool hasDefaultRoute = CommandOutput("ip -4 route show default").find(" dev ") != std::string::npos;
    EXPECT_EQ(answer->Connected, hasDefaultRoute);
}
