#pragma once
// The window-thread hand-over queue: a worker hands each control read, log line and
// control change to the window thread and waits until it has been carried out.
#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QThread;

class THandOverQueue : public QObject
{
    Q_OBJECT
  public:
    explicit THandOverQueue(QObject* parent = nullptr);
    ~THandOverQueue() override;

    // Worker side: runs Op on the window thread, in the order handed over, and waits for it.
    // Returns false, without running Op, once the queue is shut. Called on the window
    // thread itself, Op runs at once.
    bool Invoke(std::function<void()> Op);

    // Window side: carries out everything handed over so far.
    void Drain();
    // Window side: carries out hand-overs until Finished() is true.
    void WaitUntil(const std::function<bool()>& Finished);
    // Window side: waits for the thread to end, carrying out its hand-overs meanwhile.
    void WaitForThread(QThread* Thread);

    // From now on hand-overs are dropped and waiting workers return at once.
    void Shut();
    bool IsShut() const;

  private:
    struct TItem {
        std::function<void()> Op;
        bool Done = false;
    };
    mutable std::mutex FMutex;
    std::condition_variable FChanged; // an item was queued, carried out, or the queue shut
    std::deque<std::shared_ptr<TItem>> FItems;
    bool FShut = false;
    bool FDrainPosted = false;
    std::thread::id FOwner;
};
