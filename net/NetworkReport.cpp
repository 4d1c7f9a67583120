#include "net/NetworkReport.h"

bool RunNetworkReport(const TConsoleLines& OnLines, const TConsolePump& Pump,
                      const TNetworkReportPartDone& PartDone)
{
    const TSystemReport report = SystemReport();
    for (const auto& argv : report.Commands) {
        const TConsoleRun run = RunConsoleCommand(argv, OnLines, Pump);
        if (!run.Started) {
            // Both parts come from the same program: if it cannot start, say so once.
            if (OnLines)
                OnLines({report.MissingText});
            return false;
        }
        if (PartDone)
            PartDone(argv, run);
    }
    return true;
}
