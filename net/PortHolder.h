#pragma once
// Who holds a local port: every TCP or UDP endpoint on it with the process, user and
// command line behind it; when nothing does, whether a listener could be set up there now
// and, if not, why. The window and quillo-cli write the same lines.
#include "net/EndpointTable.h"
#include "net/LogSink.h"
#include "net/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TPortHolder {
    TEndpoint Endpoint;
    std::string CommandLine;        // as shown: arguments joined by blanks, control characters escaped
    std::string CommandLineProblem; // why the command line cannot be read; empty when it was read
};

// Why a listener cannot be set up on a port.
enum class TListenVerdict : std::uint8_t {
    Possible,     // one could be set up right now
    InUse,        // another socket has the port
    Privileged,   // below the unprivileged port start, without the capability to bind there
    NotPermitted, // refused for another reason (a security policy, for instance)
    Failed,       // any other error
};

struct TListenProbe {
    TListenVerdict Verdict = TListenVerdict::Possible;
    int Error = 0;                        // the system's or the resolver's code (net/Sockets.h)
    std::optional<int> UnprivilegedStart; // the system's setting, when it says
    std::vector<TPortHolder> InUseBy;     // for InUse: the holders that can be seen
};

struct TPortHolders {
    TEndpointProtocol Protocol = TEndpointProtocol::Tcp;
    std::uint16_t Port = 0;
    bool TableRead = false; // false: no endpoint table could be read
    std::vector<TPortHolder> Holders;
    TOwnerVisibility Owners;
    std::optional<TListenProbe> Probe; // only when nothing holds the port
};

// A port number as typed: decimal digits, an optional plus sign before them (no minus, no
// blanks, no other base), from Lowest to 65535. The failure carries the text to show.
// Every port a user types on a command line is read by this one rule.
TResult<std::uint16_t> ReadPortNumber(const std::string& Text, std::uint16_t Lowest);
// A port that can be held: ReadPortNumber from 1.
TResult<std::uint16_t> ParseHolderPort(const std::string& Text);

// A command line as the kernel keeps it (each argument followed by a NUL) as one line:
// arguments joined by a blank; backslash, control characters and broken UTF-8 escaped so
// that nothing in it can steer a terminal or break the log's lines.
std::string CommandLineText(const std::string& Raw);

// True when no listed endpoint holds the port but the probe found it in use (a socket that
// is only bound): the port is held all the same.
bool PortHeldUnlisted(const TPortHolders& Answer);

// Every endpoint of Protocol on local Port, read now; when there is none, the probe.
TPortHolders FindPortHolders(std::uint16_t Port, TEndpointProtocol Protocol);

// Whether a listener of Protocol can be set up on Address and Port now, and why not.
TListenProbe ProbeListen(std::uint16_t Port, const std::string& Address, TEndpointProtocol Protocol);
// The verdict on a probe that ended with Error (ListenError in net/CheckPort.h); for a port
// in use the holders are read now.
TListenProbe JudgeListenError(std::uint16_t Port, TEndpointProtocol Protocol, int Error);
// Why no listener can be set up, a phrase ("in use by sshd (pid 812, user root)"); empty
// when one can.
std::string ListenReasonText(std::uint16_t Port, const TListenProbe& Probe);
// The probe's answer as one sentence.
std::string ListenProbeText(std::uint16_t Port, const TListenProbe& Probe);

// The answer as log lines, in an emptied log. What looks wrong (no listener possible,
// owners hidden) is highlighted.
void WritePortHolders(TLogSink& Sink, const TPortHolders& Answer);
