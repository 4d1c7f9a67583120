// Replies that come after their request's time-out, from a slow host on loopback inside a
// network namespace of the test's own: the kernel's echo answers are off there, and the
// slow host answers each request only after its delay.
#include "SlowHost.h"
#include "common/OwnNetwork.h"
#include "net/PingComponent.h"
#include "net/RangeSweep.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace
{
// Both ICMP socket kinds, picked through the namespace's own ping_group_range.
const struct {
    const char* Name;
    const char* PingGroupRange;
} SocketKinds[] = {{"datagram", "0 2147483647"}, {"raw", "1 0"}};
} // namespace

// A ping times out, its reply comes later and waits in the socket; the next ping's answer
// is its own reply, with its own size and round-trip time, not the old one.
TEST(LateReply, PingTakesOnlyTheReplyToTheCurrentRequest)
{
    const TOwnNetwork network;
    if (!network.Made())
        GTEST_SKIP() << network.Why();
    ASSERT_TRUE(SetNamespaceSysctl("ipv4/icmp_echo_ignore_all", "1"));
    constexpr auto delay = 400ms;
    const TSlowHost slow("127.0.0.7", delay);
    ASSERT_TRUE(slow.Ready()) << slow.Why();

    int replies = 0;
    for (const auto& kind : SocketKinds) {
        SCOPED_TRACE(kind.Name);
        ASSERT_TRUE(SetNamespaceSysctl("ipv4/ping_group_range", kind.PingGroupRange));
        TPing ping;
        ping.SetAddress("127.0.0.7");
        ping.SetSize(10);
        ping.SetTimeout(100);
        EXPECT_EQ(ping.Ping(), 0);
        EXPECT_EQ(ping.ErrorCode(), 11010);
        // The first reply arrives while nobody waits for it.
        ASSERT_TRUE(slow.WaitForReplies(++replies));

        ping.SetSize(30);
        ping.SetTimeout(10000);
        EXPECT_EQ(ping.Ping(), 1);
        ++replies;
        EXPECT_EQ(ping.ErrorCode(), 0);
        EXPECT_EQ(ping.ReplySize(), 30u);
        EXPECT_EQ(ping.Reply().DataSize, 30);
        EXPECT_EQ(ping.ReplyIP(), "127.0.0.7");
        // The host holds every reply back by its delay, so the old reply's near-zero time
        // cannot be this one's.
        EXPECT_GE(ping.ReplyRTT(), 350u);
    }
}

// The sweep's reader is late (the window thread takes its time over each line): by the time
// it reads the slow host's reply, the probe's 300 ms are over, and the address is silent.
TEST(LateReply, SweepCountsAReplyAfterTheProbesDeadlineAsSilent)
{
    const TOwnNetwork network;
    if (!network.Made())
        GTEST_SKIP() << network.Why();
    ASSERT_TRUE(SetNamespaceSysctl("ipv4/icmp_echo_ignore_all", "1"));
    const TSlowHost prompt("127.0.0.5", 0ms);
    const TSlowHost slow("127.0.0.7", 500ms);
    ASSERT_TRUE(prompt.Ready()) << prompt.Why();
    ASSERT_TRUE(slow.Ready()) << slow.Why();

    int late = 0;
    for (const auto& kind : SocketKinds) {
        SCOPED_TRACE(kind.Name);
        ASSERT_TRUE(SetNamespaceSysctl("ipv4/ping_group_range", kind.PingGroupRange));
        TRangeSweep sweep("127.0.0.", 1, 10);
        TSweepResult r;
        std::vector<int> answered;
        ASSERT_TRUE(sweep.Next(r));
        EXPECT_EQ(r.Value, 1);
        // Every probe is out; the late reply comes in before the reader asks for more.
        ASSERT_TRUE(slow.WaitForReplies(++late));
        int next = 2;
        while (sweep.Next(r)) {
            EXPECT_EQ(r.Value, next++);
            if (r.Answered)
                answered.push_back(r.Value);
        }
        EXPECT_EQ(next, 11);
        EXPECT_EQ(answered, std::vector<int>{5});
    }
}

// The sweep judges an answer by the time the kernel received it, not by when the sweep
// reads it. A sweep whose clock runs a second behind the kernel's reads loopback's prompt
// replies long before its own timers fall due, yet each was stamped after its deadline
// on that clock: silent. With the clock as it is, the same replies count.
TEST(LateReply, SweepJudgesAnAnswerByItsReceiveTime)
{
    const TOwnNetwork network;
    if (!network.Made())
        GTEST_SKIP() << network.Why();
    for (const auto& kind : SocketKinds) {
        SCOPED_TRACE(kind.Name);
        ASSERT_TRUE(SetNamespaceSysctl("ipv4/ping_group_range", kind.PingGroupRange));
        for (const bool behind : {false, true}) {
            SCOPED_TRACE(behind ? "a clock a second behind" : "the steady clock");
            const auto targets = ReadSpanTargets("127.0.0.1", "127.0.0.3");
            ASSERT_TRUE(targets);
            TSweepPace pace;
            if (behind)
                pace.Clock = [] { return std::chrono::steady_clock::now() - 1s; };
            TRangeSweep sweep(targets.Value(), pace);
            ASSERT_TRUE(sweep.Permitted());
            TSweepResult r;
            int reported = 0;
            while (sweep.Next(r)) {
                ++reported;
                EXPECT_EQ(r.Answered, !behind) << r.Address;
            }
            EXPECT_EQ(reported, 3);
        }
    }
}
