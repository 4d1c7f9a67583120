#pragma once
// The window as a command flow sees it: each sink call goes to the window's log and panes
// unchanged. Only ever called on the window thread (a worker's flow makes every call
// inside a hand-over).
#include "net/CommandFlows.h"
#include "net/LogSink.h"
#include "scan/ScanHost.h"

class TScanHostSink : public TLogSink
{
  public:
    explicit TScanHostSink(TScanHost& Host) : FHost(Host) {}

    void AppendLogLine(const std::string& Text) override
    {
        FHost.AppendLogLine(QString::fromStdString(Text));
    }
    void AppendHighlightedLogLine(const std::string& Text) override
    {
        FHost.AppendHighlightedLogLine(QString::fromStdString(Text));
    }
    void SetLogTabStops(const std::vector<double>& TabStopsPt) override;
    void ClearLog() override { FHost.ClearLog(); }
    void AppendLogLines(const std::vector<std::string>& Lines) override;
    void SetLogText(const std::string& Text) override { FHost.SetLogText(QString::fromStdString(Text)); }
    void ShowCurrentItem(const std::string& Text) override
    {
        FHost.ShowCurrentItem(QString::fromStdString(Text));
    }
    void ClearInformation() override { FHost.ClearInformation(); }
    void SetScanButtonsEnabled(bool Enabled) override { FHost.SetScanButtonsEnabled(Enabled); }
    void SetProgressVisible(bool Visible) override { FHost.SetProgressVisible(Visible); }

  private:
    TScanHost& FHost;
};
