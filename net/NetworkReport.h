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

// Hands the report's lines to OnLines as they come; when the program is missing, hands over
// the platform's missing text (NetworkReportMissingText on Linux) instead and returns false.
bool RunNetworkReport(const TConsoleLines& OnLines, const TConsolePump& Pump = {});
