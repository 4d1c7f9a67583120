// Probes against the testbed: answering, silent and "host unreachable" addresses behind a
// peer namespace, through each way of sending: the answers and lines are the same whichever
// it is. Each test re-runs itself inside the testbed's client namespace.
#include "Testbed.h"
#include "net/IcmpSocket.h"
#include "net/Ping.h"
#include "net/PingCommand.h"
#include "net/PingComponent.h"
#include "net/RangeSweep.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sstream>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// Inside our own client namespace only: whether ICMP datagram sockets are allowed there.
bool AllowDatagramSockets(bool Allow)
{
    std::ofstream range("/proc/sys/net/ipv4/ping_group_range");
    range << (Allow ? "0 2147483647" : "1 0");
    return static_cast<bool>(range);
}

// This process gives up cap_net_raw (from its effective set): it can open no raw socket,
// while the helper it starts gets its own capabilities again.
bool GiveUpRawSockets()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    data[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
    return syscall(SYS_capset, &header, data) == 0;
}

enum class TKind { Raw, Datagram, Helper };
std::ostream& operator<<(std::ostream& Out, TKind Kind)
{
    return Out << (Kind == TKind::Raw ? "Raw" : Kind == TKind::Datagram ? "Datagram" : "Helper");
}

class TestbedSocketKinds : public ::testing::TestWithParam<TKind>
{
  protected:
    // Runs inside the testbed: datagram sockets, raw sockets, or neither (the helper).
    bool UseKind()
    {
        if (!AllowDatagramSockets(GetParam() == TKind::Datagram))
            return false;
        return GetParam() != TKind::Helper || GiveUpRawSockets();
    }
};

std::string KindName(const ::testing::TestParamInfo<TKind>& Info)
{
    std::ostringstream name;
    name << Info.param;
    return name.str();
}
} // namespace

TEST_P(TestbedSocketKinds, PingIpAnswersAndSilence)
{
    QUILLO_TESTBED_TEST();
    ASSERT_TRUE(UseKind());
    TIcmpSocket probe;
    ASSERT_TRUE(probe.Open()) << probe.OpenError();
    EXPECT_EQ(probe.Path(), GetParam() == TKind::Raw        ? TIcmpPath::Raw
                            : GetParam() == TKind::Datagram ? TIcmpPath::Datagram
                                                            : TIcmpPath::Helper);
    EXPECT_TRUE(PingIp(Testbed::Net + "17"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(PingIp(Testbed::Net + std::to_string(Testbed::SilentHost)));
    // A silent address is given up after its own time-out, not at once.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(280));
    EXPECT_FALSE(PingIp(Testbed::Net + std::to_string(Testbed::UnreachableHost)));
}

TEST_P(TestbedSocketKinds, TPingSilentAndUnreachable)
{
    QUILLO_TESTBED_TEST();
    ASSERT_TRUE(UseKind());
    TPing ping;
    std::vector<std::string> lines;
    ping.OnEchoRequest = [&](TPing& P, TICMP&) { lines.push_back(PingText::Sending(P)); };
    ping.OnDisplay = [&](TPing&, TICMP&, const std::string& Msg) { lines.push_back(Msg); };
    ping.OnEchoReply = [&](TPing& P, TICMP&, int Status) {
        lines.push_back(Status ? PingText::Received(P) : PingText::CannotPing(P));
    };
    ping.SetTimeout(600); // the default 4 s only makes the test slower

    const std::string silent = Testbed::Net + std::to_string(Testbed::SilentHost);
    ping.SetAddress(silent);
    EXPECT_EQ(ping.Ping(), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Sending 56 bytes to " + silent + " (" + silent + ")", "Request timed out",
                         "Cannot ping host (" + silent + ") : Request timed out. Status = 0"}));
    EXPECT_EQ(ping.ErrorCode(), 11010);

    lines.clear();
    const std::string unreachable = Testbed::Net + std::to_string(Testbed::UnreachableHost);
    ping.SetAddress(unreachable);
    EXPECT_EQ(ping.Ping(), 0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Destination host unreachable");
    EXPECT_EQ(lines[2],
              "Cannot ping host (" + unreachable + ") : Destination host unreachable. Status = 11003");

    lines.clear();
    const std::string answering = Testbed::Net + "201";
    ping.SetAddress(answering);
    EXPECT_EQ(ping.Ping(), 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("Received 56 bytes from " + answering + " in ", 0), 0u);
    EXPECT_EQ(ping.ReplyIP(), answering);
}

// The whole /24: exactly the answering hosts, in order, once each.
TEST_P(TestbedSocketKinds, SweepFindsTheAnsweringHosts)
{
    QUILLO_TESTBED_TEST();
    ASSERT_TRUE(UseKind());
    TRangeSweep sweep(Testbed::Net, 0, 255);
    TSweepResult r;
    std::vector<int> answered;
    int next = 0;
    while (sweep.Next(r)) {
        EXPECT_EQ(r.Value, next++);
        if (r.Answered)
            answered.push_back(r.Value);
    }
    EXPECT_EQ(next, 256);
    EXPECT_EQ(answered, Testbed::AnsweringHosts);
}

INSTANTIATE_TEST_SUITE_P(Testbed, TestbedSocketKinds,
                         ::testing::Values(TKind::Raw, TKind::Datagram, TKind::Helper), KindName);
