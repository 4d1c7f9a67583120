#include "scan/HandOverQueue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <vector>

// A worker hands over thousands of operations while the window thread waits for its end:
// every one runs on the window thread, in order, and the wait returns.
TEST(HandOverQueue, ThousandsOfOperationsInOrderWhileWindowWaits)
{
    THandOverQueue queue;
    std::vector<int> seen;
    const auto windowThread = QThread::currentThread();
    std::atomic<bool> wrongThread{false};
    QThread* worker = QThread::create([&] {
        for (int i = 0; i < 5000; ++i)
            queue.Invoke([&, i] {
                if (QThread::currentThread() != windowThread)
                    wrongThread = true;
                seen.push_back(i);
            });
    });
    worker->start();
    queue.WaitForThread(worker);
    delete worker;
    ASSERT_EQ(seen.size(), 5000u);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(seen[i], i);
    EXPECT_FALSE(wrongThread);
}

// The window closes while a worker waits on a hand-over: the wait returns at once with
// false, the operation never runs, and later hand-overs are dropped too.
TEST(HandOverQueue, ShutReleasesAWaitingWorkerAndDropsLaterOperations)
{
    THandOverQueue queue;
    std::atomic<int> ran{0};
    std::atomic<bool> handedOver{false};
    std::atomic<int> refused{0};
    QThread* worker = QThread::create([&] {
        handedOver = true;
        if (!queue.Invoke([&] { ++ran; }))
            ++refused;
        for (int i = 0; i < 100; ++i)
            if (!queue.Invoke([&] { ++ran; }))
                ++refused;
    });
    worker->start();
    while (!handedOver)
        QThread::msleep(1);
    QThread::msleep(20); // the worker is now blocked in Invoke; the window never drained
    queue.Shut();
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(refused, 101);
}

// The window closes from inside a hand-over it is carrying out (the Stop path of a scan):
// the worker stays blocked until that operation has returned, since the operation may use
// the worker's own frame; then it is told to stop, and later hand-overs are dropped.
TEST(HandOverQueue, ShutDuringAnOperationWaitsForItsEnd)
{
    THandOverQueue queue;
    std::atomic<bool> opEnded{false};
    std::atomic<bool> endedBeforeReturn{false};
    std::atomic<bool> firstResult{true};
    std::atomic<bool> laterResult{true};
    QThread* worker = QThread::create([&] {
        int onWorkerFrame = 0;
        firstResult = queue.Invoke([&] {
            queue.Shut();
            QThread::msleep(30);
            onWorkerFrame = 1;
            opEnded = true;
        });
        endedBeforeReturn = opEnded.load() && onWorkerFrame == 1;
        laterResult = queue.Invoke([] {});
    });
    worker->start();
    queue.WaitForThread(worker);
    delete worker;
    EXPECT_TRUE(endedBeforeReturn);
    EXPECT_FALSE(firstResult);
    EXPECT_FALSE(laterResult);
}

// On the window thread itself an operation runs at once.
TEST(HandOverQueue, InvokeOnWindowThreadRunsDirectly)
{
    THandOverQueue queue;
    int ran = 0;
    EXPECT_TRUE(queue.Invoke([&] { ++ran; }));
    EXPECT_EQ(ran, 1);
    queue.Shut();
    EXPECT_FALSE(queue.Invoke([&] { ++ran; }));
    EXPECT_EQ(ran, 1);
}

// Two threads at once, as the range scan and a ping's name lookup do: one hands over and
// waits, the other posts and goes on. The window thread only runs its event loop; every
// operation and every job runs there, each thread's in its own order, and nothing is lost.
TEST(HandOverQueue, HandOversAndPostsFromTwoThreadsRunFromTheEventLoop)
{
    THandOverQueue queue;
    const auto windowThread = QThread::currentThread();
    std::atomic<bool> wrongThread{false};
    std::vector<int> invoked;
    std::vector<int> posted;
    auto check = [&] {
        if (QThread::currentThread() != windowThread)
            wrongThread = true;
    };
    QThread* invoker = QThread::create([&] {
        for (int i = 0; i < 2000; ++i)
            queue.Invoke([&, i] {
                check();
                invoked.push_back(i);
            });
    });
    QThread* poster = QThread::create([&] {
        for (int i = 0; i < 2000; ++i)
            queue.Post([&, i] {
                check();
                posted.push_back(i);
            });
    });
    invoker->start();
    poster->start();
    const QDeadlineTimer limit(30000);
    while ((invoked.size() < 2000 || posted.size() < 2000) && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    queue.WaitForThread(invoker);
    queue.WaitForThread(poster);
    delete invoker;
    delete poster;
    ASSERT_EQ(invoked.size(), 2000u);
    ASSERT_EQ(posted.size(), 2000u);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(invoked[i], i);
        ASSERT_EQ(posted[i], i);
    }
    EXPECT_FALSE(wrongThread);
}

// A job posted once the window is closing is refused and never runs, nor does one that
// was still waiting for the event loop.
TEST(HandOverQueue, PostsAreDroppedOnceShut)
{
    THandOverQueue queue;
    int ran = 0;
    EXPECT_TRUE(queue.Post([&] { ++ran; }));
    queue.Shut();
    EXPECT_FALSE(queue.Post([&] { ++ran; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);
}

namespace
{
// A log that records what reaches it: each AppendLogLines call as one edit, and the other
// log steps as marks between the lines.
class TRecordingHost : public TScanHost
{
  public:
    std::vector<QString> Log;   // lines and marks in the order they arrived
    std::vector<int> EditSizes; // lines per AppendLogLines call
    std::atomic<bool> WrongThread{false};
    Qt::HANDLE Window = QThread::currentThreadId();
    std::function<void(const QString&)> OnRecord; // after each line or mark

    void ClearLog() override { Record(QStringLiteral("<clear>")); }
    void AppendLogLine(const QString& Text) override { Record(Text); }
    void AppendHighlightedLogLine(const QString& Text) override { Record(QStringLiteral("!") + Text); }
    void AppendLogLines(const QList<THandedLine>& Lines) override
    {
        EditSizes.push_back(static_cast<int>(Lines.size()));
        TScanHost::AppendLogLines(Lines);
    }
    void SetLogTabStops(double, double) override {}
    void ShowCurrentItem(const QString&) override {}
    void ClearInformation() override {}
    void SetScanButtonsEnabled(bool) override {}
    void SetProgressVisible(bool) override {}

  private:
    void Record(const QString& Text)
    {
        if (QThread::currentThreadId() != Window)
            WrongThread = true;
        Log.push_back(Text);
        if (OnRecord)
            OnRecord(Text);
    }
};
} // namespace

// A worker writes the way the port scan does: lines it does not wait for, every other one
// made on the window thread; now and then a step that changes the log. Run from the
// window's event loop, every line and step arrives on the window thread in the order
// handed over, and the lines of one turn arrive as one edit.
TEST(HandOverQueue, LinesHandedOverWithoutWaitingKeepTheirOrderAndShareEdits)
{
    THandOverQueue queue;
    TRecordingHost host;
    std::vector<QString> expected;
    for (int i = 0; i < 3000; ++i) {
        expected.push_back((i % 2 ? QStringLiteral("!") : QString()) + QString::number(i));
        if (i % 1000 == 999)
            expected.push_back(QStringLiteral("<clear>"));
    }
    std::atomic<bool> handedAll{false};
    std::atomic<int> refused{0};
    QThread* worker = QThread::create([&] {
        for (int i = 0; i < 3000; ++i) {
            const bool handed = i % 2 ? queue.HandMadeLine(host,
                                                           [&host, i](THandedLine& Line) {
                                                               if (QThread::currentThreadId() != host.Window)
                                                                   host.WrongThread = true;
                                                               Line = {QString::number(i), true};
                                                               return true;
                                                           })
                                      : queue.HandLine(host, QString::number(i), false);
            if (!handed)
                ++refused;
            if (i % 1000 == 999 && !queue.Invoke([&] { host.ClearLog(); }))
                ++refused;
        }
        handedAll = true;
    });
    worker->start();
    const QDeadlineTimer limit(30000);
    while (host.Log.size() < expected.size() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    queue.WaitForThread(worker);
    delete worker;
    EXPECT_TRUE(handedAll);
    EXPECT_EQ(refused, 0);
    EXPECT_FALSE(host.WrongThread);
    ASSERT_EQ(host.Log, expected);
    // Lines that came in one turn share an edit.
    EXPECT_GT(*std::max_element(host.EditSizes.begin(), host.EditSizes.end()), 1);
}

// The window waits for a worker's end (Stop, closing): the lines it handed over last are
// in the log when the wait returns. Once the queue is shut, lines are refused and the ones
// still waiting are dropped.
TEST(HandOverQueue, LastLinesAreWrittenByTheWaitAndDroppedOnceShut)
{
    {
        THandOverQueue queue;
        TRecordingHost host;
        QThread* worker = QThread::create([&] {
            for (int i = 0; i < 500; ++i)
                queue.HandLine(host, QString::number(i), false);
        });
        worker->start();
        queue.WaitForThread(worker);
        delete worker;
        ASSERT_EQ(host.Log.size(), 500u);
        EXPECT_EQ(host.Log.back(), QStringLiteral("499"));
    }
    {
        THandOverQueue queue;
        TRecordingHost host;
        std::atomic<bool> firstAccepted{false};
        std::atomic<bool> laterRefused{false};
        QThread* worker =
            QThread::create([&] { firstAccepted = queue.HandLine(host, QStringLiteral("a"), false); });
        worker->start();
        worker->wait();
        delete worker;
        queue.Shut();
        worker = QThread::create([&] { laterRefused = !queue.HandLine(host, QStringLiteral("b"), false); });
        worker->start();
        worker->wait();
        delete worker;
        QCoreApplication::processEvents();
        queue.Drain();
        EXPECT_TRUE(firstAccepted);
        EXPECT_TRUE(laterRefused);
        EXPECT_TRUE(host.Log.empty());
    }
}

// Outside a turn of the event loop (the window waiting for the worker) a line is made only
// after the lines before it are written, so it follows what writing them set off; a Make
// that declines writes nothing.
TEST(HandOverQueue, MadeLinesFollowWhatTheLinesBeforeThemSetOff)
{
    THandOverQueue queue;
    TRecordingHost host;
    bool flipped = false; // a control that writing the line "flip" changes
    host.OnRecord = [&](const QString& Text) { flipped = flipped || Text == QStringLiteral("flip"); };
    QThread* worker = QThread::create([&] {
        queue.HandLine(host, QStringLiteral("a"), false);
        queue.HandLine(host, QStringLiteral("flip"), false);
        for (int i = 5; i < 9; ++i)
            queue.HandMadeLine(host, [&flipped, i](THandedLine& Line) {
                if (i == 6)
                    return false;
                Line = {QString::number(i) + (flipped ? QStringLiteral("+") : QString()), i == 8};
                return true;
            });
    });
    worker->start();
    worker->wait();
    delete worker;
    queue.Drain();
    EXPECT_EQ(host.Log,
              (std::vector<QString>{QStringLiteral("a"), QStringLiteral("flip"), QStringLiteral("5+"),
                                    QStringLiteral("7+"), QStringLiteral("!8+")}));
}

// Two scans write at once (the port scan and the range scan each have their host): lines
// of both, handed over A, B, A, ... within one turn, each reach their own host, in the
// order handed over, whether the event loop takes them in a turn or the window's wait
// drains them.
TEST(HandOverQueue, LinesOfTwoHostsEachReachTheirOwn)
{
    for (const bool inTurn : {true, false}) {
        SCOPED_TRACE(inTurn ? "a turn of the event loop" : "a drain");
        THandOverQueue queue;
        TRecordingHost a;
        TRecordingHost b;
        std::vector<QString> both; // every line as it arrived, at either host
        a.OnRecord = [&](const QString& Text) { both.push_back("A:" + Text); };
        b.OnRecord = [&](const QString& Text) { both.push_back("B:" + Text); };
        const QString sequence = QStringLiteral("ABAABBBAB");
        QThread* worker = QThread::create([&] {
            for (int i = 0; i < sequence.size(); ++i)
                queue.HandLine(sequence[i] == 'A' ? a : b, QString::number(i), false);
        });
        worker->start();
        worker->wait(); // all handed over before the window thread takes any
        delete worker;
        if (inTurn)
            QCoreApplication::processEvents();
        queue.Drain();
        std::vector<QString> expected;
        std::vector<QString> expectedA;
        std::vector<QString> expectedB;
        for (int i = 0; i < sequence.size(); ++i) {
            expected.push_back(sequence[i] + QStringLiteral(":") + QString::number(i));
            (sequence[i] == 'A' ? expectedA : expectedB).push_back(QString::number(i));
        }
        EXPECT_EQ(both, expected);
        EXPECT_EQ(a.Log, expectedA);
        EXPECT_EQ(b.Log, expectedB);
    }
}
