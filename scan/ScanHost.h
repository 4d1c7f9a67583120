#pragma once
// What a scan worker may ask of the window. Every call runs on the window thread:
// the worker makes it through THandOverQueue::Invoke, never directly.
#include <QString>

class TScanHost
{
  public:
    virtual ~TScanHost() = default;

    // Output log (Memo1) and Information pane (Memo2).
    virtual void ClearLog() = 0;
    virtual void AppendLogLine(const QString& Text) = 0;
    virtual void AppendHighlightedLogLine(const QString& Text) = 0;
    virtual void SetLogTabStops(double FirstPt, double SecondPt) = 0; // positions, points
    virtual void ShowCurrentItem(const QString& Text) = 0;
    virtual void ClearInformation() = 0;
    // The log holds this text alone.
    virtual void SetLogText(const QString& Text)
    {
        ClearLog();
        AppendLogLine(Text);
    }

    // The end steps of a scan: both scan buttons and the busy indicator.
    virtual void SetScanButtonsEnabled(bool Enabled) = 0;
    virtual void SetProgressVisible(bool Visible) = 0;
};
