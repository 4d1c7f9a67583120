#include "scan/HandOverQueue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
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
