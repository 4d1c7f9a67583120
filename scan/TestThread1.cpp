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

void TTestThread1::run()
{
    TPortScanHostPanel panel(FHost);
    // Nothing may escape a worker thread: a failure inside ends the scan as stopped.
    try {
        // The per-row reads of the controls let the lines before them wait, and the lines
        // go over without waiting: the window writes the lines of one event-loop turn in
        // one edit of the log.
        FEnd = RunPortScan(
            panel, [this](const std::function<void()>& Op) { return FQueue.Invoke(Op); },
            [this] { return isInterruptionRequested(); },
            [this](const std::function<void()>& Op) { return FQueue.InvokeRead(Op); },
            [this](std::string Text, bool Highlighted) {
                return FQueue.HandLine(FHost, QString::fromStdString(Text), Highlighted);
            });
    } catch (...) {
        FEnd = TScanEnd::Stopped;
    }
    FRunEnded.store(true, std::memory_order_release);
}
