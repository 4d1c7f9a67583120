#pragma once
// Tests that send to testbed addresses run inside the client namespace of a testbed they
// create themselves (testbed-up.sh). Such a test starts with QUILLO_TESTBED_TEST(): outside
// the namespace it sets up a testbed, re-runs itself in there and tears it down; inside,
// the body runs. Where namespaces cannot be made the test is skipped with the reason.
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Testbed
{

// The testbed's /24 (see testbed-up.sh): these answer, 250 answers "host unreachable",
// the rest is silent.
inline const std::string Net = "10.213.7.";
inline const std::vector<int> AnsweringHosts = {5, 17, 100, 201, 254};
inline constexpr int UnreachableHost = 250;
inline constexpr int SilentHost = 3;

// The wide sweeps' blocks (see testbed-up.sh): a /16 routed through the peer, with these
// answering, and a /20 on the link itself, with these answering (the client's own address
// among them).
inline const std::string RoutedBlock = "10.214.0.0/16";
inline std::vector<std::string> RoutedAnswering()
{
    std::vector<std::string> hosts;
    for (int k = 0; k < 300; ++k) {
        const int n = k * 211 + 7;
        hosts.push_back("10.214." + std::to_string(n >> 8) + "." + std::to_string(n & 255));
    }
    return hosts;
}
inline const std::string OnLinkBlock = "10.215.0.0/20";
inline const std::vector<std::string> OnLinkAnswering = {
    "10.215.0.1", "10.215.0.2", "10.215.1.9", "10.215.3.77", "10.215.7.200", "10.215.12.34", "10.215.15.254"};

// True only in a testbed client namespace: QUILLO_TESTBED_NS names a quillo-client-*
// namespace and this process's network namespace is that one.
bool Inside();

struct TRunResult {
    bool Skipped = false;
    bool Passed = false;
    std::string Message; // why skipped or failed, with the inner run's output
};
// Sets up a testbed, runs the current test inside it, removes the testbed. Bounded.
TRunResult RunCurrentTestInside();

// True when this process can send ICMP echo requests to loopback: a datagram socket, a raw
// one, or the ICMP helper.
bool IcmpPermitted();
// True in the private namespace RunCurrentTestWithIcmp made.
bool InsideIcmpNamespace();
// Runs the current test again inside a private user and network namespace of its own
// (unshare), with loopback up and net.ipv4.ping_group_range opened there. Bounded.
TRunResult RunCurrentTestWithIcmp();

} // namespace Testbed

#define QUILLO_TESTBED_TEST()                                                                                \
    do {                                                                                                     \
        if (!::Testbed::Inside()) {                                                                          \
            const auto quilloTestbedRun = ::Testbed::RunCurrentTestInside();                                 \
            if (quilloTestbedRun.Skipped)                                                                    \
                GTEST_SKIP() << quilloTestbedRun.Message;                                                    \
            ASSERT_TRUE(quilloTestbedRun.Passed) << quilloTestbedRun.Message;                                \
            return;                                                                                          \
        }                                                                                                    \
    } while (0)

// A test that sends ICMP echo requests (to loopback) starts with QUILLO_ICMP_TEST(). Where
// this process may not send them (an ordinary user, ping_group_range closed), the test
// runs again inside a private user and network namespace where they are allowed; where no
// such namespace can be made, it is skipped with the reason.
#define QUILLO_ICMP_TEST()                                                                                   \
    do {                                                                                                     \
        if (!::Testbed::IcmpPermitted()) {                                                                   \
            if (::Testbed::InsideIcmpNamespace())                                                            \
                GTEST_SKIP() << "ICMP echo is not permitted even inside a private namespace";                \
            QUILLO_PRIVATE_NET_TEST();                                                                       \
        }                                                                                                    \
    } while (0)

// A test whose packets must not leave (the support snapshot pings the default gateways)
// starts with QUILLO_PRIVATE_NET_TEST(): it runs again inside a private user and network
// namespace with loopback only, ICMP echo allowed there; where no such namespace can be
// made, it is skipped with the reason.
#define QUILLO_PRIVATE_NET_TEST()                                                                            \
    do {                                                                                                     \
        if (!::Testbed::InsideIcmpNamespace()) {                                                             \
            const auto quilloIcmpRun = ::Testbed::RunCurrentTestWithIcmp();                                  \
            if (quilloIcmpRun.Skipped)                                                                       \
                GTEST_SKIP() << quilloIcmpRun.Message;                                                       \
            ASSERT_TRUE(quilloIcmpRun.Passed) << quilloIcmpRun.Message;                                      \
            return;                                                                                          \
        }                                                                                                    \
    } while (0)
