#include "scan/TestThread1.h"

#include "scan/HandOverQueue.h"
#include "scan/ScanHostSink.h"

namespace
{

// The window's port scan controls as the flow reads them; called on the window thread only.
class TPortScanHostPanel : public TPortScanPanel
{
  public:
    explicit TPortScanHostPanel(TPortScanHost& Host) : FHost(Host), FSink(Host) {}

    void AppendLogLine(const std::string& Text) override { FSink.AppendLogLine(Text); }
    void AppendHighlightedLogLine(const std::string& Text) override { FSink.AppendHighlightedLogLine(Text); }
    void SetLogTabStops(const std::vector<double>& TabStopsPt) override { FSink.SetLogTabStops(TabStopsPt); }
    void ClearLog() override { FSink.ClearLog(); }
    void ShowCurrentItem(const std::string& Text) override { FSink.ShowCurrentItem(Text); }
    void ClearInformation() override { FSink.ClearInformation(); }
    void SetScanButtonsEnabled(bool Enabled) override { FSink.SetScanButtonsEnabled(Enabled); }
    void SetProgressVisible(bool Visible) override { FSink.SetProgressVisible(Visible); }

    std::string FirstPortText() override { return FHost.FirstPortText().toStdString(); }
    std::string LastPortText() override { return FHost.LastPortText().toStdString(); }
    TPortChoice PortChoice() override { return FHost.PortChoice(); }
    bool RemotePortsChecked() override { return FHost.RemotePortsChecked(); }
    std::string PortScanAddress() override { return FHost.PortScanAddress().toStdString(); }
    void ShowPortScanError(const std::string& Text) override
    {
        FHost.ShowPortScanError(QString::fromStdString(Text));
    }

  private:
    TPortScanHost& FHost;
    TScanHostSink FSink;
};

} // namespace

TTestThread1::TTestThread1(TPortScanHost& Host, THandOverQueue& Queue, QObject* parent)
    : QThread(parent), FHost(Host), FQueue(Queue)
{
}

TTestThread1::~TTestThread1()
{
    // Freeing a running worker stops it after its current row; the window thread keeps
    // carrying out its hand-overs while it waits, so the two cannot block each other.
    requestInterruption();
    WaitForEnd();
}

void TTestThread1::WaitForEnd()
{
    FQueue.WaitForThread(this, FRunEnded);
}

void TTestThread1::KeepAddress()
{
    std::string address = FHost.PortScanAddress().toStdString();
    std::lock_guard lock(FAddressMutex);
    FAddress = std::move(address);
}

void TTestThread1::run()
{
    TPortScanHostPanel panel(FHost);
    // Nothing may escape a worker thread: a failure inside ends the scan as stopped.
    try {
        // The probes take the address as it stood when the window made the last row's line
        // (at the start, as it stands then). The rows go over without waiting; the window
        // makes each row's line with the choice and the Loc/Rem box as they stand as it
        // writes it, and writes the lines of one event-loop turn in one edit of the log.
        FQueue.Invoke([this] { KeepAddress(); });
        TPortScanFeed feed;
        feed.Address = [this] {
            std::lock_guard lock(FAddressMutex);
            return FAddress;
        };
        feed.Row = [this](TPortScanRow Row) {
            return FQueue.HandMadeLine(FHost, [this, Row = std::move(Row)](THandedLine& Line) {
                KeepAddress();
                // Once a stop is asked for, the log ends with the lines written so far (a
                // worker that has ended no longer reports the request, hence its own mark).
                if (isInterruptionRequested() || FRunEnded.load(std::memory_order_acquire))
                    return false;
                std::string text;
                if (!PortScanRowLine(Row, FHost.PortChoice(), FHost.RemotePortsChecked(), text))
                    return false;
                Line = THandedLine{QString::fromStdString(text), !Row.Open};
                return true;
            });
        };
        FEnd = RunPortScan(
            panel, [this](const std::function<void()>& Op) { return FQueue.Invoke(Op); },
            [this] { return isInterruptionRequested(); }, feed);
    } catch (...) {
        FEnd = TScanEnd::Stopped;
    }
    FRunEnded.store(true, std::memory_order_release);
}
