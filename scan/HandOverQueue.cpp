#include "scan/HandOverQueue.h"

#include <QMetaObject>
#include <QThread>
#include <chrono>

THandOverQueue::THandOverQueue(QObject* parent) : QObject(parent), FOwner(std::this_thread::get_id()) {}

THandOverQueue::~THandOverQueue()
{
    Shut();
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
    if (!FDrainPosted) {
        FDrainPosted = true;
        QMetaObject::invokeMethod(this, &THandOverQueue::Drain, Qt::QueuedConnection);
    }
    FChanged.notify_all();
    FChanged.wait(lock, [&] { return item->Done || FShut; });
    return item->Done;
}

void THandOverQueue::Drain()
{
    for (;;) {
        std::shared_ptr<TItem> item;
        {
            std::lock_guard lock(FMutex);
            FDrainPosted = false;
            if (FShut || FItems.empty())
                return;
            item = FItems.front();
            FItems.pop_front();
        }
        // The worker waits, so whatever Op refers to stays alive while it runs.
        item->Op();
        {
            std::lock_guard lock(FMutex);
            item->Done = true;
            item->Op = nullptr;
        }
        FChanged.notify_all();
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

void THandOverQueue::Shut()
{
    {
        std::lock_guard lock(FMutex);
        FShut = true;
        FItems.clear();
    }
    FChanged.notify_all();
}

bool THandOverQueue::IsShut() const
{
    std::lock_guard lock(FMutex);
    return FShut;
}
