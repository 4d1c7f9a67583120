#include "scan/TestThread2.h"

#include "net/CommandFlows.h"
#include "scan/HandOverQueue.h"
#include "scan/ScanHostSink.h"

TTestThread2::TTestThread2(THandOverQueue& Queue, TScanHost& Host, const QString& ShortIp, int First,
                           int Second, QObject* Parent)
    : QThread(Parent), FQueue(Queue), FHost(Host), FShortIp(ShortIp), FFirst(First), FSecond(Second)
{
}

TTestThread2::~TTestThread2()
{
    requestInterruption();
    WaitForEnd();
}

void TTestThread2::WaitForEnd()
{
    FQueue.WaitForThread(this, FRunEnded);
}

void TTestThread2::run()
{
    TRangeRequest request;
    request.ShortIp = FShortIp.toStdString();
    request.First = FFirst;
    request.Second = FSecond;
    TScanHostSink sink(FHost);
    // Nothing may escape a worker thread: a failure inside ends the scan quietly.
    try {
        const TScanEnd end = RunRangeSweep(
            request, sink, [this](const std::function<void()>& Op) { return FQueue.Invoke(Op); },
            [this] { return isInterruptionRequested(); }, [this] { ++FAddressesSwept; });
        FEndedNormally = end == TScanEnd::Finished;
    } catch (...) {
    }
    FRunEnded.store(true, std::memory_order_release);
}
