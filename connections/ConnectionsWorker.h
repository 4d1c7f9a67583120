#pragma once
// The thread that reads the endpoint table and diffs it, every interval or when asked, so
// that the window thread only applies the diff. It reads again only after the window has
// applied the last diff, so diffs never pile up behind a busy window. It ends in its
// destructor: the stop flag is set, a wait is woken, and a read under way finishes first.
#include "connections/ConnectionsDiff.h"

#include <QThread>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class TConnectionsWorker : public QThread
{
    Q_OBJECT
  public:
    using TReader = std::function<bool(TEndpointTable& Table)>;
    // Reader empty: the system's table.
    explicit TConnectionsWorker(TReader Reader = {}, QObject* Parent = nullptr);
    ~TConnectionsWorker() override;

    void SetInterval(int Milliseconds);
    int Interval() const;
    void SetPaused(bool Paused);
    // A read now, paused or not.
    void RefreshNow();
    // The window has applied the last diff: the next read may start.
    void Applied();
    // Ends the thread after the read under way; returns once it has ended.
    void Stop();

  signals:
    void DiffReady(std::shared_ptr<const TConnectionsDiff> Diff);

  protected:
    void run() override;

  private:
    TReader FReader;
    TConnectionsDiffer FDiffer; // worker thread only
    mutable std::mutex FMutex;
    std::condition_variable FWake;
    int FInterval = 1000; // ms
    bool FPaused = false;
    bool FNow = false;
    bool FStop = false;
    bool FAwaitingApply = false;
};
