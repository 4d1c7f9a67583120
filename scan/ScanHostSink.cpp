#include "scan/ScanHostSink.h"

#include <QStringList>

void TScanHostSink::SetLogTabStops(const std::vector<double>& TabStopsPt)
{
    // The log takes two stops; a flow that sets fewer leaves the rest at the start.
    FHost.SetLogTabStops(TabStopsPt.size() > 0 ? TabStopsPt[0] : 0.0,
                         TabStopsPt.size() > 1 ? TabStopsPt[1] : 0.0);
}

void TScanHostSink::AppendLogLines(const std::vector<std::string>& Lines)
{
    // One paragraph per line, added in one go.
    QStringList text;
    text.reserve(qsizetype(Lines.size()));
    for (const auto& line : Lines)
        text << QString::fromStdString(line);
    FHost.AppendLogLine(text.join(QLatin1Char('\n')));
}
