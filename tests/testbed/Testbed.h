#pragma once
// Tests that send to testbed addresses run inside the client namespace of a testbed they
// create themselves (testbed-up.sh). Such a test starts with QUILLO_TESTBED_TEST(): outside
// the namespace it sets up a testbed, re-runs itself in there and tears it down; inside,
// the body runs. Where namespaces cannot be made the test is skipped with the reason.
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Testbed {

// The testbed's /24 (see testbed-up.sh): these answer, 250 answers "host unreachable",
// the rest is silent.
inline const std::string Net = "10.213.7.";
inline const std::vector<int> AnsweringHosts = {5, 17, 100, 201, 254};
inline constexpr int UnreachableHost = 250;
inline constexpr int SilentHost = 3;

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

} // namespace Testbed

#define QUILLO_TESTBED_TEST()                                                                    \
    do {                                                                                         \
        if (!::Testbed::Inside()) {                                                              \
            const auto quilloTestbedRun = ::Testbed::RunCurrentTestInside();                      \
            if (quilloTestbedRun.Skipped)                                                        \
                GTEST_SKIP() << quilloTestbedRun.Message;                                        \
            ASSERT_TRUE(quilloTestbedRun.Passed) << quilloTestbedRun.Message;                    \
            return;                                                                              \
        }                                                                                        \
    } while (0)
