#pragma once
// The window-thread hand-over queue: a worker hands each control read, log line and
// control change to the window thread and waits until it has been carried out, or hands
// over a log line without waiting. A worker wakes the window thread through an eventfd
// the window's event loop watches, so no worker ever touches Qt's event queue.
#include "scan/ScanHost.h"

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QThread;
class QSocketNotifier;

class THandOverQueue : public QObject
{
    Q_OBJECT
  public:
    explicit THandOverQueue(QObject* parent = nullptr);
    ~THandOverQueue() override;

    // Worker side: runs Op on the window thread, in the order handed over, and waits for it.
    // Returns false, without running Op, once the queue is shut; shut while Op runs, it
    // waits for Op to return and answers false. Window-thread code must therefore never wait
    // for a worker from inside one of that worker's operations. Called on the window thread
    // itself, Op runs at once.
    bool Invoke(std::function<void()> Op);
    // Worker side: hands one log line for Host over without waiting. Lines keep their
    // order among themselves and with every Invoke; consecutive lines for one host are
    // written in one AppendLogLines call, so the log takes them in one edit. Returns false,
    // dropping the line, once the queue is shut. Host must stay alive until the line is
    // written or the queue is shut (WaitForThread writes a worker's last lines).
    bool HandLine(TScanHost& Host, QString Text, bool Highlighted);
    // Worker side: the same for a line the window thread makes when it takes it: Make runs
    // there, in order, and fills the line, or returns false for none. So the line follows
    // the controls as they stand when it is written: within a turn of the event loop no
    // user action falls between, and outside one (Drain) the lines before it are written
    // first and its own on its own, so whatever a written line sets off comes before the
    // next Make. Make and what it refers to must stay alive as long as Host.
    bool HandMadeLine(TScanHost& Host, std::function<bool(THandedLine& Line)> Make);
    // Any thread: runs Job later on the window thread, from its event loop, without
    // waiting for it. Returns false, dropping Job, once the queue is shut.
    bool Post(std::function<void()> Job);

    // Window side: carries out everything handed over so far.
    void Drain();
    // How long one turn of the window's event loop gathers the lines a busy worker hands
    // over (it waits for the next hand-over only while lines are gathered), so a scan writes
    // its lines in large edits and the loop still runs timers and paints between turns.
    static constexpr int TurnMs = 8;
    // The most lines one turn writes: a worker faster than the log leaves the rest for the
    // next turn, so one edit never holds the loop up for long.
    static constexpr int TurnLines = 250;
    // Every so many lines waiting, a line wakes the window thread gathering them.
    static constexpr std::size_t WakeLines = 64;
    // Window side: carries out hand-overs until Finished() is true.
    void WaitUntil(const std::function<bool()>& Finished);
    // Window side: waits for the thread to end, carrying out its hand-overs meanwhile.
    // RunEnded is the worker's own mark, stored (release) as the last step of its run():
    // loading it after the join orders everything the worker did before whatever the
    // window does next, freeing the worker included, in a way the thread checker sees
    // (QThread::wait joins inside Qt, out of its sight).
    void WaitForThread(QThread* Thread, const std::atomic<bool>& RunEnded);
    // The same for a thread without such a mark.
    void WaitForThread(QThread* Thread);

    // From now on hand-overs are dropped and waiting workers return at once.
    void Shut();
    bool IsShut() const;

  private:
    void Wake();     // the caller holds FMutex
    void OnWakeUp(); // window thread: the eventfd is readable
    // Carries out the items; with a turn's end, it waits up to then for further items
    // while it holds lines not yet written.
    void Carry(std::chrono::steady_clock::time_point TurnEnd);

    struct TItem {
        std::function<void()> Op;
        bool Taken = false; // the window thread has started carrying it out
        bool Done = false;
    };
    // An operation a worker waits for, or (Op empty) a line it does not wait for: Line,
    // or the one Make makes.
    struct TEntry {
        std::shared_ptr<TItem> Op;
        TScanHost* Host = nullptr;
        THandedLine Line;
        std::function<bool(THandedLine&)> Make;
    };
    bool HandEntry(TEntry Entry);
    mutable std::mutex FMutex;
    std::condition_variable FChanged; // an item was queued, carried out, or the queue shut
    std::deque<TEntry> FItems;
    std::deque<std::function<void()>> FPosted; // run from the event loop only
    bool FShut = false;
    bool FWoken = false; // the eventfd holds a wake-up not yet read
    int FWakeFd = -1;
    QSocketNotifier* FNotifier = nullptr;
    std::thread::id FOwner;
};
