// The Ping command and the address range commands.
#include "app/Main.h"
#include "ui_Main.h"

#include "controls/CircularProgress.h"
#include "controls/IPAddressEdit.h"
#include "net/CommandFlows.h"
#include "scan/TestThread2.h"

namespace
{
QString Q(const std::string& Text)
{
    return QString::fromStdString(Text);
}
} // namespace

void TForm1::PingBtnClick()
{
    const std::string typed = ui->Edit4->Text().toStdString();
    if (const TStatus input = CheckPingInput(typed); !input) {
        ShowError(Q(input.Failure().Text));
        return;
    }
    ClearLog();
    // The previous ping reports to nobody from now on.
    MyPing.reset();
    // A name lookup would finish on another thread; its report comes back through the
    // window's hand-over queue, and is dropped once the window is closing.
    MyPing = std::make_unique<TPingFlow>(FLogSink,
                                         [this](std::function<void()> Job) { FQueue.Post(std::move(Job)); });
    // An address literal completes inside this call, the ping included.
    MyPing->Start(typed);
}

void TForm1::StartIpScanButtonClick()
{
    // A wrong order shows the heading above the message; a running sweep is not touched.
    const TResult<TRangeRequest> request =
        CheckRangeInput(ui->Edit7->Text().toStdString(), ui->Edit8->Text().toStdString(), FLogSink);
    if (!request) {
        ShowError(Q(request.Failure().Text));
        return;
    }
    // The previous sweep ends after its current address, before the log is cleared, so
    // its last line cannot land under the new heading.
    StopRangeScan();
    WriteRangeHeading(FLogSink);
    shortIp = Q(request.Value().ShortIp);
    First = request.Value().First;
    Second = request.Value().Second;
    SetProgressVisible(true);
    SetScanButtonsEnabled(false);
    ClearInformation();
    FThread2 = std::make_unique<TTestThread2>(FQueue, *this, shortIp, First, Second);
    FThread2->start();
}

void TForm1::StopScanIPButtonClick()
{
    StopRangeScan();
}

void TForm1::StopRangeScan()
{
    if (!FThread2)
        return;
    // Freeing the worker stops it and waits, carrying out its hand-overs meanwhile.
    std::unique_ptr<TTestThread2> worker = std::move(FThread2);
    worker.reset();
    SetProgressVisible(false);
    SetScanButtonsEnabled(true);
}
