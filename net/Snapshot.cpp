#include "net/Snapshot.h"

#include "net/EndpointTable.h"
#include "net/HostIdentity.h"
#include "net/IcmpAccess.h"
#include "net/IcmpSocket.h"
#include "net/PingComponent.h"
#include "net/PortHolder.h"
#include "net/PublicAddress.h"
#include "net/SnapshotSource.h"
#include "net/TcpTable.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <optional>
#include <sstream>
#include <sys/socket.h>
#include <thread>

namespace
{

using TClock = std::chrono::steady_clock;

// Columns of the snapshot's tables in the log, points.
const std::vector<double> SnapshotTabStopsPt{110, 230, 350};

std::string NowText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

bool IsAddressText(std::string Text)
{
    // An IPv6 link-local server may carry its interface ("fe80::1%eth0").
    const auto scope = Text.find('%');
    if (scope != std::string::npos)
        Text.resize(scope);
    unsigned char buffer[16];
    return inet_pton(AF_INET, Text.c_str(), buffer) == 1 || inet_pton(AF_INET6, Text.c_str(), buffer) == 1;
}

std::string ReadSmallFile(const std::string& Path, bool& Found)
{
    std::ifstream in(Path, std::ios::binary);
    Found = static_cast<bool>(in);
    std::string text;
    if (!in)
        return text;
    // A resolver file is a few hundred bytes; more than this is not one.
    constexpr std::size_t Limit = 1 << 20;
    text.resize(Limit);
    in.read(text.data(), Limit);
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// systemd-resolved's per-link state: "SERVERS=a b c" in netif/<index>.
std::vector<std::string> ResolvedLinkServers(const std::string& Text)
{
    std::vector<std::string> servers;
    std::istringstream lines(Text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("SERVERS=", 0) != 0)
            continue;
        std::istringstream words(line.substr(8));
        std::string word;
        while (words >> word) {
            // "address#name" names the server for DNS over TLS; the address is what counts.
            const auto hash = word.find('#');
            if (hash != std::string::npos)
                word.resize(hash);
            if (IsAddressText(word))
                servers.push_back(word);
        }
    }
    return servers;
}

void ReadDnsServers(const TSnapshotOptions& Options, const std::vector<TSnapshotInterface>& Interfaces,
                    TSnapshot& S)
{
    bool found = false;
    const std::string resolved = Options.ResolvedFolder + "/resolv.conf";
    const std::string resolvedText =
        Options.ResolvedFolder.empty() ? std::string() : ReadSmallFile(resolved, found);
    if (found) {
        S.DnsSource = resolved;
        for (const TSnapshotInterface& i : Interfaces) {
            bool linkFound = false;
            const std::string state =
                ReadSmallFile(Options.ResolvedFolder + "/netif/" + std::to_string(i.Index), linkFound);
            for (const std::string& server : ResolvedLinkServers(state))
                S.DnsServers.push_back({server, i.Name});
        }
        for (const std::string& server : ResolvConfServers(resolvedText)) {
            const bool perLink =
                std::any_of(S.DnsServers.begin(), S.DnsServers.end(),
                            [&](const TSnapshotDnsServer& d) { return d.Address == server; });
            if (!perLink)
                S.DnsServers.push_back({server, {}});
        }
        return;
    }
    S.DnsSource = Options.ResolvConf;
    for (const std::string& server : ResolvConfServers(ReadSmallFile(Options.ResolvConf, found)))
        S.DnsServers.push_back({server, {}});
}

// The name lookup's state, shared with its thread: getaddrinfo cannot be called off, so a
// lookup that outlasts its time-out is left to finish on its own and touches only this.
struct TLookupJob {
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;
    std::vector<std::string> Addresses;
    std::string Error;
};

std::shared_ptr<TLookupJob> StartLookup(const std::string& Name)
{
    auto job = std::make_shared<TLookupJob>();
    std::thread([job, Name] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        const int code = getaddrinfo(Name.c_str(), nullptr, &hints, &list);
        std::vector<std::string> addresses;
        std::string error;
        if (code != 0) {
            error = gai_strerror(code);
        } else {
            for (const addrinfo* a = list; a; a = a->ai_next) {
                char text[INET6_ADDRSTRLEN] = {};
                const void* address =
                    a->ai_family == AF_INET
                        ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr)
                        : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr);
                if ((a->ai_family == AF_INET || a->ai_family == AF_INET6) &&
                    inet_ntop(a->ai_family, address, text, sizeof text) &&
                    std::find(addresses.begin(), addresses.end(), text) == addresses.end())
                    addresses.emplace_back(text);
            }
            freeaddrinfo(list);
        }
        const std::lock_guard<std::mutex> hold(job->Lock);
        job->Addresses = std::move(addresses);
        job->Error = std::move(error);
        job->Finished = true;
        job->Done.notify_all();
    }).detach();
    return job;
}

void PingGateway(TSnapshotGateway& G, int TimeoutMs)
{
    TICMP icmp;
    icmp.SetTimeout(TimeoutMs);
    icmp.SetAddress(G.Address);
    if (icmp.Ping() > 0 && icmp.ReplyStatus() == 0) {
        G.Answer = TGatewayAnswer::Answered;
        G.RoundTripMs = icmp.ReplyRTT();
    } else {
        G.Answer = TGatewayAnswer::Silent;
        G.Note = icmp.LastErrStr();
    }
}

// One ICMPv6 echo to an IPv6 gateway. A link-local gateway (fe80::/10, the usual one) is
// only reached on the interface its route names: InterfaceIndex, 0 when it is unknown.
void PingGateway6(TSnapshotGateway& G, int InterfaceIndex, int TimeoutMs)
{
    TIcmpSocket socket;
    if (!socket.Open(TIcmpKind::Any, TIcmpFamily::Ipv6)) {
        G.Note = "not checked: ICMPv6 echo is not available: " + socket.OpenError();
        return;
    }
    TIcmp6Destination to;
    if (inet_pton(AF_INET6, G.Address.c_str(), to.Address.data()) != 1) {
        G.Note = "not checked: no IPv6 address";
        return;
    }
    const bool linkLocal = to.Address[0] == 0xfe && (to.Address[1] & 0xc0) == 0x80;
    if (linkLocal && InterfaceIndex <= 0) {
        G.Note = "not checked: the link-local gateway's interface is unknown";
        return;
    }
    to.ScopeId = linkLocal ? static_cast<std::uint32_t>(InterfaceIndex) : 0;
    constexpr std::uint16_t sequence = 1;
    TIcmpSendOptions options;
    options.WaitMs = static_cast<std::uint32_t>(TimeoutMs);
    const TClock::time_point sent = TClock::now();
    const TClock::time_point deadline = sent + std::chrono::milliseconds(TimeoutMs);
    G.Answer = TGatewayAnswer::Silent;
    const std::uint32_t status = socket.SendEcho6(to, sequence, nullptr, 0, options);
    if (status != IpStatus::Success) {
        G.Note = IcmpErrorString(status);
        return;
    }
    // The socket hands over only answers to its own requests; bounded all the same.
    for (int n = 0; n < 64; ++n) {
        const std::optional<TIcmpAnswer> answer = socket.Receive(deadline);
        if (!answer)
            break;
        if (answer->Sequence != sequence)
            continue;
        if (answer->Status != IpStatus::Success) {
            G.Note = IcmpErrorString(answer->Status);
            return;
        }
        if (answer->Received > deadline)
            break;
        G.Answer = TGatewayAnswer::Answered;
        G.RoundTripMs = static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(answer->Received - sent).count());
        return;
    }
    G.Note = IcmpErrorString(IpStatus::RequestTimedOut);
}

void ReadEndpoints(TSnapshot& S)
{
    TEndpointTable table;
    S.EndpointsRead = ReadEndpointTable(table);
    if (!S.EndpointsRead)
        return;
    std::map<std::string, int> established;
    for (const TEndpoint& e : table.Endpoints) {
        if (IsListeningEndpoint(e)) {
            S.Listeners.push_back({e.Protocol == TEndpointProtocol::Udp,
                                   EndpointAddressText(Ipv4View(e), false), e.LocalPort, e.Program, e.Pid});
        } else if (e.Protocol == TEndpointProtocol::Tcp && e.State == TcpStateEstab) {
            ++established[e.Program.empty() ? std::string("(unknown)") : e.Program];
        }
    }
    std::stable_sort(S.Listeners.begin(), S.Listeners.end(),
                     [](const TSnapshotListener& a, const TSnapshotListener& b) {
                         return std::tie(a.Udp, a.Port) < std::tie(b.Udp, b.Port);
                     });
    for (const auto& [program, count] : established)
        S.Established.push_back({program, count});
    std::stable_sort(S.Established.begin(), S.Established.end(),
                     [](const TSnapshotProgramCount& a, const TSnapshotProgramCount& b) {
                         return a.Connections > b.Connections;
                     });
    S.OwnersNote = OwnerVisibilityText(table.Owners);
}

// Waits until Ready says yes, Deadline passes or Stop is set; true when ready.
template <class TReady>
bool WaitFor(std::unique_lock<std::mutex>& Hold, std::condition_variable& Wake, TClock::time_point Deadline,
             const std::atomic<bool>& Stop, TReady Ready)
{
    // Stop is looked at every tenth of a second.
    for (int n = 0; n < 1000; ++n) {
        if (Ready())
            return true;
        if (Stop.load() || TClock::now() >= Deadline)
            return false;
        Wake.wait_until(Hold, std::min(Deadline, TClock::now() + std::chrono::milliseconds(100)));
    }
    return Ready();
}

std::string InterfaceState(const TSnapshotInterface& I)
{
    std::string text = I.Up ? "up" : "down";
    if (I.Up)
        text += I.Carrier ? ", carrier" : ", no carrier";
    return text;
}

std::string RouteText(const TSnapshotRoute& R)
{
    std::string text =
        R.IsDefault() ? std::string("default") : R.Destination + "/" + std::to_string(R.Prefix);
    text += "\t" + (R.Gateway.empty() ? std::string("on link") : "via " + R.Gateway);
    text += "\t" + CommandLineText(R.Interface) + "\tmetric " + std::to_string(R.Metric);
    return text;
}

} // namespace

std::string UrlHost(const std::string& Url)
{
    std::string rest;
    for (const char* scheme : {"https://", "http://"})
        if (Url.rfind(scheme, 0) == 0)
            rest = Url.substr(std::char_traits<char>::length(scheme));
    if (rest.empty())
        return {};
    rest = rest.substr(0, rest.find_first_of("/?#"));
    const auto at = rest.rfind('@');
    if (at != std::string::npos)
        rest = rest.substr(at + 1);
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        return close == std::string::npos ? std::string() : rest.substr(1, close - 1);
    }
    return rest.substr(0, rest.find(':'));
}

TStatus CheckLookupName(const std::string& Name)
{
    if (Name.empty())
        return TFailure{"No name to look up was given.", EINVAL};
    for (const char c : Name)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F)
            return TFailure{"The name to look up holds a blank or a control character.", EINVAL};
    if (Name.size() > 253)
        return TFailure{"The name to look up is longer than 253 characters.", ENAMETOOLONG};
    return Done();
}

std::string DefaultLookupName(const std::string& Url)
{
    return UrlHost(Url.empty() ? PublicAddressUrl() : Url);
}

std::vector<std::string> ResolvConfServers(const std::string& Text)
{
    std::vector<std::string> servers;
    std::istringstream lines(Text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string keyword, address;
        if (!(words >> keyword >> address) || keyword != "nameserver")
            continue;
        if (IsAddressText(address))
            servers.push_back(address);
    }
    return servers;
}

TSnapshot TakeSnapshot(const TSnapshotOptions& Options, const std::atomic<bool>& Stop)
{
    const TClock::time_point start = TClock::now();
    TSnapshot s;
    s.Taken = NowText();
    s.Version = Options.Version;
    // The service is asked at its URL as given; the snapshot keeps it without its secrets.
    const std::string serviceUrl =
        Options.PublicAddressUrl.empty() ? PublicAddressUrl() : Options.PublicAddressUrl;
    s.PublicAddressUrl = UrlWithoutSecrets(serviceUrl);
    s.LookupName = Options.LookupName.empty() ? DefaultLookupName(serviceUrl) : Options.LookupName;

    // What waits starts first.
    auto lookup = s.LookupName.empty() ? nullptr : StartLookup(s.LookupName);
    std::mutex fetchLock;
    std::condition_variable fetchDone;
    bool fetched = false;
    std::atomic<bool> fetchStop{false};
    std::string fetchAnswer;
    std::string fetchRefusal;
    std::thread fetch([&] {
        std::string refusal;
        std::string answer = GetPublicAddress(serviceUrl, fetchStop, refusal);
        const std::lock_guard<std::mutex> hold(fetchLock);
        fetchAnswer = std::move(answer);
        fetchRefusal = std::move(refusal);
        fetched = true;
        fetchDone.notify_all();
    });

    auto interfaces = ReadSnapshotInterfaces();
    if (interfaces)
        s.Interfaces = std::move(interfaces).Value();
    else
        s.InterfacesError = interfaces.Failure().Text;
    s.Routes = ReadSnapshotRoutes();
    for (const TSnapshotRoute& r : s.Routes)
        if (r.IsDefault() && !r.Gateway.empty())
            s.Gateways.push_back({r.Ipv6, r.Gateway, r.Interface, TGatewayAnswer::NotChecked, 0, {}});
    std::stable_sort(s.Gateways.begin(), s.Gateways.end(),
                     [](const TSnapshotGateway& a, const TSnapshotGateway& b) { return a.Ipv6 < b.Ipv6; });

    std::vector<std::thread> pings;
    const TIcmpAccess access = IcmpAccess();
    for (TSnapshotGateway& g : s.Gateways) {
        if (g.Ipv6) {
            const auto link =
                std::find_if(s.Interfaces.begin(), s.Interfaces.end(),
                             [&](const TSnapshotInterface& i) { return i.Name == g.Interface; });
            pings.emplace_back(PingGateway6, std::ref(g), link == s.Interfaces.end() ? 0 : link->Index,
                               Options.PingTimeoutMs);
        } else if (access.Path == TIcmpPath::None)
            g.Note = "not checked: " + IcmpAccessText(access);
        else
            pings.emplace_back(PingGateway, std::ref(g), Options.PingTimeoutMs);
    }

    ReadDnsServers(Options, s.Interfaces, s);
    ReadEndpoints(s);
    s.ComputerName = ComputerName().ValueOr("");
    s.UserName = CurrentUserName();
    s.OperatingSystem = OperatingSystemName();
    s.Kernel = KernelText();

    // Each ping ends within its own time-out.
    for (std::thread& t : pings)
        t.join();

    if (lookup) {
        std::unique_lock<std::mutex> hold(lookup->Lock);
        const bool done =
            WaitFor(hold, lookup->Done, start + std::chrono::milliseconds(Options.LookupTimeoutMs), Stop,
                    [&] { return lookup->Finished; });
        if (!done) {
            s.LookupError = Stop.load()
                                ? "stopped"
                                : "no answer within " + std::to_string(Options.LookupTimeoutMs) + " ms";
        } else if (lookup->Error.empty() && !lookup->Addresses.empty()) {
            s.LookupWorked = true;
            s.LookupAddresses = lookup->Addresses;
        } else {
            s.LookupError = lookup->Error.empty() ? "no address" : lookup->Error;
        }
    } else {
        s.LookupError = "no name to look up";
    }

    {
        std::unique_lock<std::mutex> hold(fetchLock);
        const bool done = WaitFor(hold, fetchDone, start + std::chrono::milliseconds(Options.FetchTimeoutMs),
                                  Stop, [&] { return fetched; });
        if (!done)
            fetchStop = true;
    }
    fetch.join(); // within a tenth of a second once told to stop
    // The fetch hands back the body or "error"; an address is one line of text.
    std::string answer = fetchAnswer;
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r' || answer.back() == ' '))
        answer.pop_back();
    if (fetchStop.load())
        s.PublicAddressError = "no answer within " + std::to_string(Options.FetchTimeoutMs) + " ms";
    else if (answer == "error" && !fetchRefusal.empty())
        s.PublicAddressError = fetchRefusal;
    else if (answer.empty() || answer == "error")
        s.PublicAddressError = "the fetch failed";
    else if (!IsAddressText(answer))
        s.PublicAddressError = "the answer is no address";
    else
        s.PublicAddress = answer;
    s.ElapsedMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count());
    return s;
}

std::vector<std::string> SnapshotFindings(const TSnapshot& S)
{
    std::vector<std::string> findings;
    for (const TSnapshotInterface& i : S.Interfaces)
        if (!i.Loopback && i.Up && i.Carrier && i.Ipv4.empty() && i.Ipv6.empty())
            findings.push_back("Interface " + i.Name + " has a link but no address.");
    const bool defaultRoute =
        std::any_of(S.Routes.begin(), S.Routes.end(), [](const TSnapshotRoute& r) { return r.IsDefault(); });
    if (!defaultRoute)
        findings.push_back("No default route: nothing beyond the local networks can be reached.");
    for (const TSnapshotGateway& g : S.Gateways)
        if (g.Answer == TGatewayAnswer::Silent)
            findings.push_back("The default gateway " + g.Address + " on " + g.Interface +
                               " does not answer a ping.");
    if (S.DnsServers.empty())
        findings.push_back("No DNS server is configured (" + S.DnsSource + "): names cannot be looked up.");
    if (!S.LookupWorked)
        findings.push_back("The lookup of " + S.LookupName + " failed: " + S.LookupError + ".");
    if (S.PublicAddress.empty())
        findings.push_back("No public address: " + S.PublicAddressError + ".");
    return findings;
}

void WriteSnapshot(TLogSink& Sink, const TSnapshot& S)
{
    // Names and texts from files and the network are shown escaped: they cannot break a line.
    const auto text = [](const std::string& t) { return CommandLineText(t); };
    Sink.ClearLog();
    Sink.SetLogTabStops(SnapshotTabStopsPt);
    Sink.AppendLogLine("Support snapshot of " + text(S.ComputerName) + " taken " + S.Taken);
    const std::vector<std::string> findings = SnapshotFindings(S);
    if (findings.empty())
        Sink.AppendLogLine("Nothing looks wrong.");
    for (const std::string& f : findings)
        Sink.AppendHighlightedLogLine(text(f));

    Sink.AppendLogLine("");
    Sink.AppendLogLine("Computer:\t" + text(S.ComputerName));
    Sink.AppendLogLine("User:\t" + text(S.UserName));
    Sink.AppendLogLine("Operating system:\t" + text(S.OperatingSystem));
    Sink.AppendLogLine("Kernel:\t" + text(S.Kernel));
    Sink.AppendLogLine("Quillo:\t" + text(S.Version));

    Sink.AppendLogLine("");
    Sink.AppendLogLine("Interfaces:");
    if (!S.InterfacesError.empty())
        Sink.AppendHighlightedLogLine(text(S.InterfacesError));
    for (const TSnapshotInterface& i : S.Interfaces) {
        // The MAC comes last: a long one (InfiniBand's has 20 bytes) would push a column after it
        // past its tab stop.
        Sink.AppendLogLine(text(i.Name) + "\t" + InterfaceState(i) + "\tMTU " + std::to_string(i.Mtu) + "\t" +
                           (i.Mac.empty() ? "no MAC" : i.Mac));
        for (const TSnapshotAddress& a : i.Ipv4)
            Sink.AppendLogLine("\tIPv4 " + a.Address + "/" + std::to_string(a.Prefix));
        for (const TSnapshotAddress& a : i.Ipv6)
            Sink.AppendLogLine("\tIPv6 " + a.Address + "/" + std::to_string(a.Prefix));
    }

    Sink.AppendLogLine("");
    Sink.AppendLogLine("Default gateways:");
    if (S.Gateways.empty())
        Sink.AppendLogLine("none");
    for (const TSnapshotGateway& g : S.Gateways) {
        std::string line = g.Address + "\t" + text(g.Interface) + "\t";
        if (g.Answer == TGatewayAnswer::Answered)
            Sink.AppendLogLine(line + "answers (" + std::to_string(g.RoundTripMs) + " ms)");
        else if (g.Answer == TGatewayAnswer::Silent)
            Sink.AppendHighlightedLogLine(line + "no answer" + (g.Note.empty() ? "" : ": " + text(g.Note)));
        else
            Sink.AppendLogLine(line + text(g.Note));
    }

    Sink.AppendLogLine("");
    Sink.AppendLogLine("DNS servers (" + text(S.DnsSource) + "):");
    if (S.DnsServers.empty())
        Sink.AppendHighlightedLogLine("none");
    for (const TSnapshotDnsServer& d : S.DnsServers)
        Sink.AppendLogLine(text(d.Address) + "\t" + (d.Link.empty() ? "global" : text(d.Link)));
    const std::string lookup = "Lookup of " + text(S.LookupName) + ":\t";
    if (S.LookupWorked) {
        std::string addresses;
        for (const std::string& a : S.LookupAddresses)
            addresses += (addresses.empty() ? "" : ", ") + a;
        Sink.AppendLogLine(lookup + addresses);
    } else {
        Sink.AppendHighlightedLogLine(lookup + "failed: " + text(S.LookupError));
    }

    Sink.AppendLogLine("");
    if (S.PublicAddress.empty())
        Sink.AppendHighlightedLogLine("Public address:\tnone (" + text(S.PublicAddressError) + ")");
    else
        Sink.AppendLogLine("Public address:\t" + text(S.PublicAddress));

    Sink.AppendLogLine("");
    Sink.AppendLogLine("Routes:");
    if (S.Routes.empty())
        Sink.AppendLogLine("none");
    for (const TSnapshotRoute& r : S.Routes)
        Sink.AppendLogLine((r.Ipv6 ? "IPv6 " : "IPv4 ") + RouteText(r));

    Sink.AppendLogLine("");
    Sink.AppendLogLine("Listening endpoints:");
    if (!S.EndpointsRead)
        Sink.AppendHighlightedLogLine("The endpoint table cannot be read.");
    else if (S.Listeners.empty())
        Sink.AppendLogLine("none");
    for (const TSnapshotListener& l : S.Listeners)
        Sink.AppendLogLine(
            std::string(l.Udp ? "UDP" : "TCP") + "\t" + l.Address + "\t" + std::to_string(l.Port) + "\t" +
            (l.Program.empty() ? "(unknown)" : text(l.Program) + " (pid " + std::to_string(l.Pid) + ")"));
    Sink.AppendLogLine("");
    Sink.AppendLogLine("Established connections per program:");
    if (S.Established.empty())
        Sink.AppendLogLine("none");
    for (const TSnapshotProgramCount& c : S.Established)
        Sink.AppendLogLine(text(c.Program) + "\t" + std::to_string(c.Connections));
    if (!S.OwnersNote.empty())
        Sink.AppendLogLine(text(S.OwnersNote));
}
