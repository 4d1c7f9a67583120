// The range scan worker against loopback (every 127.x address answers) and the testbed,
// with a host that records what the worker hands to the window thread.
#include "Testbed.h"
#include "scan/HandOverQueue.h"
#include "scan/ScanHost.h"
#include "scan/TestThread2.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace
{
class TRecordingHost : public TScanHost
{
  public:
    QStringList Calls;
    bool OffWindowThread = false;
    std::function<void(const QString&)> OnShow; // after recording a ShowCurrentItem
    std::function<void(const QString&)> OnRed;  // after recording a red line

    void ClearLog() override { Record("ClearLog"); }
    void AppendLogLine(const QString& Text) override { Record("Line " + Text); }
    void AppendHighlightedLogLine(const QString& Text) override
    {
        Record("Red " + Text);
        if (OnRed)
            OnRed(Text);
    }
    void SetLogTabStops(double, double) override { Record("TabStops"); }
    void ShowCurrentItem(const QString& Text) override
    {
        Record("Show " + Text);
        if (OnShow)
            OnShow(Text);
    }
    void ClearInformation() override { Record("ClearInformation"); }
    void SetScanButtonsEnabled(bool Enabled) override { Record(Enabled ? "Buttons on" : "Buttons off"); }
    void SetProgressVisible(bool Visible) override { Record(Visible ? "Progress shown" : "Progress hidden"); }

  private:
    void Record(const QString& Call)
    {
        if (QThread::currentThread() != qApp->thread())
            OffWindowThread = true;
        Calls << Call;
    }
};

struct TRangeRun {
    THandOverQueue Queue;
    TRecordingHost Host;
    std::unique_ptr<TTestThread2> Worker;

    void Run(const QString& Prefix, int First, int Last)
    {
        Worker = std::make_unique<TTestThread2>(Queue, Host, Prefix, First, Last);
        Worker->start();
        Worker->WaitForEnd();
    }
};

QStringList Probed(const QString& Prefix, int Value, bool Answered)
{
    QStringList calls{"Show " + Prefix + QString::number(Value)};
    if (Answered)
        calls << "Red Test Ip  " + Prefix + QString::number(Value) + "  Ok";
    return calls;
}

const QStringList EndSteps{"Buttons on", "Progress hidden"};
} // namespace

TEST(RangeWorker, SeveralAnsweringAddressesInAscendingOrderThenEndSteps)
{
    QUILLO_ICMP_TEST();
    TRangeRun run;
    run.Run("127.0.0.", 10, 14);
    QStringList expected;
    for (int v = 10; v <= 14; ++v)
        expected << Probed("127.0.0.", v, true);
    expected << EndSteps;
    EXPECT_EQ(run.Host.Calls, expected);
    EXPECT_TRUE(run.Worker->EndedNormally());
    EXPECT_FALSE(run.Host.OffWindowThread);
}

TEST(RangeWorker, FirstEqualToLastProbesOneAddress)
{
    QUILLO_ICMP_TEST();
    TRangeRun run;
    run.Run("127.0.3.", 200, 200);
    EXPECT_EQ(run.Host.Calls, Probed("127.0.3.", 200, true) + EndSteps);
}

TEST(RangeWorker, LastBelowFirstOnlyEnds)
{
    TRangeRun run;
    run.Run("127.0.0.", 5, 4);
    EXPECT_EQ(run.Host.Calls, EndSteps);
}

TEST(RangeWorker, UnreadablePrefixRunsThroughSilently)
{
    QUILLO_ICMP_TEST();
    TRangeRun run;
    run.Run("127.0.x.", 1, 3);
    EXPECT_EQ(run.Host.Calls, QStringList({"Show 127.0.x.1", "Show 127.0.x.2", "Show 127.0.x.3"}) + EndSteps);
}

// A Stop while an address is being reported: that address is finished (shown and logged),
// then the worker ends without the end steps, which are the Stop command's.
TEST(RangeWorker, StopMidSweepEndsAfterTheCurrentAddress)
{
    QUILLO_ICMP_TEST();
    TRangeRun run;
    run.Host.OnShow = [&](const QString& Text) {
        if (Text == "127.0.0.12")
            run.Worker->requestInterruption();
    };
    run.Run("127.0.0.", 10, 200);
    EXPECT_EQ(run.Host.Calls,
              Probed("127.0.0.", 10, true) + Probed("127.0.0.", 11, true) + Probed("127.0.0.", 12, true));
    EXPECT_FALSE(run.Worker->EndedNormally());
}

// The window starts to close mid-sweep: hand-overs are dropped from then on and the worker
// ends after its current address.
TEST(RangeWorker, QueueShutMidSweepEndsTheWorker)
{
    QUILLO_ICMP_TEST();
    TRangeRun run;
    run.Host.OnShow = [&](const QString& Text) {
        if (Text == "127.0.0.12")
            run.Queue.Shut();
    };
    run.Run("127.0.0.", 10, 255);
    EXPECT_EQ(run.Host.Calls,
              Probed("127.0.0.", 10, true) + Probed("127.0.0.", 11, true) + QStringList{"Show 127.0.0.12"});
    EXPECT_FALSE(run.Worker->EndedNormally());
}

// The window starts to close while it writes the worker's "Ok" line: once the line is
// written the worker ends, without taking the next address from the sweep.
TEST(RangeWorker, QueueShutWhileAnOkLineWaitsEndsWithoutAnotherStep)
{
    QUILLO_ICMP_TEST();
    TRangeRun run;
    run.Host.OnRed = [&](const QString& Text) {
        // The worker is still waiting for this very line when the queue shuts.
        if (Text == "Test Ip  127.0.0.12  Ok")
            run.Queue.Shut();
    };
    run.Run("127.0.0.", 10, 200);
    EXPECT_TRUE(run.Worker->isFinished());
    EXPECT_EQ(run.Worker->AddressesSwept(), 3);
    EXPECT_EQ(run.Host.Calls,
              Probed("127.0.0.", 10, true) + Probed("127.0.0.", 11, true) + Probed("127.0.0.", 12, true));
    EXPECT_FALSE(run.Worker->EndedNormally());
}

// The testbed's /24 through the worker: every address shown in order, red lines for
// exactly the answering hosts.
TEST(RangeWorker, TestbedSlash24)
{
    QUILLO_TESTBED_TEST();
    TRangeRun run;
    const QString prefix = QString::fromStdString(Testbed::Net);
    run.Run(prefix, 0, 255);
    QStringList expected;
    for (int v = 0; v <= 255; ++v)
        expected << Probed(prefix, v,
                           std::find(Testbed::AnsweringHosts.begin(), Testbed::AnsweringHosts.end(), v) !=
                               Testbed::AnsweringHosts.end());
    expected << EndSteps;
    EXPECT_EQ(run.Host.Calls, expected);
}

// A Stop in the testbed while silent addresses are still under way: the sweep ends after
// the current address and the probes already sent are forgotten.
TEST(RangeWorker, TestbedStopWhileProbesAreUnderWay)
{
    QUILLO_TESTBED_TEST();
    TRangeRun run;
    const QString prefix = QString::fromStdString(Testbed::Net);
    run.Host.OnShow = [&](const QString& Text) {
        if (Text == prefix + "17")
            run.Worker->requestInterruption();
    };
    run.Run(prefix, 0, 255);
    ASSERT_FALSE(run.Host.Calls.isEmpty());
    EXPECT_EQ(run.Host.Calls.last(), "Red Test Ip  " + prefix + "17  Ok");
    EXPECT_EQ(run.Host.Calls.count(), 18 + 2); // shown .0 to .17, logged .5 and .17
}
