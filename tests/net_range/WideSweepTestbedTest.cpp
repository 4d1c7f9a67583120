// Wide sweeps against the testbed: a /16 routed through the peer and a /20 on the link
// itself, each with a known set of answering addresses. Each test re-runs itself inside
// the testbed's client namespace.
#include "Testbed.h"
#include "net/RangeSweep.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
struct TSweepRun {
    std::vector<std::string> Answering;
    std::size_t Reported = 0;
    bool Ascending = true;
    std::size_t SendErrors = 0;
    std::uint32_t FirstSendError = 0;
};

TSweepRun Sweep(const std::string& Block)
{
    const auto targets = ReadCidrTargets(Block);
    EXPECT_TRUE(targets);
    TSweepRun run;
    if (!targets)
        return run;
    TSweepPace pace;
    pace.Rate = 20000;
    pace.Window = 8192;
    pace.Links = TLinkRoutes::Read();
    const TSweepTargets expected = targets.Value();
    TRangeSweep sweep(targets.Value(), pace);
    EXPECT_TRUE(sweep.Permitted());
    TSweepResult result;
    while (sweep.Next(result)) {
        if (run.Reported >= expected.size() || result.Address != SweepTargetText(expected[run.Reported]))
            run.Ascending = false;
        ++run.Reported;
        if (result.Answered)
            run.Answering.push_back(result.Address);
    }
    run.SendErrors = sweep.SendErrors();
    run.FirstSendError = sweep.FirstSendError();
    return run;
}
} // namespace

TEST(WideSweepTestbed, RoutedSlash16FindsItsAnsweringAddresses)
{
    QUILLO_TESTBED_TEST();
    const TLinkRoutes routes = TLinkRoutes::Read();
    EXPECT_FALSE(routes.OnLink(0x0AD60507)); // 10.214.5.7: through the peer
    EXPECT_TRUE(routes.OnLink(0x0AD70A0B));  // 10.215.10.11: on the link
    EXPECT_FALSE(routes.OnLink(0x0AD80001)); // 10.216.0.1: no route at all

    const TSweepRun run = Sweep(Testbed::RoutedBlock);
    EXPECT_EQ(run.Reported, 65534u);
    EXPECT_TRUE(run.Ascending);
    EXPECT_EQ(run.SendErrors, 0u) << "first IP status " << run.FirstSendError;
    EXPECT_EQ(run.Answering, Testbed::RoutedAnswering());
}

// Every silent address of the /20 needs a neighbour entry that never resolves: the sweep
// keeps them under the kernel's limit, so no request fails with "No buffer space available".
TEST(WideSweepTestbed, OnLinkSlash20CompletesWithoutSendErrors)
{
    QUILLO_TESTBED_TEST();
    const TSweepRun run = Sweep(Testbed::OnLinkBlock);
    EXPECT_EQ(run.Reported, 4094u);
    EXPECT_TRUE(run.Ascending);
    EXPECT_EQ(run.SendErrors, 0u) << "first IP status " << run.FirstSendError;
    EXPECT_EQ(run.Answering, Testbed::OnLinkAnswering);
}
