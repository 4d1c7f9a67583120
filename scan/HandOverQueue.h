#pragma once
// The window-thread hand-over queue: a worker hands each control read, log line and
// control change to the window thread and waits until it has been carried out. A worker
// wakes the window thread through an eventfd the window's event loop watches, so no
// worker ever touches Qt's event queue.
#include <QObject>
#include <atomic>
#include <condition_variable>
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
    // Any thread: runs Job later on the window thread, from its event loop, without
    // waiting for it. Returns false, dropping Job, once the queue is shut.
    bool Post(std::function<void()> Job);

    // Window side: carries out everything handed over so far.
    void Drain();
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

    struct TItem {
        std::function<void()> Op;
        bool Taken = false; // the window thread has started carrying it out
        bool Done = false;
    };
    mutable std::mutex FMutex;
    std::condition_variable FChanged; // an item was queued, carried out, or the queue shut
    std::deque<std::shared_ptr<TItem>> FItems;
    std::deque<std::function<void()>> FPosted; // run from the event loop only
    bool FShut = false;
    bool FWoken = false; // the eventfd holds a wake-up not yet read
    int FWakeFd = -1;
    QSocketNotifier* FNotifier = nullptr;
    std::thread::id FOwner;
};
