// The Ping command and the address range commands.
#include "app/Main.h"
#include "ui_Main.h"

#include "controls/CircularProgress.h"
#include "controls/IPAddressEdit.h"
#include "net/CheckIpValidity.h"
#include "net/PingCommand.h"
#include "net/PingComponent.h"
#include "scan/TestThread2.h"

#include <QMetaObject>

namespace {
QString Q(const std::string& Text) { return QString::fromStdString(Text); }
} // namespace

void TForm1::PingBtnClick()
{
    const QString typed = ui->Edit4->Text();
    if (typed.isEmpty()) {
        ShowError(QString::fromLatin1(PingText::NoSite));
        return;
    }
    if (!IsLegalIp(typed.toStdString())) {
        ShowError(QString::fromLatin1(PingText::NotLegal));
        return;
    }
    ClearLog();
    FreeMyPing();
    // A name lookup would finish on another thread; its report comes back through the
    // window's event queue, and is dropped if the window is gone by then.
    MyPing = new TPing([this](std::function<void()> Job) {
        QMetaObject::invokeMethod(this, std::move(Job), Qt::QueuedConnection);
    });
    MyPing->OnDnsLookupDone = [this](TPing& Sender, std::uint16_t Error) { PingDnsLookupDone(Sender, Error); };
    MyPing->OnEchoRequest = [this](TPing& Sender, TICMP& Icmp) { PingEchoRequest(Sender, Icmp); };
    MyPing->OnEchoReply = [this](TPing& Sender, TICMP& Icmp, int Status) { PingEchoReply(Sender, Icmp, Status); };
    MyPing->OnDisplay = [this](TPing& Sender, TICMP& Icmp, const std::string& Msg) { PingDisplay(Sender, Icmp, Msg); };
    AppendLogLine(Q(PingText::ResolvingHost(typed.toStdString())));
    // An address literal completes inside this call, the ping included.
    MyPing->DnsLookup(typed.toStdString());
}

void TForm1::PingDnsLookupDone(TPing&, std::uint16_t Error)
{
    const std::string typed = ui->Edit4->Text().toStdString();
    if (Error != 0) {
        AppendLogLine(Q(PingText::UnknownHost(typed)));
        return;
    }
    AppendLogLine(Q(PingText::HostIs(typed, MyPing->DnsResult())));
    MyPing->SetAddress(MyPing->DnsResult());
    MyPing->Ping();
}

void TForm1::PingEchoRequest(TPing&, TICMP&) { AppendLogLine(Q(PingText::Sending(*MyPing))); }

void TForm1::PingEchoReply(TPing&, TICMP&, int Status)
{
    if (Status != 0)
        AppendLogLine(Q(PingText::Received(*MyPing)));
    else
        AppendLogLine(Q(PingText::CannotPing(*MyPing)));
}

void TForm1::PingDisplay(TPing&, TICMP&, const std::string& Msg) { AppendLogLine(Q(Msg)); }

void TForm1::StartIpScanButtonClick()
{
    const TRangeRequest request =
        ReadRangeRequest(ui->Edit7->Text().toStdString(), ui->Edit8->Text().toStdString());
    if (request.Verdict == TRangeRequest::FirstIllegal) {
        ShowError(QString::fromLatin1(PingText::FirstNotLegal));
        return;
    }
    if (request.Verdict == TRangeRequest::SecondIllegal) {
        ShowError(QString::fromLatin1(PingText::SecondNotLegal));
        return;
    }
    if (request.Verdict == TRangeRequest::WrongOrder) {
        ClearLog();
        AppendLogLine(QString::fromLatin1(PingText::RangeHeading));
        AppendLogLine(QString());
        ShowError(QString::fromLatin1(PingText::WrongOrder)); // a running sweep is not touched
        return;
    }
    if (FThread2) {
        // The previous sweep ends after its current address; its hand-overs are carried
        // out meanwhile, so the two threads cannot block each other. It ends before the
        // log is cleared, so its last line cannot land under the new heading.
        FThread2->requestInterruption();
        FQueue.WaitForThread(FThread2);
        delete FThread2;
        FThread2 = nullptr;
    }
    ClearLog();
    AppendLogLine(QString::fromLatin1(PingText::RangeHeading));
    AppendLogLine(QString());
    shortIp = Q(request.ShortIp);
    First = request.First;
    Second = request.Second;
    ui->CircularProgress1->show();
    ui->StartIpScanButton->setEnabled(false);
    ui->ScanForPortsButton->setEnabled(false);
    ClearInformation();
    FThread2 = new TTestThread2(FQueue, *this, shortIp, First, Second);
    FThread2->start();
}

void TForm1::StopScanIPButtonClick()
{
    if (!FThread2)
        return;
    TTestThread2* worker = FThread2;
    worker->requestInterruption();
    FThread2 = nullptr;
    FQueue.WaitForThread(worker);
    delete worker;
    ui->CircularProgress1->hide();
    ui->StartIpScanButton->setEnabled(true);
    ui->ScanForPortsButton->setEnabled(true);
}

void TForm1::FreeMyPing()
{
    if (!MyPing)
        return;
    // A lookup still pending reports its cancel to nobody: its ping is being replaced or
    // the window is going.
    MyPing->OnDnsLookupDone = nullptr;
    MyPing->OnEchoRequest = nullptr;
    MyPing->OnEchoReply = nullptr;
    MyPing->OnDisplay = nullptr;
    delete MyPing;
    MyPing = nullptr;
}
