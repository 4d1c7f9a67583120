#include "scan/HandOverQueue.h"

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
