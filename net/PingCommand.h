#pragma once
// The Ping and range commands' texts and input reading, shared by the window and quillo-cli
// so that both write exactly the same lines.
#include <string>

class TPing;

namespace PingText
{
inline constexpr const char* NoSite = "There is no site to PING.";
inline constexpr const char* NotLegal = "Ping Ip Not Legal ";
inline constexpr const char* FirstNotLegal = "First Ping Ip Not Legal ";
inline constexpr const char* SecondNotLegal = "Second Ping Ip Not Legal ";
inline constexpr const char* RangeHeading = "Testing For Range of IP";
inline constexpr const char* WrongOrder = "Second Ip is smaller the first Ip ";
// Written once after the range heading when no ICMP socket may be opened; the two ways
// are those the README gives.
inline constexpr const char* PingNotPermitted =
    "Pinging is not permitted here, so every address counts as silent. Allow it with "
    "sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\" or with "
    "sudo setcap cap_net_raw+ep /usr/libexec/quillo/quillo-icmp-helper";

std::string ResolvingHost(const std::string& Typed);
std::string UnknownHost(const std::string& Typed);
std::string HostIs(const std::string& Typed, const std::string& DnsResult);
std::string Sending(const TPing& Ping);
std::string Received(const TPing& Ping);
std::string CannotPing(const TPing& Ping);
std::string RangeOk(const std::string& Address);
} // namespace PingText

// The range command's reading of its two address texts.
struct TRangeRequest {
    enum TVerdict { Ok, FirstIllegal, SecondIllegal, WrongOrder };
    TVerdict Verdict = Ok;
    std::string ShortIp; // first three fields of the first address and the dot after them
    int First = 0;       // last field of the first address
    int Second = 0;      // last field of the second address
};

// Checks both texts with IsLegalIp and reads their last fields. The prefix and the last
// fields are taken from the fields as IsLegalIp reads them (blanks at their ends removed).
TRangeRequest ReadRangeRequest(const std::string& FirstText, const std::string& SecondText);
