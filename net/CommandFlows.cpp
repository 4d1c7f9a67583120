#include "net/CommandFlows.h"

#include "net/CheckIpValidity.h"
#include "net/CheckPort.h"
#include "net/DnsToIp.h"
#include "net/HostInfo.h"
#include "net/Ipv4Text.h"
#include "net/NetworkReport.h"
#include "net/PingComponent.h"
#include "net/PublicAddress.h"
#include "net/RangeSweep.h"
#include "net/TwoThreads.h"

#include <algorithm>
#include <limits>
#include <locale>
#include <unordered_map>
#include <vector>

namespace
{
// The texts the component writes for a missing ICMP handle.
const std::string NoIcmpHandleText = "Unable to get IPv4 ICMP handle";

const char* const NoPortsFound = "No ports Found";
const char* const ErrorInName = "Error in Name";
const char* const NotConnectedText =
    "No Internet connection: no IPv4 default route through an interface that is up";
const char* const NoHostNameText = "The computer name cannot be read";

// Where the columns of an All Ports line start, points: the program name, then the local
// address, local port, remote address and remote port. In the log's font (10 points,
// narrow) a column of 120 points holds any IPv4 address and IPv6 addresses up to about
// 26 characters, 35 points a port; the whole line fits a page's width. A longer text
// moves the rest of its own line on to the next stop.
const std::vector<double> PortsTabStopsPt{130, 250, 285, 405};

// The port scan's log: tab stops and heading.
const std::vector<double> PortScanTabStopsPt{250, 300};

// One All Ports line, made in Line (kept from row to row) and returned.
const std::string& AllPortsLine(const TcpPortRow& Row, std::string& Line)
{
    Line.clear();
    for (const std::string* field : {&Row.Name, &Row.LAdd, &Row.LPort, &Row.RAdd, &Row.RPort}) {
        if (field != &Row.Name)
            Line += '\t';
        Line += *field;
    }
    return Line;
}

std::string ChoiceHeading(TPortChoice Choice)
{
    switch (Choice) {
    case TPortChoice::All:
        return " All ";
    case TPortChoice::Open:
        return " All Open ";
    case TPortChoice::Close:
        return " All Close";
    case TPortChoice::None:
        break;
    }
    return {};
}

std::string RemoteHeading(bool Remote)
{
    return Remote ? " REMOTE IP PORTS On  " : " LOCAL IP PORTS On  ";
}

// False when they did not run: the front end is going, or (with Terminated) a stop was
// asked for by the time the front end came to them.
bool RunEndSteps(TLogSink& Sink, const TOnWindow& OnWindow, const std::function<bool()>& Terminated = {})
{
    bool stopped = false;
    return OnWindow([&] {
               stopped = Terminated && Terminated();
               if (stopped)
                   return;
               Sink.SetScanButtonsEnabled(true);
               Sink.SetProgressVisible(false);
           }) &&
           !stopped;
}
} // namespace

bool RunHere(const std::function<void()>& Op)
{
    Op();
    return true;
}

// ---- Ping -----------------------------------------------------------------------------

TStatus CheckPingInput(const std::string& Typed)
{
    if (Typed.empty())
        return TFailure{PingText::NoSite, 0};
    if (!IsLegalIp(Typed))
        return TFailure{PingText::NotLegal, 0};
    return Done();
}

TPingFlow::TPingFlow(TLogSink& Sink, TPostToOwner Post)
    : FSink(Sink), FPing(std::make_unique<TPing>(std::move(Post)))
{
    FPing->OnDnsLookupDone = [this](TPing& Sender, std::uint16_t Error) {
        if (Error != 0) {
            FOutcome.Failure = PingText::UnknownHost(FTyped);
            FSink.AppendLogLine(FOutcome.Failure);
            return;
        }
        FSink.AppendLogLine(PingText::HostIs(FTyped, Sender.DnsResult()));
        Sender.SetAddress(Sender.DnsResult());
        FReplies += Sender.Ping();
    };
    FPing->OnEchoRequest = [this](TPing& Sender, TICMP&) {
        FOutcome.Address = Sender.HostIP();
        FSink.AppendLogLine(PingText::Sending(Sender));
    };
    FPing->OnEchoReply = [this](TPing& Sender, TICMP&, int Status) {
        FOutcome.Replied = Status != 0;
        FOutcome.RoundTripMs = FOutcome.Replied ? Sender.Reply().RoundTripTime : 0;
        FOutcome.Bytes = FOutcome.Replied ? Sender.Reply().DataSize : 0;
        // The IP status code of the failure the text names (a time-out leaves the reply's own
        // status at 0).
        FOutcome.Status = FOutcome.Replied          ? 0
                          : Sender.ErrorCode() != 0 ? static_cast<std::uint32_t>(Sender.ErrorCode())
                                                    : Sender.Reply().Status;
        FOutcome.Failure = FOutcome.Replied ? std::string() : Sender.ErrorString();
        FSink.AppendLogLine(Status != 0 ? PingText::Received(Sender) : PingText::CannotPing(Sender));
    };
    FPing->OnDisplay = [this](TPing&, TICMP&, const std::string& Msg) {
        FNoHandle = FNoHandle || Msg == NoIcmpHandleText;
        // A message of the component before any reply says why none can come.
        if (!FOutcome.Replied && FOutcome.Failure.empty())
            FOutcome.Failure = Msg;
        FSink.AppendLogLine(Msg);
    };
}

TPingFlow::~TPingFlow()
{
    // A lookup still pending reports its cancel to nobody: its ping is being replaced or
    // the front end is going.
    FPing->OnDnsLookupDone = nullptr;
    FPing->OnEchoRequest = nullptr;
    FPing->OnEchoReply = nullptr;
    FPing->OnDisplay = nullptr;
}

void TPingFlow::Start(const std::string& Typed)
{
    // The validity rule allows blanks around each part; the lines and the lookup use the
    // parts without them, as the four fields hold them.
    FTyped = IsLegalIp(Typed) ? AddressFieldsText(Typed) : Typed;
    FOutcome = {};
    FOutcome.Host = FTyped;
    FSink.AppendLogLine(PingText::ResolvingHost(FTyped));
    FPing->DnsLookup(FTyped);
}

// ---- Range ----------------------------------------------------------------------------

TResult<TRangeRequest> CheckRangeInput(const std::string& FirstText, const std::string& SecondText,
                                       TLogSink& Sink)
{
    TRangeRequest request = ReadRangeRequest(FirstText, SecondText);
    switch (request.Verdict) {
    case TRangeRequest::FirstIllegal:
        return TFailure{PingText::FirstNotLegal, request.Verdict};
    case TRangeRequest::SecondIllegal:
        return TFailure{PingText::SecondNotLegal, request.Verdict};
    case TRangeRequest::WrongOrder:
        WriteRangeHeading(Sink);
        return TFailure{PingText::WrongOrder, request.Verdict};
    case TRangeRequest::Ok:
        break;
    }
    return request;
}

void WriteRangeHeading(TLogSink& Sink)
{
    Sink.ClearLog();
    Sink.AppendLogLine(PingText::RangeHeading);
    Sink.AppendLogLine("");
}

namespace
{
// The sweep's lines: the not-permitted line when no echo can be sent, each address as the
// current item, a highlighted Ok line for each that answered. False when stopped.
bool WriteSweepLines(TRangeSweep& Sweep, TLogSink& Sink, const TOnWindow& OnWindow,
                     const std::function<bool()>& Terminated, const std::function<void()>& OnAddress,
                     const std::function<void(const TSweepResult&)>& OnResult)
{
    if (!Sweep.Permitted() && !OnWindow([&] { Sink.AppendLogLine(PingText::PingNotPermitted); }))
        return false;
    TSweepResult result;
    while (Sweep.Next(result)) {
        if (OnAddress)
            OnAddress();
        if (OnResult)
            OnResult(result);
        bool handedOver = OnWindow([&] { Sink.ShowCurrentItem(result.Address); });
        if (handedOver && result.Answered)
            handedOver = OnWindow([&] { Sink.AppendHighlightedLogLine(PingText::RangeOk(result.Address)); });
        // A Stop, the next range command, or the window closing: end after this address;
        // whoever asked restores the buttons and the indicator.
        if (!handedOver || Terminated())
            return false;
    }
    return true;
}
} // namespace

TScanEnd RunRangeSweep(const TRangeRequest& Request, TLogSink& Sink, const TOnWindow& OnWindow,
                       const std::function<bool()>& Terminated, const std::function<void()>& OnAddress,
                       const std::function<void(bool Permitted)>& OnOpened,
                       const std::function<void(const TSweepResult&)>& OnResult)
{
    if (Request.Second >= Request.First) {
        TRangeSweep sweep(Request.ShortIp, Request.First, Request.Second);
        if (OnOpened)
            OnOpened(sweep.Permitted());
        if (!WriteSweepLines(sweep, Sink, OnWindow, Terminated, OnAddress, OnResult))
            return TScanEnd::Stopped;
    }
    OnWindow([&] { Sink.SetScanButtonsEnabled(true); });
    OnWindow([&] { Sink.SetProgressVisible(false); });
    return TScanEnd::Finished;
}

TWideSweepSummary RunWideSweep(TSweepTargets Targets, TSweepPace Pace, TLogSink& Sink,
                               const std::function<void(const TWideSweepSummary&)>& OnOpened)
{
    TWideSweepSummary summary;
    summary.Asked = Targets.size();
    if (!Targets.empty()) {
        summary.First = SweepTargetText(Targets.front());
        summary.Last = SweepTargetText(Targets.back());
    }
    const auto start = std::chrono::steady_clock::now();
    TRangeSweep sweep(std::move(Targets), std::move(Pace));
    summary.Permitted = sweep.Permitted();
    summary.RateLimit = sweep.RateLimit();
    summary.Expected = sweep.Expected();
    if (OnOpened)
        OnOpened(summary);
    WriteRangeHeading(Sink);
    WriteSweepLines(
        sweep, Sink, RunHere, [] { return false; }, {},
        [&](const TSweepResult& Result) {
            if (Result.Answered)
                summary.Answering.push_back(Result.Address);
        });
    summary.Sent = sweep.Sent();
    summary.SendErrors = sweep.SendErrors();
    summary.FirstSendError = sweep.FirstSendError();
    summary.Unsent = sweep.Unsent();
    summary.Elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return summary;
}

// ---- Port scan ------------------------------------------------------------------------

namespace
{
// The verdicts of one scan. Every connection a listener accepted has the listener's port,
// so thousands of rows can share one port: each port is probed once per address, and the
// probe runs again only after the address changes.
class TScanVerdicts
{
  public:
    int ListenError(TPortProbe& Probe, std::uint16_t Port, const std::string& Address)
    {
        ForAddress(Address);
        int& error = FErrors[Port];
        if (error == Unprobed)
            error = Probe.ListenError(Port, Address);
        return error;
    }

    // Probes Ports (each once) on Address ahead of the rows, on two threads: a probe of a
    // port in use is one system call, and the kernel serves the two threads side by side.
    void ProbeAhead(const std::vector<std::uint16_t>& Ports, const std::string& Address)
    {
        ForAddress(Address);
        // Each piece writes only the entries of its own ports.
        OnTwoThreads(Ports.size(), [&](std::size_t From, std::size_t To) {
            TPortProbe own;
            for (std::size_t i = From; i < To; ++i)
                FErrors[Ports[i]] = own.ListenError(Ports[i], Address);
        });
    }

  private:
    void ForAddress(const std::string& Address)
    {
        if (FErrors.empty() || Address != FAddress) {
            FAddress = Address;
            FErrors.assign(std::size_t{std::numeric_limits<std::uint16_t>::max()} + 1, Unprobed);
        }
    }
    static constexpr int Unprobed = std::numeric_limits<int>::min();
    std::string FAddress;
    std::vector<int> FErrors;
};
} // namespace

bool PortScanRowLine(const TPortScanRow& Row, TPortChoice Choice, bool Remote, std::string& Line)
{
    if (Choice != TPortChoice::All && Choice != (Row.Open ? TPortChoice::Open : TPortChoice::Close))
        return false;
    // The probe always takes the local port, whichever port the line shows.
    const int shown = Remote ? Row.RemotePort : Row.Port;
    Line = Row.Name + "\t  port " + std::to_string(shown) + (Row.Open ? "\t Open" : "\t Not Open");
    return true;
}

TScanEnd RunPortScan(TPortScanPanel& Panel, const TOnWindow& OnWindow,
                     const std::function<bool()>& Terminated, const TPortScanFeed& Feed)
{
    std::string firstText, lastText;
    if (!OnWindow([&] {
            firstText = Panel.FirstPortText();
            lastText = Panel.LastPortText();
        }))
        return TScanEnd::Stopped;

    // A port text that is no integer ends the scan as a finished one, after saying which field.
    std::int32_t first = 0, last = 0;
    const bool firstOk = PortTextToInt(firstText, first);
    const bool lastOk = firstOk && PortTextToInt(lastText, last);
    if (!firstOk || !lastOk) {
        const std::string message =
            !firstOk ? "First Port To Scan: \"" + firstText + "\" is not a whole number."
                     : "Up to this Port to Scan: \"" + lastText + "\" is not a whole number.";
        if (!OnWindow([&] { Panel.ShowPortScanError(message); }))
            return TScanEnd::Stopped;
        RunEndSteps(Panel, OnWindow);
        return TScanEnd::Refused;
    }

    if (!OnWindow([&] {
            Panel.SetLogTabStops(PortScanTabStopsPt);
            Panel.AppendLogLine("Check for" + ChoiceHeading(Panel.PortChoice()) +
                                RemoteHeading(Panel.RemotePortsChecked()) + Panel.PortScanAddress());
            Panel.AppendLogLine("");
        }))
        return TScanEnd::Stopped;

    // One table read and one snapshot serve the whole scan: the IPv4 rows, then the IPv6 rows.
    TTcpTable table;
    if (ReadTcpTable(table)) {
        TPortProbe probe;
        TScanVerdicts verdicts;
        if (!Feed.Row) {
            // Without a feed the address is the panel's, read for every row; the ports in
            // range are probed on it ahead of the rows, and again row by row only if it
            // changes meanwhile.
            std::string address;
            if (!OnWindow([&] { address = Panel.PortScanAddress(); }))
                return TScanEnd::Stopped;
            std::vector<bool> seen(std::size_t{std::numeric_limits<std::uint16_t>::max()} + 1, false);
            std::vector<std::uint16_t> ports;
            auto add = [&](std::uint32_t LocalPort) {
                const std::uint16_t port = TcpRowPort(LocalPort);
                if (port >= first && port <= last && !seen[port]) {
                    seen[port] = true;
                    ports.push_back(port);
                }
            };
            for (const auto& row : table.Rows)
                add(row.dwLocalPort);
            for (const auto& row : table.Rows6)
                add(row.dwLocalPort);
            verdicts.ProbeAhead(ports, address);
        }
        std::string name;
        // False when the scan has to end after this row.
        auto scanRow = [&](std::uint32_t OwningPid, std::uint32_t LocalPort, std::uint32_t RemotePort) {
            ProcessNameFromPid(table.Snapshot, OwningPid, name);
            const int port = TcpRowPort(LocalPort);
            if (port >= first && port <= last) {
                TPortScanRow row{name, port, TcpRowPort(RemotePort), false};
                if (Feed.Row) {
                    row.Open =
                        verdicts.ListenError(probe, static_cast<std::uint16_t>(port), Feed.Address()) == 0;
                    if (!Feed.Row(std::move(row)))
                        return false;
                } else {
                    bool remote = false;
                    std::string address;
                    // The Loc/Rem box and the address are read again for every row, and the
                    // choice as the line is written, so a change during the scan applies from
                    // the next row on.
                    if (!OnWindow([&] {
                            remote = Panel.RemotePortsChecked();
                            address = Panel.PortScanAddress();
                        }))
                        return false;
                    const int error = verdicts.ListenError(probe, static_cast<std::uint16_t>(port), address);
                    row.Open = error == 0;
                    if (!OnWindow([&] {
                            Panel.RowInRange();
                            std::string line;
                            if (!PortScanRowLine(row, Panel.PortChoice(), remote, line))
                                return;
                            if (row.Open) {
                                Panel.AppendLogLine(line);
                            } else {
                                Panel.AppendHighlightedLogLine(line);
                                Panel.PortNotOpen(static_cast<std::uint16_t>(port), address, error);
                            }
                            Panel.PortProbed({row.Name, remote ? row.RemotePort : row.Port,
                                              static_cast<std::uint16_t>(port), address, row.Open, error});
                        }))
                        return false;
                }
            }
            return !Terminated();
        };
        for (const auto& row : table.Rows)
            if (!scanRow(row.dwOwningPid, row.dwLocalPort, row.dwRemotePort))
                return TScanEnd::Stopped;
        for (const auto& row : table.Rows6)
            if (!scanRow(row.dwOwningPid, row.dwLocalPort, row.dwRemotePort))
                return TScanEnd::Stopped;
    }
    // Rows handed over through the feed may still be on their way to the log: a stop asked
    // for meanwhile leaves the end steps to the one who stopped the scan.
    return RunEndSteps(Panel, OnWindow, Terminated) ? TScanEnd::Finished : TScanEnd::Stopped;
}

// ---- All Ports, Find ------------------------------------------------------------------

namespace
{

// Where each of Count rows goes in the All Ports order: by name in the user's collation,
// equal names (and names that collate equal) keeping their table order. NameOf(i) gives
// row i's name; it is asked once per row.
template <typename TNameOf> std::vector<std::size_t> NamePlaces(std::size_t Count, TNameOf NameOf)
{
    // The user's collation, as the environment names it; a name the system does not know
    // leaves the plain byte order.
    std::locale user = std::locale::classic();
    try {
        user = std::locale("");
    } catch (const std::runtime_error&) {
    }
    const auto& collate = std::use_facet<std::collate<char>>(user);
    // A table has few distinct names: each gets its collation key once, the keys are
    // ordered once, and the rows are then placed by their name's rank.
    std::unordered_map<std::string, std::size_t> nameIndex;
    std::vector<std::size_t> rowName(Count);
    std::vector<std::pair<std::string, std::size_t>> keys; // key, name index
    for (std::size_t i = 0; i < Count; ++i) {
        const std::string& name = NameOf(i);
        auto [it, added] = nameIndex.try_emplace(name, keys.size());
        if (added)
            keys.emplace_back(collate.transform(name.data(), name.data() + name.size()), keys.size());
        rowName[i] = it->second;
    }
    std::sort(keys.begin(), keys.end());
    // Equal keys share a rank: their rows interleave in table order.
    std::vector<std::size_t> rank(keys.size());
    for (std::size_t r = 0; r < keys.size(); ++r)
        rank[keys[r].second] = r > 0 && keys[r].first == keys[r - 1].first ? rank[keys[r - 1].second] : r;
    std::vector<std::size_t> place(keys.size() + 1, 0);
    for (std::size_t i = 0; i < Count; ++i)
        ++place[rank[rowName[i]] + 1];
    for (std::size_t r = 0; r < keys.size(); ++r)
        place[r + 1] += place[r];
    std::vector<std::size_t> target(Count);
    for (std::size_t i = 0; i < Count; ++i)
        target[i] = place[rank[rowName[i]]]++;
    return target;
}

} // namespace

void SortTcpPortRowsByName(std::vector<TcpPortRow>& Rows)
{
    std::vector<std::size_t> target =
        NamePlaces(Rows.size(), [&](std::size_t i) -> const std::string& { return Rows[i].Name; });
    // The rows move to their places in place, one cycle after another.
    for (std::size_t i = 0; i < Rows.size(); ++i)
        while (target[i] != i) {
            std::swap(Rows[i], Rows[target[i]]);
            std::swap(target[i], target[target[i]]);
        }
}

std::vector<TcpPortRow> ListTcpPortsByName()
{
    std::vector<TcpPortRow> rows = ListAllTcpPorts();
    SortTcpPortRowsByName(rows);
    return rows;
}

void WriteAllPorts(TLogSink& Sink, const std::vector<TcpPortRow>& Rows)
{
    Sink.SetLogTabStops(PortsTabStopsPt);
    std::string line;
    for (const auto& r : Rows)
        Sink.AppendLogLine(AllPortsLine(r, line));
}

std::vector<std::size_t> AllPortsOrder(const TTcpTable& Table)
{
    const std::size_t count = TcpPortRowCount(Table);
    std::string name;
    const std::vector<std::size_t> target = NamePlaces(count, [&](std::size_t i) -> const std::string& {
        ProcessNameFromPid(Table.Snapshot,
                           i < Table.Rows.size() ? Table.Rows[i].dwOwningPid
                                                 : Table.Rows6[i - Table.Rows.size()].dwOwningPid,
                           name);
        return name;
    });
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[target[i]] = i;
    return order;
}

void WriteAllPorts(TLogSink& Sink, const TTcpTable& Table)
{
    TcpPortRow row;
    Sink.SetLogTabStops(PortsTabStopsPt);
    std::string line;
    for (const std::size_t i : AllPortsOrder(Table)) {
        TcpPortRowAt(Table, i, row);
        Sink.AppendLogLine(AllPortsLine(row, line));
    }
}

void WriteAllPortsByName(TLogSink& Sink)
{
    TTcpTable table;
    ReadTcpTable(table); // left empty when it cannot be read
    WriteAllPorts(Sink, table);
}

bool WriteFindPorts(TLogSink& Sink, const std::string& ProgramName)
{
    TTcpTable table;
    ReadTcpTable(table); // left empty when it cannot be read
    return WriteFindPorts(Sink, table, ProgramName);
}

bool WriteFindPorts(TLogSink& Sink, const TTcpTable& Table, const std::string& ProgramName)
{
    const std::string text = FindProgramPorts(Table, ProgramName);
    if (text.empty()) {
        Sink.AppendLogLine(NoPortsFound);
        return false;
    }
    // Each line ends CR LF.
    std::string::size_type start = 0;
    while (start < text.size()) {
        auto end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        Sink.AppendLogLine(text.substr(start, end - start));
        start = end + 2;
    }
    return true;
}

// ---- Lookup, network report, info -----------------------------------------------------

bool WriteLookup(TLogSink& Sink, const std::string& Text, std::string* Answer)
{
    std::string answer = ResolveHostText(Text);
    const bool found = !answer.empty();
    if (Answer)
        *Answer = answer;
    if (!found)
        answer = ErrorInName;
    Sink.SetLogText("Ip Address for " + Text + " Is >> " + answer);
    return found;
}

TStatus WriteNetworkReport(TLogSink& Sink, const std::function<void()>& Pump,
                           const TNetworkReportPartDone& PartDone)
{
    if (!RunNetworkReport([&](const std::vector<std::string>& Lines) { Sink.AppendLogLines(Lines); }, Pump,
                          PartDone))
        return TFailure{NetworkReportMissingText, 0};
    return Done();
}

TInfoServices TInfoServices::System()
{
    TInfoServices s;
    s.InternetConnected = [] { return ::InternetConnected(); };
    s.GetLocalHostInfo = [](std::string& h, std::string& a, std::string& e) {
        return ::GetLocalHostInfo(h, a, e);
    };
    s.GetPublicAddress = [](const std::string& url) { return ::GetPublicAddress(url); };
    s.PublicAddressUrl = ::PublicAddressUrl();
    return s;
}

TResult<TInfo> ReadInfo(const TInfoServices& Services)
{
    if (!Services.InternetConnected())
        return TFailure{NotConnectedText, InfoNotConnected};
    TInfo info;
    std::string errorText;
    if (!Services.GetLocalHostInfo(info.HostName, info.LocalAddress, errorText))
        return TFailure{errorText, InfoNoHostName};
    if (Services.GetPublicAddress)
        info.PublicAddress = Services.GetPublicAddress(Services.PublicAddressUrl);
    return info;
}

std::string InfoFailureText(const TFailure& Failure)
{
    return Failure.Text.empty() ? std::string(NoHostNameText) : Failure.Text;
}

void WriteInfo(TLogSink& Sink, const TInfo& Info)
{
    Sink.AppendLogLine("ComputerName " + Info.HostName);
    Sink.AppendLogLine("Local Ip " + AddressFieldText(Info.LocalAddress));
    Sink.AppendLogLine("Internet Ip " + AddressFieldText(Info.PublicAddress));
}
