#include "net/NetworkReport.h"

#include <cerrno>

bool RunNetworkReport(const TConsoleLines& OnLines, const TConsolePump& Pump)
{
    const std::vector<std::vector<std::string>> commands = {{"ip", "address", "show"},
                                                            {"ip", "route", "show"}};
    for (const auto& argv : commands) {
        const TConsoleRun run = RunConsoleCommand(argv, OnLines, Pump);
        if (!run.Started) {
            // Both parts come from the same program: if it cannot start, say so once.
            if (OnLines)
                OnLines({NetworkReportMissingText});
            return false;
        }
    }
    return true;
}
