#include "scan/HandOverQueue.h"

#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

THandOverQueue::THandOverQueue(QObject* parent) : QObject(parent), FOwner(std::this_thread::get_id())
{
    FWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FWakeFd < 0)
        throw std::runtime_error("the window thread's wake-up descriptor could not be made");
    FNotifier = new QSocketNotifier(FWakeFd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &THandOverQueue::OnWakeUp);
}

THandOverQueue::~THandOverQueue()
{
    Shut();
    delete FNotifier;
    close(FWakeFd);
}

void THandOverQueue::Wake()
{
    if (FWoken)
        return;
    FWoken = true;
    const std::uint64_t one = 1;
    // Only a full counter could refuse the write, and one wake-up is pending then anyway.
    while (write(FWakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void THandOverQueue::OnWakeUp()
{
    std::deque<std::function<void()>> posted;
    {
        std::lock_guard lock(FMutex);
        std::uint64_t count = 0;
        while (read(FWakeFd, &count, sizeof count) < 0 && errno == EINTR) {
        }
        FWoken = false;
        posted.swap(FPosted);
    }
    Drain();
    for (auto& job : posted) {
        if (IsShut())
            return;
        job();
    }
}

bool THandOverQueue::Post(std::function<void()> Job)
{
    std::lock_guard lock(FMutex);
    if (FShut)
        return false;
    FPosted.push_back(std::move(Job));
    Wake();
    return true;
}

bool THandOverQueue::Invoke(std::function<void()> Op)
{
    if (std::this_thread::get_id() == FOwner) {
        if (IsShut())
            return false;
        Op();
        return true;
    }
    auto item = std::make_shared<TItem>();
    item->Op = std::move(Op);
    std::unique_lock lock(FMutex);
    if (FShut)
        return false;
    FItems.push_back(item);
    Wake();
    FChanged.notify_all();
    // Shutting drops the items not yet taken; one the window thread has begun is waited
    // for, since it may refer to this worker's frame until it returns. Either way a shut
    // queue answers false: the window is closing and the worker is to stop.
    FChanged.wait(lock, [&] { return item->Done || (FShut && !item->Taken); });
    return item->Done && !FShut;
}

void THandOverQueue::Drain()
{
    for (;;) {
        std::shared_ptr<TItem> item;
        {
            std::lock_guard lock(FMutex);
            if (FShut || FItems.empty())
                return;
            item = FItems.front();
            FItems.pop_front();
            item->Taken = true;
        }
        // The worker waits until Op has returned, even if the queue is shut meanwhile (by Op
        // itself, say), so whatever Op refers to stays alive while it runs.
        struct TDone {
            THandOverQueue& Queue;
            TItem& Item;
            ~TDone()
            {
                {
                    std::lock_guard lock(Queue.FMutex);
                    Item.Done = true;
                    Item.Op = nullptr;
                }
                Queue.FChanged.notify_all();
            }
        } done{*this, *item};
        item->Op();
    }
}

void THandOverQueue::WaitUntil(const std::function<bool()>& Finished)
{
    for (;;) {
        Drain();
        if (Finished())
            return;
        std::unique_lock lock(FMutex);
        FChanged.wait_for(lock, std::chrono::milliseconds(5), [&] { return !FItems.empty() && !FShut; });
    }
}

void THandOverQueue::WaitForThread(QThread* Thread)
{
    if (!Thread)
        return;
    WaitUntil([Thread] { return Thread->isFinished() || !Thread->isRunning(); });
    Thread->wait();
}

void THandOverQueue::WaitForThread(QThread* Thread, const std::atomic<bool>& RunEnded)
{
    if (!Thread)
        return;
    WaitUntil([&] { return RunEnded.load(std::memory_order_acquire) || !Thread->isRunning(); });
    Thread->wait();
    // A worker that was started has stored its mark by now; this load pairs with it.
    (void)RunEnded.load(std::memory_order_acquire);
}

void THandOverQueue::Shut()
{
    {
        std::lock_guard lock(FMutex);
        FShut = true;
        FItems.clear();
        FPosted.clear();
    }
    FChanged.notify_all();
}

bool THandOverQueue::IsShut() const
{
    std::lock_guard lock(FMutex);
    return FShut;
}
