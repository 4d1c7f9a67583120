// The snapshot gathered for real inside a testbed client namespace: IPv4 and IPv6 default
// gateways that answer and that do not, no default route, a link without an address,
// resolver files the test writes, a fetch that finds nothing and one the local HTTPS
// server answers.
#include "net/Snapshot.h"
#include "support/LocalHttpsServer.h"

#include "Testbed.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace
{

// An "ip" command inside the testbed: the test changes its own namespace's routes.
void Ip(const std::string& Arguments)
{
    ASSERT_TRUE(Testbed::Inside());
    const std::string command = "ip " + Arguments + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The testbed's peer namespace, beside the client namespace this test runs in.
std::string PeerNamespace()
{
    const std::string client = std::getenv("QUILLO_TESTBED_NS");
    return "quillo-peer-" + client.substr(client.find("quillo-client-") + 14);
}

std::string WriteTemp(const std::string& Text)
{
    char name[] = "/tmp/quillo-snapshot-XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, Text.data(), Text.size()), static_cast<ssize_t>(Text.size()));
    close(fd);
    return name;
}

TSnapshotOptions TestbedOptions(const std::string& ResolvConf)
{
    TSnapshotOptions o;
    o.ResolvedFolder = "/nonexistent-quillo-resolved";
    o.ResolvConf = ResolvConf;
    o.LookupName = "localhost"; // from the hosts file: no packet leaves
    // Nothing listens on port 1 of loopback: the fetch fails at once, as offline.
    o.PublicAddressUrl = "https://127.0.0.1:1/";
    o.Version = "test";
    return o;
}

const TSnapshotGateway* GatewayOf(const TSnapshot& S, const std::string& Address)
{
    for (const auto& g : S.Gateways)
        if (g.Address == Address)
            return &g;
    return nullptr;
}

} // namespace

TEST(SnapshotTestbed, GatewaysRoutesAndResolver)
{
    QUILLO_TESTBED_TEST();
    const std::string resolv = WriteTemp("# written by the test\nnameserver " + Testbed::Net + "5\n");
    const std::atomic<bool> stop{false};

    // The peer 10.213.8.2 answers echo.
    Ip("route replace default via 10.213.8.2 dev qtb0");
    TSnapshot s = TakeSnapshot(TestbedOptions(resolv), stop);
    const TSnapshotGateway* g = GatewayOf(s, "10.213.8.2");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Answer, TGatewayAnswer::Answered) << g->Note;
    EXPECT_EQ(g->Interface, "qtb0");
    ASSERT_EQ(s.DnsServers.size(), 1u);
    EXPECT_EQ(s.DnsServers[0].Address, Testbed::Net + "5");
    EXPECT_EQ(s.DnsSource, resolv);
    EXPECT_TRUE(s.LookupWorked) << s.LookupError;
    const auto qtb0 = std::find_if(s.Interfaces.begin(), s.Interfaces.end(),
                                   [](const TSnapshotInterface& i) { return i.Name == "qtb0"; });
    ASSERT_NE(qtb0, s.Interfaces.end());
    EXPECT_TRUE(qtb0->Up && qtb0->Carrier);
    ASSERT_FALSE(qtb0->Ipv4.empty());
    EXPECT_EQ(qtb0->Ipv4[0].Address, "10.213.8.1");
    EXPECT_EQ(qtb0->Ipv4[0].Prefix, 24);
    EXPECT_EQ(qtb0->Mac.size(), 17u);
    EXPECT_GT(qtb0->Mtu, 0);
    const auto route = std::find_if(s.Routes.begin(), s.Routes.end(), [](const TSnapshotRoute& r) {
        return !r.Ipv6 && r.Destination == "10.213.7.0" && r.Prefix == 24;
    });
    ASSERT_NE(route, s.Routes.end());
    EXPECT_EQ(route->Gateway, "10.213.8.2");
    EXPECT_EQ(SnapshotFindings(s), (std::vector<std::string>{"No public address: the fetch failed."}));

    // Nobody has 10.213.8.99: the gateway stays silent, the empty resolver file names no
    // server and a link without an address is named.
    Ip("route replace default via 10.213.8.99 dev qtb0");
    Ip("link add qsn0 type veth peer name qsn1");
    Ip("link set qsn0 addrgenmode none");
    Ip("link set qsn1 addrgenmode none");
    Ip("link set qsn0 up");
    Ip("link set qsn1 up");
    const std::string empty = WriteTemp("");
    s = TakeSnapshot(TestbedOptions(empty), stop);
    g = GatewayOf(s, "10.213.8.99");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Answer, TGatewayAnswer::Silent);
    std::vector<std::string> findings = SnapshotFindings(s);
    // The two ends of the pair come in the order of their indexes, whichever the kernel gave.
    ASSERT_EQ(findings.size(), 5u);
    std::sort(findings.begin(), findings.begin() + 2);
    EXPECT_EQ(findings,
              (std::vector<std::string>{
                  "Interface qsn0 has a link but no address.", "Interface qsn1 has a link but no address.",
                  "The default gateway 10.213.8.99 on qtb0 does not answer a ping.",
                  "No DNS server is configured (" + empty + "): names cannot be looked up.",
                  "No public address: the fetch failed."}))
        << findings[0];

    Ip("link del qsn0");
    Ip("route del default");
    s = TakeSnapshot(TestbedOptions(resolv), stop);
    EXPECT_TRUE(s.Gateways.empty());
    EXPECT_EQ(SnapshotFindings(s),
              (std::vector<std::string>{"No default route: nothing beyond the local networks can be reached.",
                                        "No public address: the fetch failed."}));
    std::remove(resolv.c_str());
    std::remove(empty.c_str());
}

TEST(SnapshotTestbed, LookupThroughASilentServerGivesUpInTime)
{
    QUILLO_TESTBED_TEST();
    // The system resolver reads /etc/resolv.conf: this process gets a mount namespace of its
    // own where that file names a silent testbed host.
    ASSERT_EQ(unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    const std::string resolv = WriteTemp("nameserver " + Testbed::Net + std::to_string(Testbed::SilentHost) +
                                         "\noptions timeout:5 attempts:2\n");
    ASSERT_EQ(mount(resolv.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr), 0);
    Ip("route replace default via 10.213.8.2 dev qtb0");

    TSnapshotOptions o = TestbedOptions(resolv);
    o.LookupName = "quillo-snapshot-test.invalid";
    o.LookupTimeoutMs = 800;
    const std::atomic<bool> stop{false};
    const TSnapshot s = TakeSnapshot(o, stop);
    EXPECT_FALSE(s.LookupWorked);
    EXPECT_EQ(s.LookupError, "no answer within 800 ms");
    EXPECT_EQ(SnapshotFindings(s),
              (std::vector<std::string>{
                  "The lookup of quillo-snapshot-test.invalid failed: no answer within 800 ms.",
                  "No public address: the fetch failed."}));
    umount("/etc/resolv.conf");
    std::remove(resolv.c_str());
}

// IPv6 default gateways, each pinged once with ICMPv6: the peer's address, which answers;
// one nobody has; and the peer's link-local address, which is reached on qtb0 alone.
// The addresses are set without duplicate detection so that they are usable at once.
TEST(SnapshotTestbed, Ipv6GatewaysAnswerOrNot)
{
    QUILLO_TESTBED_TEST();
    if (access("/proc/sys/net/ipv6", F_OK) != 0)
        GTEST_SKIP() << "this kernel has no IPv6";
    const std::string peer = PeerNamespace();
    Ip("-6 addr add fd17:213:8::1/64 dev qtb0 nodad");
    Ip("-6 addr add fe80::17:1/64 dev qtb0 nodad");
    Ip("-n " + peer + " -6 addr add fd17:213:8::2/64 dev qtb1 nodad");
    Ip("-n " + peer + " -6 addr add fe80::17:2/64 dev qtb1 nodad");
    Ip("route replace default via 10.213.8.2 dev qtb0");
    Ip("-6 route add default via fd17:213:8::2 dev qtb0 metric 100");
    Ip("-6 route add default via fd17:213:8::99 dev qtb0 metric 200");
    Ip("-6 route add default via fe80::17:2 dev qtb0 metric 300");

    const std::string resolv = WriteTemp("nameserver fd17:213:8::2\n");
    const std::atomic<bool> stop{false};
    const TSnapshot s = TakeSnapshot(TestbedOptions(resolv), stop);
    std::map<std::string, TGatewayAnswer> answers;
    for (const TSnapshotGateway& g : s.Gateways) {
        EXPECT_EQ(g.Interface, "qtb0") << g.Address;
        answers[g.Address] = g.Answer;
        if (g.Ipv6 && g.Answer == TGatewayAnswer::Silent) {
            EXPECT_EQ(g.Note, "Request timed out") << g.Address;
        }
    }
    EXPECT_EQ(answers, (std::map<std::string, TGatewayAnswer>{{"10.213.8.2", TGatewayAnswer::Answered},
                                                              {"fd17:213:8::2", TGatewayAnswer::Answered},
                                                              {"fd17:213:8::99", TGatewayAnswer::Silent},
                                                              {"fe80::17:2", TGatewayAnswer::Answered}}))
        << (s.Gateways.empty() ? std::string() : s.Gateways.back().Note);
    // IPv4 first.
    ASSERT_EQ(s.Gateways.size(), 4u);
    EXPECT_FALSE(s.Gateways[0].Ipv6);
    EXPECT_EQ(SnapshotFindings(s),
              (std::vector<std::string>{"The default gateway fd17:213:8::99 on qtb0 does not answer a ping.",
                                        "No public address: the fetch failed."}));
    std::remove(resolv.c_str());
}

// The fetch answered by the local HTTPS server (started in here, trusted through its own
// CA): the snapshot's public address is that answer, and with a gateway that answers
// nothing looks wrong.
TEST(SnapshotTestbed, PublicAddressFromTheLocalServer)
{
    QUILLO_TESTBED_TEST();
    TLocalHttpsServer server;
    ASSERT_TRUE(server.Ready()) << server.StartError();
    setenv("QUILLO_CA_FILE", server.CaFile().c_str(), 1);
    Ip("route replace default via 10.213.8.2 dev qtb0");
    const std::string resolv = WriteTemp("nameserver " + Testbed::Net + "5\n");
    TSnapshotOptions o = TestbedOptions(resolv);
    o.PublicAddressUrl = server.Url("ok");
    const std::atomic<bool> stop{false};
    const TSnapshot s = TakeSnapshot(o, stop);
    EXPECT_EQ(s.PublicAddress, "1.2.3.4") << s.PublicAddressError;
    EXPECT_EQ(s.PublicAddressUrl, server.Url("ok"));
    EXPECT_EQ(server.Requests("ok").size(), 1u);
    EXPECT_EQ(SnapshotFindings(s), std::vector<std::string>{});
    unsetenv("QUILLO_CA_FILE");
    std::remove(resolv.c_str());
}
