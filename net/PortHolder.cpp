#include "net/PortHolder.h"

#include "net/CheckPort.h"
#include "net/Ipv4Text.h"
#include "net/ProcessDetails.h"
#include "net/Sockets.h"
#include "net/TcpTable.h"
#include "net/Utf8Text.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace
{

const char* ProtocolName(TEndpointProtocol Protocol)
{
    return Protocol == TEndpointProtocol::Udp ? "UDP" : "TCP";
}

std::string HexEscape(unsigned Code, int Digits, const char* Prefix)
{
    static const char* const hex = "0123456789abcdef";
    std::string out = Prefix;
    for (int shift = (Digits - 1) * 4; shift >= 0; shift -= 4)
        out += hex[(Code >> shift) & 0xF];
    return out;
}

// The process and user behind an endpoint: "sshd (pid 812, user root)".
// What holds an endpoint that no process holds: a TCP connection still waiting in a
// listener's accept queue (the listener's program takes it when it accepts), or one that
// was closed and is kept by the kernel a while.
std::string NoProcessText(const TEndpoint& E)
{
    if (E.Protocol == TEndpointProtocol::Tcp &&
        (E.State == TcpStateEstab || E.State == TcpStateSynRcvd || E.State == TcpStateCloseWait))
        return "no process yet (a connection waiting in a listener's accept queue)";
    return "no process (a closed connection the kernel still keeps)";
}

std::string OwnerText(const TEndpoint& E)
{
    if (E.Inode == 0)
        return NoProcessText(E);
    if (E.Pid == 0)
        return "an owner that cannot be seen (user " + E.User + ")";
    const std::string program = E.Program.empty() ? std::string("?") : CommandLineText(E.Program);
    return program + " (pid " + std::to_string(E.Pid) + ", user " + E.User + ")";
}

// The holder's command line line: the line, "(none)" for a process without arguments (a
// kernel thread), or why it cannot be read.
std::string CommandLineShown(const TPortHolder& H)
{
    if (!H.CommandLineProblem.empty())
        return "(cannot be read: " + H.CommandLineProblem + ")";
    return H.CommandLine.empty() ? std::string("(none)") : H.CommandLine;
}

std::vector<TPortHolder> HoldersOf(const TEndpointTable& Table, std::uint16_t Port,
                                   TEndpointProtocol Protocol)
{
    std::vector<TPortHolder> holders;
    for (const TEndpoint& e : Table.Endpoints) {
        if (e.Protocol != Protocol || e.LocalPort != Port)
            continue;
        TPortHolder h{Ipv4View(e), {}, {}};
        if (e.Pid != 0) {
            const TResult<std::string> raw = ReadProcessCommandLine(e.Pid);
            if (raw)
                h.CommandLine = CommandLineText(raw.Value());
            else
                h.CommandLineProblem = CommandLineText(raw.Failure().Text);
        } else {
            // No owner to read it from: null in the documents, with the reason.
            h.CommandLineProblem = e.Inode == 0 ? NoProcessText(e) : "the owner cannot be seen";
        }
        holders.push_back(std::move(h));
    }
    // Listeners first: they are what holds the port; the connections on it follow.
    std::stable_partition(holders.begin(), holders.end(),
                          [](const TPortHolder& H) { return IsListeningEndpoint(H.Endpoint); });
    return holders;
}

} // namespace

TResult<std::uint16_t> ReadPortNumber(const std::string& Text, std::uint16_t Lowest)
{
    if (Text.empty())
        return TFailure{"No port number was given.", EINVAL};
    // A long text is shown by its start: the reason is in the first characters.
    constexpr std::size_t Shown = 40;
    const std::string shown = CommandLineText(Text.substr(0, Shown)) + (Text.size() > Shown ? "..." : "");
    // The integer edit's plus sign is taken; a minus never makes a port.
    const bool digits = std::all_of(Text.begin() + (Text[0] == '+' ? 1 : 0), Text.end(),
                                    [](char C) { return C >= '0' && C <= '9'; }) &&
                        Text != "+";
    const std::optional<std::int64_t> value = DecimalInt64(Text);
    if (!digits && !value)
        return TFailure{"\"" + shown + "\" is not a whole number.", EINVAL};
    const std::string range = ": ports go from " + std::to_string(Lowest) + " to 65535.";
    // A minus sign, or more digits than any port has, is outside the range as typed.
    if (!digits || !value)
        return TFailure{"Port " + shown + " is not a port" + range, ERANGE};
    if (*value < Lowest || *value > 65535)
        return TFailure{"Port " + std::to_string(*value) + " is not a port" + range, ERANGE};
    return static_cast<std::uint16_t>(*value);
}

TResult<std::uint16_t> ParseHolderPort(const std::string& Text)
{
    return ReadPortNumber(Text, 1);
}

std::string CommandLineText(const std::string& Raw)
{
    std::string_view bytes(Raw);
    // The kernel ends every argument with a NUL, the last one included.
    if (!bytes.empty() && bytes.back() == '\0')
        bytes.remove_suffix(1);
    std::string joined(bytes);
    std::replace(joined.begin(), joined.end(), '\0', ' ');
    const std::string text = WellFormedUtf8(joined, true);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c < 0x20 || c == 0x7F)
            out += HexEscape(c, 2, "\\x");
        else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // A C1 control (U+0080 to U+009F) steers some terminals as the ESC forms do.
            out += HexEscape(static_cast<unsigned char>(text[++i]), 4, "\\u");
        } else
            out += static_cast<char>(c);
    }
    return out;
}

TListenProbe JudgeListenError(std::uint16_t Port, TEndpointProtocol Protocol, int Error)
{
    TListenProbe probe;
    probe.Error = Error;
    probe.UnprivilegedStart = UnprivilegedPortStart();
    if (Error == 0) {
        probe.Verdict = TListenVerdict::Possible;
    } else if (SocketErrorKind(Error) == TSocketErrorKind::AddressInUse) {
        probe.Verdict = TListenVerdict::InUse;
        TEndpointTable table;
        if (ReadEndpointTable(table))
            probe.InUseBy = HoldersOf(table, Port, Protocol);
    } else if (SocketErrorKind(Error) == TSocketErrorKind::AccessDenied) {
        const bool low = probe.UnprivilegedStart && Port < *probe.UnprivilegedStart;
        probe.Verdict =
            low && !MayBindPrivilegedPorts() ? TListenVerdict::Privileged : TListenVerdict::NotPermitted;
        // A low port that someone holds is in use: privilege would not free it, so that is
        // the reason given.
        TEndpointTable table;
        if (probe.Verdict == TListenVerdict::Privileged && ReadEndpointTable(table)) {
            probe.InUseBy = HoldersOf(table, Port, Protocol);
            if (!probe.InUseBy.empty())
                probe.Verdict = TListenVerdict::InUse;
        }
    } else {
        probe.Verdict = TListenVerdict::Failed;
    }
    return probe;
}

TListenProbe ProbeListen(std::uint16_t Port, const std::string& Address, TEndpointProtocol Protocol)
{
    return JudgeListenError(Port, Protocol, ListenError(Port, Address, Protocol == TEndpointProtocol::Udp));
}

std::string ListenReasonText(std::uint16_t Port, const TListenProbe& Probe)
{
    const std::string system = SocketErrorText(Probe.Error);
    switch (Probe.Verdict) {
    case TListenVerdict::Possible:
        return {};
    case TListenVerdict::InUse: {
        std::vector<std::string> owners;
        for (const TPortHolder& h : Probe.InUseBy) {
            const std::string owner = OwnerText(h.Endpoint);
            if (std::find(owners.begin(), owners.end(), owner) == owners.end())
                owners.push_back(owner);
        }
        // The table lists every listening and connected socket, owner seen or not; one
        // that is only bound is the one it leaves out.
        if (owners.empty())
            return "in use by a socket that is bound but neither listening nor connected (the system "
                   "lists no such socket, so its owner is unknown)";
        std::string text = "in use by " + owners[0];
        for (std::size_t i = 1; i < owners.size(); ++i)
            text += ", " + owners[i];
        return text;
    }
    case TListenVerdict::Privileged:
        return "port " + std::to_string(Port) + " is below the unprivileged port start (" +
               std::to_string(Probe.UnprivilegedStart.value_or(0)) +
               ") and this process lacks the privilege to bind there (CAP_NET_BIND_SERVICE)";
    case TListenVerdict::NotPermitted:
        return "not permitted (" + system + ")";
    case TListenVerdict::Failed:
        break;
    }
    return system;
}

std::string ListenProbeText(std::uint16_t Port, const TListenProbe& Probe)
{
    if (Probe.Verdict == TListenVerdict::Possible)
        return "A listener could be set up on it now.";
    return "No listener can be set up on it now: " + ListenReasonText(Port, Probe) + ".";
}

bool PortHeldUnlisted(const TPortHolders& Answer)
{
    return Answer.Holders.empty() && Answer.Probe && Answer.Probe->Verdict == TListenVerdict::InUse;
}

TPortHolders FindPortHolders(std::uint16_t Port, TEndpointProtocol Protocol)
{
    TPortHolders answer;
    answer.Protocol = Protocol;
    answer.Port = Port;
    TEndpointTable table;
    answer.TableRead = ReadEndpointTable(table);
    if (answer.TableRead) {
        answer.Holders = HoldersOf(table, Port, Protocol);
        answer.Owners = table.Owners;
    }
    if (answer.Holders.empty())
        answer.Probe = ProbeListen(Port, "0.0.0.0", Protocol);
    return answer;
}

void WritePortHolders(TLogSink& Sink, const TPortHolders& Answer)
{
    Sink.ClearLog();
    const std::string port =
        std::string(ProtocolName(Answer.Protocol)) + " port " + std::to_string(Answer.Port);
    if (!Answer.TableRead)
        Sink.AppendHighlightedLogLine("The endpoint table cannot be read: the holders of " + port +
                                      " are unknown.");
    if (Answer.Holders.empty()) {
        // A port in use that no listed endpoint holds is held all the same.
        if (Answer.TableRead && PortHeldUnlisted(Answer))
            Sink.AppendLogLine("No listed endpoint holds " + port + ".");
        else if (Answer.TableRead)
            Sink.AppendLogLine("Nothing holds " + port + ".");
    } else {
        Sink.AppendLogLine(port + " is held by:");
    }
    // One line per process: a busy server's thousand connections on its port are one line
    // with their count, not a thousand lines with the same name and command line. Endpoints
    // of no process, or of owners that cannot be seen, group the same way.
    // The owner's text names the process (pid and user) or the kind of endpoint without one.
    std::vector<std::pair<std::string, std::vector<const TPortHolder*>>> groups;
    for (const TPortHolder& h : Answer.Holders) {
        std::string owner = OwnerText(h.Endpoint);
        auto same =
            std::find_if(groups.begin(), groups.end(), [&](const auto& G) { return G.first == owner; });
        if (same == groups.end())
            groups.emplace_back(std::move(owner), std::vector<const TPortHolder*>{&h});
        else
            same->second.push_back(&h);
    }
    for (const auto& [owner, group] : groups) {
        const TPortHolder& h = *group.front();
        const TEndpoint& e = h.Endpoint;
        if (group.size() == 1) {
            Sink.AppendLogLine(owner + " on " + EndpointAddressText(e, false) + ", " + EndpointStateText(e));
        } else {
            // The states in the order they first come, each with its count.
            std::vector<std::pair<std::string, std::size_t>> states;
            for (const TPortHolder* g : group) {
                const std::string state = EndpointStateText(g->Endpoint);
                auto it = std::find_if(states.begin(), states.end(),
                                       [&](const auto& S) { return S.first == state; });
                if (it == states.end())
                    states.emplace_back(state, 1);
                else
                    ++it->second;
            }
            std::string line = owner + ": " + std::to_string(group.size()) + " endpoints (";
            for (std::size_t i = 0; i < states.size(); ++i)
                line += (i ? ", " : "") + std::to_string(states[i].second) + " " + states[i].first;
            Sink.AppendLogLine(line + ")");
        }
        if (e.Pid != 0)
            Sink.AppendLogLine("    command line: " + CommandLineShown(h));
    }
    if (Answer.Probe) {
        const std::string text = ListenProbeText(Answer.Port, *Answer.Probe);
        if (Answer.Probe->Verdict == TListenVerdict::Possible)
            Sink.AppendLogLine(text);
        else
            Sink.AppendHighlightedLogLine(text);
    }
    if (Answer.TableRead && !Answer.Owners.Complete())
        Sink.AppendHighlightedLogLine(OwnerVisibilityText(Answer.Owners));
}
