#include "connections/ConnectionsWorker.h"

TConnectionsWorker::TConnectionsWorker(TReader Reader, QObject* Parent)
    : QThread(Parent), FReader(std::move(Reader))
{
    if (!FReader)
        FReader = [](TEndpointTable& Table) { return ReadEndpointTable(Table); };
    qRegisterMetaType<std::shared_ptr<const TConnectionsDiff>>();
}

TConnectionsWorker::~TConnectionsWorker()
{
    Stop();
}

void TConnectionsWorker::SetInterval(int Milliseconds)
{
    {
        std::lock_guard lock(FMutex);
        FInterval = Milliseconds;
    }
    FWake.notify_all();
}

int TConnectionsWorker::Interval() const
{
    std::lock_guard lock(FMutex);
    return FInterval;
}

void TConnectionsWorker::SetPaused(bool Paused)
{
    {
        std::lock_guard lock(FMutex);
        FPaused = Paused;
    }
    FWake.notify_all();
}

void TConnectionsWorker::RefreshNow()
{
    {
        std::lock_guard lock(FMutex);
        FNow = true;
    }
    FWake.notify_all();
}

void TConnectionsWorker::Applied()
{
    {
        std::lock_guard lock(FMutex);
        FAwaitingApply = false;
    }
    FWake.notify_all();
}

void TConnectionsWorker::Stop()
{
    {
        std::lock_guard lock(FMutex);
        FStop = true;
    }
    FWake.notify_all();
    wait();
}

void TConnectionsWorker::run()
{
    std::unique_lock lock(FMutex);
    bool first = true;
    while (!FStop) {
        if (!first) {
            // Until the interval has passed, a refresh is asked for, or the window ends us;
            // a paused worker waits for a refresh request alone.
            const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(FInterval);
            const int interval = FInterval;
            FWake.wait_until(lock, due, [&] { return FStop || FNow || FInterval != interval; });
            if (FStop)
                break;
            if (!FNow && (FPaused || std::chrono::steady_clock::now() < due))
                continue; // paused, or a new interval: wait again
        }
        // The last diff is not applied yet: wait for that (or the end) before reading again.
        FWake.wait(lock, [&] { return FStop || !FAwaitingApply; });
        if (FStop)
            break;
        FNow = false;
        first = false;
        lock.unlock();
        TEndpointTable table;
        auto diff =
            std::make_shared<TConnectionsDiff>(FReader(table) ? FDiffer.Next(table) : FDiffer.Failed());
        lock.lock();
        if (FStop)
            break;
        FAwaitingApply = true;
        emit DiffReady(std::move(diff));
    }
}
