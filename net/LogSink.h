#pragma once
// Where a command writes its lines: the window's output log and Information pane, or
// quillo-cli's standard output. Text is UTF-8. The window takes each call on its own
// thread; quillo-cli prints it.
#include <string>
#include <vector>

class TLogSink
{
  public:
    virtual ~TLogSink() = default;

    // The output log.
    virtual void AppendLogLine(const std::string& Text) = 0;
    virtual void AppendHighlightedLogLine(const std::string& Text) = 0;
    // Tab stops, points, for the lines written from now on.
    virtual void SetLogTabStops(const std::vector<double>& TabStopsPt) = 0;
    // Empties the log; its tab stops go with it.
    virtual void ClearLog() {}
    // Several lines that arrived together (a console child's output).
    virtual void AppendLogLines(const std::vector<std::string>& Lines)
    {
        for (const auto& line : Lines)
            AppendLogLine(line);
    }
    // The log holds this text alone, one line per line break.
    virtual void SetLogText(const std::string& Text)
    {
        ClearLog();
        AppendLogLine(Text);
    }

    // The Information pane: the item a scan is on.
    virtual void ShowCurrentItem(const std::string&) {}
    virtual void ClearInformation() {}

    // A scan's end steps: both scan buttons and the busy indicator.
    virtual void SetScanButtonsEnabled(bool) {}
    virtual void SetProgressVisible(bool) {}
};
