#include "scan/HandOverQueue.h"

#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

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
    Carry(std::chrono::steady_clock::now() + std::chrono::milliseconds(TurnMs));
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
    FItems.push_back(TEntry{item, nullptr, {}, {}});
    Wake();
    FChanged.notify_all();
    // Shutting drops the items not yet taken; one the window thread has begun is waited
    // for, since it may refer to this worker's frame until it returns. Either way a shut
    // queue answers false: the window is closing and the worker is to stop.
    FChanged.wait(lock, [&] { return item->Done || (FShut && !item->Taken); });
    return item->Done && !FShut;
}

bool THandOverQueue::HandLine(TScanHost& Host, QString Text, bool Highlighted)
{
    return HandEntry(TEntry{nullptr, &Host, THandedLine{std::move(Text), Highlighted}, {}});
}

bool THandOverQueue::HandMadeLine(TScanHost& Host, std::function<bool(THandedLine& Line)> Make)
{
    return HandEntry(TEntry{nullptr, &Host, {}, std::move(Make)});
}

bool THandOverQueue::HandEntry(TEntry Entry)
{
    if (std::this_thread::get_id() == FOwner) {
        if (IsShut())
            return false;
        if (!Entry.Make || Entry.Make(Entry.Line))
            Entry.Host->AppendLogLines({std::move(Entry.Line)});
        return true;
    }
    std::lock_guard lock(FMutex);
    if (FShut)
        return false;
    FItems.push_back(std::move(Entry));
    Wake();
    // A busy worker wakes a window thread that gathers lines only now and then; the end of
    // the turn, or the next Invoke, takes the rest.
    if (FItems.size() % WakeLines == 0)
        FChanged.notify_all();
    return true;
}

void THandOverQueue::Drain()
{
    Carry({});
}

void THandOverQueue::Carry(std::chrono::steady_clock::time_point TurnEnd)
{
    const bool turn = TurnEnd != std::chrono::steady_clock::time_point{};
    QList<THandedLine> lines;
    TScanHost* linesHost = nullptr;
    auto writeLines = [&] {
        if (lines.isEmpty())
            return;
        QList<THandedLine> batch;
        batch.swap(lines);
        TScanHost* host = std::exchange(linesHost, nullptr);
        // Lines still held when the queue is shut are dropped like those not yet taken.
        if (!IsShut())
            host->AppendLogLines(batch);
    };
    for (;;) {
        TEntry entry;
        {
            std::unique_lock lock(FMutex);
            if (turn && (lines.size() >= TurnLines || std::chrono::steady_clock::now() >= TurnEnd)) {
                // The turn is over: what is left waits for the next one.
                if (!FShut && !FItems.empty())
                    Wake();
                break;
            }
            if (turn && FItems.empty() && !lines.isEmpty() && !FShut)
                FChanged.wait_until(lock, TurnEnd, [&] { return !FItems.empty() || FShut; });
            if (FShut || FItems.empty())
                break;
            entry = std::move(FItems.front());
            FItems.pop_front();
            if (entry.Op)
                entry.Op->Taken = true;
        }
        if (!entry.Op) {
            if (linesHost && linesHost != entry.Host)
                writeLines();
            if (entry.Make) {
                if (!turn)
                    writeLines();
                if (!entry.Make(entry.Line))
                    continue;
            }
            linesHost = entry.Host;
            lines.append(std::move(entry.Line));
            if (entry.Make && !turn)
                writeLines();
            continue;
        }
        writeLines();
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
        } done{*this, *entry.Op};
        entry.Op->Op();
    }
    writeLines();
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
    Drain(); // the lines it handed over last
}

void THandOverQueue::WaitForThread(QThread* Thread, const std::atomic<bool>& RunEnded)
{
    if (!Thread)
        return;
    WaitUntil([&] { return RunEnded.load(std::memory_order_acquire) || !Thread->isRunning(); });
    Thread->wait();
    // A worker that was started has stored its mark by now; this load pairs with it.
    (void)RunEnded.load(std::memory_order_acquire);
    Drain(); // the lines it handed over last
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
