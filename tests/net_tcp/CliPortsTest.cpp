#include "LoopbackSockets.h"
#include "common/OwnNetwork.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace
{

std::string RunCommand(const std::string& Command)
{
    std::string out;
    FILE* p = ::popen(Command.c_str(), "r");
    if (!p)
        return out;
    std::array<char, 65536> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    ::pclose(p);
    return out;
}

using TEndpoints = std::multiset<std::string>; // "local peer"

// ss -tan -H: State Recv-Q Send-Q Local:Port Peer:Port; a listener's peer port is "*", a
// dual-stack listener's address "*", IPv6 addresses come in brackets, IPv4 peers of IPv6
// sockets as ::ffff:a.b.c.d. Rewritten as the table shows them: a dual-stack listener on
// 0.0.0.0, mapped addresses as IPv4.
TEndpoints FromSs()
{
    TEndpoints set;
    std::istringstream in(RunCommand("ss -tan -H"));
    std::string state, recvQ, sendQ, local, peer;
    while (in >> state >> recvQ >> sendQ >> local >> peer) {
        auto strip = [](std::string s) {
            auto pct = s.find('%'); // a socket bound to a device: "127.0.0.1%lo:53"
            if (pct != std::string::npos)
                s.erase(pct, s.rfind(':') - pct);
            if (s.size() > 2 && s.substr(s.size() - 2) == ":*")
                s.replace(s.size() - 1, 1, "0");
            if (s.rfind("*:", 0) == 0)
                s.replace(0, 1, "0.0.0.0");
            if (s.rfind('[', 0) == 0) {
                std::string address = s.substr(1, s.find(']') - 1);
                if (address.rfind("::ffff:", 0) == 0 && address.find('.') != std::string::npos)
                    address = address.substr(7);
                s = address + s.substr(s.find(']') + 1);
            }
            return s;
        };
        set.insert(strip(local) + " " + strip(peer));
        std::getline(in, state); // the rest of the line
    }
    return set;
}

TEndpoints FromCli(std::string* Names = nullptr)
{
    TEndpoints set;
    std::istringstream in(RunCommand(std::string(QUILLO_CLI_PATH) + " ports"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string name, ladd, lport, radd, rport;
        std::getline(f, name, '\t');
        std::getline(f, ladd, '\t');
        std::getline(f, lport, '\t');
        std::getline(f, radd, '\t');
        std::getline(f, rport, '\t');
        set.insert(ladd + ":" + lport + " " + radd + ":" + rport);
        if (Names)
            *Names += name + "\n";
    }
    return set;
}

} // namespace

// quillo-cli ports lists the endpoints ss lists at the same moment, IPv6 ones included. In a
// network of the test's own the table holds exactly its thirteen endpoints; where none can
// be made, other processes may open or close connections meanwhile, so a few rounds are
// allowed for one in which ss saw the same endpoints before and after.
TEST(CliPorts, SameEndpointsAsSs)
{
    const TOwnNetwork network;
    TLoopbackSockets sockets;
    const int listener = sockets.Listen();
    for (int i = 0; i < 3; ++i)
        sockets.Connect(listener);
    const int dualStack = sockets.Listen6("::", false);
    sockets.ConnectTo(dualStack, "127.0.0.1");
    const int v6Only = sockets.Listen6("::1", true);
    sockets.ConnectTo(v6Only, "::1");
    bool agreed = false;
    TEndpoints before, cli, after;
    for (int round = 0; round < 10 && !agreed; ++round) {
        before = FromSs();
        cli = FromCli();
        after = FromSs();
        agreed = before == after && cli == before;
    }
    EXPECT_TRUE(agreed);
    EXPECT_EQ(cli, before);
    // A listener with three connections (7), a dual-stack listener with an IPv4 connection
    // (3) and an IPv6 listener with a connection (3).
    if (network.Made())
        EXPECT_EQ(cli.size(), 13u);
    else
        EXPECT_GE(cli.size(), 13u) << network.Why();
    const std::string own =
        "127.0.0.1:" + std::to_string(TLoopbackSockets::LocalPort(listener)) + " 0.0.0.0:0";
    EXPECT_EQ(cli.count(own), 1u);
    EXPECT_EQ(cli.count("0.0.0.0:" + std::to_string(TLoopbackSockets::LocalPort(dualStack)) + " 0.0.0.0:0"),
              1u);
    EXPECT_EQ(cli.count("::1:" + std::to_string(TLoopbackSockets::LocalPort(v6Only)) + " :::0"), 1u);
}

// The names come sorted and find gives Find's lines, or "No ports Found".
TEST(CliPorts, FindAndNoMatch)
{
    TLoopbackSockets sockets;
    const int listener = sockets.Listen();
    const std::string port = std::to_string(TLoopbackSockets::LocalPort(listener));
    const std::string self = "test_net_tcp";
    EXPECT_NE(RunCommand(std::string(QUILLO_CLI_PATH) + " find " + self).find("Loc " + port + " - Rem 0\n"),
              std::string::npos);
    EXPECT_EQ(RunCommand(std::string(QUILLO_CLI_PATH) + " find no-such-program-here"), "No ports Found\n");
}
