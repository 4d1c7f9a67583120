// The ICMP layer, PingIp and TPing against loopback (127.0.0.0/8 all answers on Linux).
#include "net/Ping.h"
#include "Testbed.h"
#include "net/IcmpSocket.h"
#include "net/PingCommand.h"
#include "net/PingComponent.h"
#include "net/RangeSweep.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
std::uint32_t Loopback(int Last)
{
    const std::uint8_t b[4] = {127, 0, 0, static_cast<std::uint8_t>(Last)};
    std::uint32_t a;
    std::memcpy(&a, b, 4);
    return a;
}

// What a TPing raised, in order.
struct TEventLog {
    std::vector<std::string> Events;
    void Attach(TPing& Ping)
    {
        Ping.OnDnsLookupDone = [this](TPing&, std::uint16_t Error) {
            Events.push_back("DnsLookupDone " + std::to_string(Error));
        };
        Ping.OnEchoRequest = [this](TPing& P, TICMP&) { Events.push_back(PingText::Sending(P)); };
        Ping.OnDisplay = [this](TPing&, TICMP&, const std::string& Msg) {
            Events.push_back("Display " + Msg);
        };
        Ping.OnEchoReply = [this](TPing&, TICMP&, int Status) {
            Events.push_back("EchoReply " + std::to_string(Status));
        };
    }
};

// Up to Count answers that come to Socket within two seconds, by sequence.
std::vector<TIcmpAnswer> AnswersBySequence(TIcmpSocket& Socket, std::size_t Count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::vector<TIcmpAnswer> got;
    while (got.size() < Count) {
        auto answer = Socket.Receive(deadline);
        if (!answer)
            break;
        got.push_back(*answer);
    }
    std::sort(got.begin(), got.end(), [](auto& x, auto& y) { return x.Sequence < y.Sequence; });
    return got;
}

class IcmpKinds : public ::testing::TestWithParam<TIcmpKind>
{
};
} // namespace

// Each socket kind the system permits, and the helper: a request is answered with its own
// sequence and data size, and a second socket sees nothing of the first one's traffic.
TEST_P(IcmpKinds, EchoIsMatchedToItsOwnSocketAndSequence)
{
    QUILLO_ICMP_TEST();
    TIcmpSocket a, b;
    if (!a.Open(GetParam()) || !b.Open(GetParam()))
        GTEST_SKIP() << "this ICMP socket kind is not permitted here: " << a.OpenError() << b.OpenError();
    const std::uint8_t data[5] = {'h', 'e', 'l', 'l', 'o'};
    ASSERT_EQ(a.SendEcho(Loopback(1), 7, data, sizeof data, {}), IpStatus::Success);
    ASSERT_EQ(a.SendEcho(Loopback(2), 8, nullptr, 0, {}), IpStatus::Success);
    const std::vector<TIcmpAnswer> got = AnswersBySequence(a, 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].Sequence, 7);
    EXPECT_EQ(got[0].Status, IpStatus::Success);
    EXPECT_EQ(got[0].DataSize, 5u);
    EXPECT_EQ(got[0].Source, Loopback(1));
    EXPECT_EQ(got[1].Sequence, 8);
    EXPECT_EQ(got[1].DataSize, 0u);
    EXPECT_EQ(got[1].Source, Loopback(2));
    // The other socket never took the first one's replies.
    EXPECT_FALSE(b.Receive(std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
}

// Replies larger than any usual buffer keep their size: each is read whole (or its length
// told) whatever way it comes.
TEST_P(IcmpKinds, LargeRepliesKeepTheirSize)
{
    QUILLO_ICMP_TEST();
    TIcmpSocket socket;
    if (!socket.Open(GetParam()))
        GTEST_SKIP() << "this ICMP socket kind is not permitted here: " << socket.OpenError();
    const std::vector<std::size_t> sizes = {2020, 2041, 3000, 9000, 65499};
    const std::vector<std::uint8_t> data(sizes.back(), 0x5a);
    for (std::size_t i = 0; i < sizes.size(); ++i)
        ASSERT_EQ(socket.SendEcho(Loopback(1), static_cast<std::uint16_t>(i + 1), data.data(), sizes[i], {}),
                  IpStatus::Success)
            << sizes[i];
    const std::vector<TIcmpAnswer> got = AnswersBySequence(socket, sizes.size());
    ASSERT_EQ(got.size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(got[i].Status, IpStatus::Success) << sizes[i];
        EXPECT_EQ(got[i].DataSize, sizes[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Linux, IcmpKinds,
                         ::testing::Values(TIcmpKind::Datagram, TIcmpKind::Raw, TIcmpKind::Helper),
                         [](const auto& Info) {
                             return Info.param == TIcmpKind::Raw        ? "Raw"
                                    : Info.param == TIcmpKind::Datagram ? "Datagram"
                                                                        : "Helper";
                         });

// ICMPv6 through both kernel kinds, in a private namespace where both are open (a datagram
// socket under ping_group_range, a raw one as its root): ::1 answers each request with its
// own sequence and data size, a second socket sees none of it, and a destination without
// a route is refused at the send. The helper offers no IPv6.
TEST(Icmp6Kinds, EchoOverLoopback)
{
    QUILLO_PRIVATE_NET_TEST();
    TIcmp6Destination loopback;
    loopback.Address[15] = 1;
    TIcmp6Destination unrouted; // 2001:db8::1: no route in here
    unrouted.Address = {0x20, 0x01, 0x0d, 0xb8};
    unrouted.Address[15] = 1;
    for (const TIcmpKind kind : {TIcmpKind::Datagram, TIcmpKind::Raw}) {
        SCOPED_TRACE(kind == TIcmpKind::Raw ? "raw" : "datagram");
        TIcmpSocket a, b;
        ASSERT_TRUE(a.Open(kind, TIcmpFamily::Ipv6)) << a.OpenError();
        ASSERT_TRUE(b.Open(kind, TIcmpFamily::Ipv6)) << b.OpenError();
        EXPECT_EQ(a.Path(), kind == TIcmpKind::Raw ? TIcmpPath::Raw : TIcmpPath::Datagram);
        const std::uint8_t data[5] = {'h', 'e', 'l', 'l', 'o'};
        ASSERT_EQ(a.SendEcho6(loopback, 7, data, sizeof data, {}), IpStatus::Success);
        ASSERT_EQ(a.SendEcho6(loopback, 8, nullptr, 0, {}), IpStatus::Success);
        const std::vector<TIcmpAnswer> got = AnswersBySequence(a, 2);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].Sequence, 7);
        EXPECT_EQ(got[0].Status, IpStatus::Success);
        EXPECT_EQ(got[0].DataSize, 5u);
        EXPECT_EQ(got[0].Source6, loopback.Address);
        EXPECT_EQ(got[1].Sequence, 8);
        EXPECT_EQ(got[1].DataSize, 0u);
        EXPECT_FALSE(b.Receive(std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
        EXPECT_EQ(a.SendEcho6(unrouted, 9, nullptr, 0, {}), IpStatus::DestNetUnreachable);
        // An IPv6 socket sends no IPv4 echo.
        EXPECT_EQ(a.SendEcho(Loopback(1), 10, nullptr, 0, {}), IpStatus::GeneralFailure);
    }
    TIcmpSocket helper;
    EXPECT_FALSE(helper.Open(TIcmpKind::Helper, TIcmpFamily::Ipv6));
    EXPECT_EQ(helper.OpenError(), "the ICMP helper sends IPv4 echo only");
}

TEST(IcmpStatus, ErrorMessagesMapToStatusCodes)
{
    struct TCase {
        int Type, Code;
        std::uint32_t Status;
    };
    const TCase cases[] = {
        {3, 0, 11002},  {3, 1, 11003},  {3, 2, 11004}, {3, 3, 11005},  {3, 6, 11002},
        {3, 7, 11003},  {3, 13, 11003}, {3, 4, 11009}, {11, 0, 11013}, {11, 1, 11014},
        {12, 0, 11015}, {4, 0, 11016},  {5, 1, 11050}, {42, 0, 11050},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IcmpErrorToStatus(c.Type, c.Code), c.Status) << c.Type << "/" << c.Code;
    // ICMPv6: unreachable (no route, prohibited, address, port), too big, time exceeded,
    // parameter problem, and a type that is no error.
    const TCase cases6[] = {
        {1, 0, 11002}, {1, 1, 11003}, {1, 3, 11003}, {1, 4, 11005},   {2, 0, 11009},
        {3, 0, 11013}, {3, 1, 11014}, {4, 0, 11015}, {128, 0, 11050},
    };
    for (const auto& c : cases6)
        EXPECT_EQ(Icmp6ErrorToStatus(c.Type, c.Code), c.Status) << c.Type << "/" << c.Code;
    EXPECT_EQ(IcmpErrorString(0), "No error");
    EXPECT_EQ(IcmpErrorString(11003), "Destination host unreachable");
    EXPECT_EQ(IcmpErrorString(11010), "Request timed out");
    EXPECT_EQ(IcmpErrorString(11031), "Recognfig security filter");
    EXPECT_EQ(IcmpErrorString(11050), "General failure");
    EXPECT_NE(IcmpErrorString(11035), ""); // no text of its own: a generic one
}

TEST(PingIp, LoopbackAddressesAnswer)
{
    QUILLO_ICMP_TEST();
    for (const char* address : {"127.0.0.1", "127.0.0.77", "127.1.2.3", "127.000.000.001"})
        EXPECT_TRUE(PingIp(address)) << address;
}

TEST(PingIp, AFieldThatIsNoIntegerGivesFalse)
{
    EXPECT_FALSE(PingIp("127.0.0.x"));
    EXPECT_FALSE(PingIp("127.0.0"));
    EXPECT_FALSE(PingIp(""));
}

// The overlapped sweep reports every address once, in ascending order, with the verdict
// PingIp would give; an unreadable prefix makes every address silent at once.
TEST(RangeSweep, ReportsEveryAddressInAscendingOrder)
{
    QUILLO_ICMP_TEST();
    TRangeSweep sweep("127.0.5.", 250, 255);
    TSweepResult r;
    std::vector<int> values;
    while (sweep.Next(r)) {
        EXPECT_TRUE(r.Answered) << r.Address;
        EXPECT_EQ(r.Address, "127.0.5." + std::to_string(r.Value));
        values.push_back(r.Value);
    }
    EXPECT_EQ(values, (std::vector<int>{250, 251, 252, 253, 254, 255}));

    TRangeSweep one("127.0.0.", 9, 9);
    ASSERT_TRUE(one.Next(r));
    EXPECT_EQ(r.Address, "127.0.0.9");
    EXPECT_FALSE(one.Next(r));

    TRangeSweep none("127.0.0.", 9, 8);
    EXPECT_FALSE(none.Next(r));

    TRangeSweep unreadable("127.x.0.", 1, 3);
    int count = 0;
    while (unreadable.Next(r)) {
        EXPECT_FALSE(r.Answered);
        ++count;
    }
    EXPECT_EQ(count, 3);
}

// 0.0.0.0/8 is silent for the range probe and the sweep alike; the loopback addresses
// beside them in the same test show that the probe itself works.
TEST(RangeSweep, ThisNetworkAddressesAreSilent)
{
    QUILLO_ICMP_TEST();
    for (const char* address : {"0.0.0.0", "0.0.0.1", "0.10.0.255"})
        EXPECT_FALSE(PingIp(address)) << address;
    EXPECT_TRUE(PingIp("127.0.0.1"));
    TRangeSweep sweep("0.0.0.", 0, 3);
    TSweepResult r;
    int count = 0;
    while (sweep.Next(r)) {
        EXPECT_FALSE(r.Answered) << r.Address;
        ++count;
    }
    EXPECT_EQ(count, 4);
}

TEST(RangeSweep, WholeLoopbackSlash24)
{
    QUILLO_ICMP_TEST();
    TRangeSweep sweep("127.0.9.", 0, 255);
    TSweepResult r;
    int count = 0, answered = 0;
    while (sweep.Next(r)) {
        EXPECT_EQ(r.Value, count);
        ++count;
        answered += r.Answered;
    }
    EXPECT_EQ(count, 256);
    EXPECT_EQ(answered, 256);
}

TEST(TPing, AnsweringHostEventOrderAndRequestData)
{
    QUILLO_ICMP_TEST();
    TPing ping;
    EXPECT_EQ(ping.Size(), 56);
    EXPECT_EQ(ping.Timeout(), 4000);
    EXPECT_EQ(ping.TTL(), 64);
    EXPECT_EQ(ping.PingMsg().size(), 45u);
    TEventLog log;
    log.Attach(ping);
    auto chain = ping.OnDnsLookupDone;
    ping.OnDnsLookupDone = [&](TPing& P, std::uint16_t Error) {
        chain(P, Error);
        P.SetAddress(P.DnsResult());
        P.Ping();
    };
    ping.DnsLookup("127.000.000.001"); // a literal: everything happens inside the call
    EXPECT_EQ(ping.DnsResult(), "127.000.000.001");
    ASSERT_EQ(log.Events, (std::vector<std::string>{"DnsLookupDone 0",
                                                    "Sending 56 bytes to 127.000.000.001 (127.000.000.001)",
                                                    "EchoReply 1"}));
    EXPECT_EQ(ping.Reply().DataSize, 56);
    EXPECT_EQ(ping.Reply().Status, 0u);
    EXPECT_EQ(ping.ReplyIP(), "127.0.0.1");
    EXPECT_EQ(ping.ErrorCode(), 0);
    const auto& data = ping.Icmp().RequestData();
    ASSERT_EQ(data.size(), 56u);
    EXPECT_EQ(std::string(data.begin(), data.begin() + 45), ping.PingMsg());
    EXPECT_EQ(std::string(data.begin() + 45, data.end()), std::string(11, ' '));
    EXPECT_EQ(PingText::Received(ping).rfind("Received 56 bytes from 127.000.000.001 in ", 0), 0u);

    ping.SetSize(20);
    EXPECT_EQ(ping.Ping(), 1);
    EXPECT_EQ(std::string(ping.Icmp().RequestData().begin(), ping.Icmp().RequestData().end()),
              ping.PingMsg().substr(0, 20));
    EXPECT_EQ(ping.Reply().DataSize, 20);
}

TEST(TPing, BroadcastAllOnesIsRefusedWithoutARequest)
{
    QUILLO_ICMP_TEST();
    TPing ping;
    TEventLog log;
    log.Attach(ping);
    ping.SetAddress("255.255.255.255");
    EXPECT_EQ(ping.Ping(), 0);
    EXPECT_EQ(log.Events, (std::vector<std::string>{"Display Invalid IPv4 host address", "EchoReply 0"}));
    EXPECT_EQ(PingText::CannotPing(ping).rfind("Cannot ping host (255.255.255.255) : ", 0), 0u);
    EXPECT_EQ(PingText::CannotPing(ping).substr(PingText::CannotPing(ping).size() - 12), ". Status = 0");
}

// Linux answers 0.0.0.0/8 from loopback, so a ping there would report a reply from a host
// that does not exist (the public address field shows 0.0.0.0 whenever its fetch failed).
TEST(TPing, ThisNetworkAddressesAreRefusedWithoutARequest)
{
    QUILLO_ICMP_TEST();
    for (const char* address : {"0.0.0.0", "000.000.000.000", "0.1.2.3", "0.255.255.255"}) {
        TPing ping;
        TEventLog log;
        log.Attach(ping);
        ping.SetAddress(address);
        EXPECT_EQ(ping.Ping(), 0) << address;
        EXPECT_EQ(log.Events, (std::vector<std::string>{"Display Bad Destination", "EchoReply 0"}))
            << address;
        EXPECT_EQ(ping.ErrorCode(), 11018) << address;
        EXPECT_EQ(PingText::CannotPing(ping),
                  std::string("Cannot ping host (") + address + ") : Bad Destination. Status = 0");
    }
}

TEST(TPing, BlankAddressSendsNothingAndRaisesNothing)
{
    TPing ping;
    TEventLog log;
    log.Attach(ping);
    ping.SetAddress(" \t ");
    EXPECT_EQ(ping.Ping(), 0);
    EXPECT_TRUE(log.Events.empty());
    EXPECT_EQ(ping.LastErrStr(), "Blank adreess");
}

// A name is looked up in the background: nothing is raised inside DnsLookup, and the
// result arrives on the owner's thread when it dispatches.
TEST(TPing, NameLookupReportsOnTheOwnersThread)
{
    TPing ping;
    TEventLog log;
    log.Attach(ping);
    ping.DnsLookup("localhost");
    EXPECT_TRUE(log.Events.empty());
    EXPECT_TRUE(ping.DnsLookupPending());
    ASSERT_TRUE(ping.WaitForDnsLookup(std::chrono::seconds(20)));
    EXPECT_EQ(log.Events, (std::vector<std::string>{"DnsLookupDone 0"}));
    EXPECT_EQ(ping.DnsResult(), "127.0.0.1");
    EXPECT_FALSE(ping.DnsLookupPending());
}

TEST(TPing, CancelAndDestroyWhileALookupIsPendingRaise10004)
{
    std::vector<std::string> events;
    {
        TPing ping;
        ping.OnDnsLookupDone = [&](TPing&, std::uint16_t Error) { events.push_back(std::to_string(Error)); };
        ping.DnsLookup("localhost");
        ping.CancelDnsLookup();
        EXPECT_EQ(events, (std::vector<std::string>{"10004"}));
        ping.CancelDnsLookup(); // nothing pending: nothing raised
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(ping.DispatchPending());
        ping.DnsLookup("localhost");
    }
    EXPECT_EQ(events, (std::vector<std::string>{"10004", "10004"}));
}

// Lookups cancelled or still running when the component goes are waited for: no thread of
// the component is left behind, however many lookups it started.
TEST(TPing, NoLookupThreadOutlivesTheComponent)
{
    auto threadCount = [] {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
            ++count;
        return count;
    };
    const std::size_t before = threadCount();
    std::vector<std::uint16_t> errors;
    {
        TPing ping;
        ping.OnDnsLookupDone = [&](TPing&, std::uint16_t Error) { errors.push_back(Error); };
        for (int i = 0; i < 3; ++i) {
            ping.DnsLookup("localhost");
            ping.CancelDnsLookup();
        }
        ping.DnsLookup("localhost");
    }
    EXPECT_EQ(threadCount(), before);
    EXPECT_EQ(errors, (std::vector<std::uint16_t>{10004, 10004, 10004, 10004}));
}

// With a poster, the lookup thread hands its report to the owner; a report that arrives
// after its TPing is gone does nothing.
TEST(TPing, PostedReportRunsOnOwnerAndIsHarmlessAfterDestruction)
{
    std::mutex mutex;
    std::condition_variable posted;
    std::vector<std::function<void()>> jobs;
    auto post = [&](std::function<void()> Job) {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(Job));
        posted.notify_all();
    };
    auto waitForJob = [&] {
        std::unique_lock lock(mutex);
        return posted.wait_for(lock, std::chrono::seconds(20), [&] { return !jobs.empty(); });
    };
    std::vector<std::uint16_t> errors;
    {
        TPing ping(post);
        ping.OnDnsLookupDone = [&](TPing&, std::uint16_t Error) { errors.push_back(Error); };
        ping.DnsLookup("localhost");
        ASSERT_TRUE(waitForJob());
        EXPECT_TRUE(errors.empty());
        jobs.front()(); // the owner's event loop runs it
        jobs.clear();
        EXPECT_EQ(errors, (std::vector<std::uint16_t>{0}));
        EXPECT_EQ(ping.DnsResult(), "127.0.0.1");
        ping.DnsLookup("localhost");
        ASSERT_TRUE(waitForJob());
    } // destroyed before its report ran: 10004 now, nothing later
    EXPECT_EQ(errors, (std::vector<std::uint16_t>{0, 10004}));
    jobs.front()();
    EXPECT_EQ(errors.size(), 2u);
}
