#pragma once
// What a scan worker may ask of the window. Every call runs on the window thread:
// the worker makes it through THandOverQueue::Invoke, never directly.
#include <QList>
#include <QString>

// One log line handed over by a worker: its text and whether it is highlighted.
struct THandedLine {
    QString Text;
    bool Highlighted = false;
};

class TScanHost
{
  public:
    virtual ~TScanHost() = default;

    // Output log (Memo1) and Information pane (Memo2).
    virtual void ClearLog() = 0;
    virtual void AppendLogLine(const QString& Text) = 0;
    virtual void AppendHighlightedLogLine(const QString& Text) = 0;
    // The lines in order, each as AppendLogLine or AppendHighlightedLogLine writes it; a
    // log that can add many lines in one edit does so.
    virtual void AppendLogLines(const QList<THandedLine>& Lines)
    {
        for (const THandedLine& line : Lines) {
            if (line.Highlighted)
                AppendHighlightedLogLine(line.Text);
            else
                AppendLogLine(line.Text);
        }
    }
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
