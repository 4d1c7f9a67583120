#pragma once
// The system's own report of its network configuration, captured as console commands: on
// Linux "ip address show" and then "ip route show" (iproute2), on Windows "ipconfig /all".
#include "net/ConsoleCommand.h"

#include <string>
#include <vector>

// The one line given instead of the report when "ip" cannot be found.
inline constexpr const char* NetworkReportMissingText =
    "Cannot show the network configuration: the program \"ip\" (package iproute2) was not found.";

// The platform's report: its commands in order, and the one line given instead when their
// program cannot be found.
struct TSystemReport {
    std::vector<std::vector<std::string>> Commands;
    const char* MissingText;
};
TSystemReport SystemReport();

// One part of the report has ended: the command that ran and how it ended (its lines have
// all been handed to OnLines before).
using TNetworkReportPartDone =
    std::function<void(const std::vector<std::string>& Argv, const TConsoleRun& Run)>;

// Hands the report's lines to OnLines as they come; when the program is missing, hands over
// the platform's missing text (NetworkReportMissingText on Linux) instead and returns false.
// PartDone (may be empty) follows each command that ran.
bool RunNetworkReport(const TConsoleLines& OnLines, const TConsolePump& Pump = {},
                      const TNetworkReportPartDone& PartDone = {});
