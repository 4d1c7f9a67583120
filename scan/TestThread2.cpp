#include "scan/TestThread2.h"

#include "net/PingCommand.h"
#include "net/RangeSweep.h"
#include "scan/HandOverQueue.h"
#include "scan/ScanHost.h"

TTestThread2::TTestThread2(THandOverQueue& Queue, TScanHost& Host, const QString& ShortIp, int First, int Second,
                           QObject* Parent)
    : QThread(Parent), FQueue(Queue), FHost(Host), FShortIp(ShortIp), FFirst(First), FSecond(Second)
{
}

void TTestThread2::run()
{
    // Nothing may escape a worker thread: a failure inside ends the scan quietly.
    try {
        Sweep();
    } catch (...) {
    }
}

void TTestThread2::Sweep()
{
    if (FSecond >= FFirst) {
        TRangeSweep sweep(FShortIp.toStdString(), FFirst, FSecond);
        if (!sweep.Permitted() && !FQueue.Invoke([this] {
                FHost.AppendLogLine(QString::fromLatin1(PingText::PingNotPermitted));
            }))
            return;
        TSweepResult result;
        while (sweep.Next(result)) {
            ++FAddressesSwept;
            const QString address = QString::fromStdString(result.Address);
            bool handedOver = FQueue.Invoke([this, &address] { FHost.ShowCurrentItem(address); });
            if (handedOver && result.Answered)
                handedOver = FQueue.Invoke(
                    [this, &address] { FHost.AppendHighlightedLogLine(QStringLiteral("Test Ip  ") + address + QStringLiteral("  Ok")); });
            // A Stop, the next range command, or the window closing: end after this address;
            // whoever asked restores the buttons and the indicator.
            if (!handedOver || isInterruptionRequested())
                return;
        }
    }
    FQueue.Invoke([this] { FHost.SetScanButtonsEnabled(true); });
    FQueue.Invoke([this] { FHost.SetProgressVisible(false); });
    FEndedNormally = true;
}
