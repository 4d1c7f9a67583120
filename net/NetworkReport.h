#pragma once
// The system's own report of its network configuration: "ip address show" and then
// "ip route show" (iproute2), captured as console commands.
#include "net/ConsoleCommand.h"

// The one line given instead of the report when "ip" cannot be found.
inline constexpr const char* NetworkReportMissingText =
    "Cannot show the network configuration: the program \"ip\" (package iproute2) was not found.";

// Hands the report's lines to OnLines as they come; when "ip" is missing, hands over
// NetworkReportMissingText instead and returns false.
bool RunNetworkReport(const TConsoleLines& OnLines, const TConsolePump& Pump = {});
