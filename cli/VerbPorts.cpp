// quillo-cli ports, find and portscan: the All Ports list, Find's text and the port scan's
// lines, as the window shows them.
#include "cli/CliJson.h"
#include "cli/CliVerbs.h"
#include "net/CommandFlows.h"
#include "net/Ipv4Text.h"
#include "net/PortHolder.h"

namespace
{

const char* const NoTcpTableText = "The TCP table cannot be read";
const char* const NoProcessListText =
    "The process list cannot be read: no endpoint's program is known (\"Unknow\")";

// The table for ports and find, read once. Not permitted when it was read but the process
// list behind it was not (every name is "Unknow"); a failure when there is no table at all.
int TableVerdict(bool Read, const TTcpTable& Table, int Otherwise)
{
    if (!Read)
        return CliFail(CliFailed, NoTcpTableText);
    if (!Table.Snapshot.Readable)
        return CliFail(CliNotPermitted, NoProcessListText);
    return Otherwise;
}

int RunPorts(const std::vector<std::string>& Args, TCliOutput& Out)
{
    if (!Args.empty())
        return CliRefuse("ports takes no arguments");
    Out.SetBuffered(true);
    TTcpTable table;
    const bool read = ReadTcpTable(table); // left empty when it cannot be read
    WriteAllPorts(Out, table);
    if (Out.JsonMode()) {
        Out.Json().Key("endpoints");
        WriteTcpEndpointsJson(Out.Json(), table, AllPortsOrder(table));
    }
    return TableVerdict(read, table, TcpPortRowCount(table) > 0 ? CliDone : CliNegative);
}

int RunFind(const std::vector<std::string>& Args, TCliOutput& Out)
{
    if (Args.size() != 1)
        return CliRefuse("find takes one program name");
    Out.SetBuffered(true);
    TTcpTable table;
    const bool read = ReadTcpTable(table);
    const bool found = WriteFindPorts(Out, table, Args[0]);
    if (Out.JsonMode()) {
        Out.Json().Member("program", Args[0]).Key("endpoints");
        WriteTcpEndpointsJson(Out.Json(), table, FindProgramRows(table, Args[0]));
    }
    return TableVerdict(read, table, found ? CliDone : CliNegative);
}

// The window's controls, answered from the command line.
class TCliPortScanPanel : public TPortScanPanel
{
  public:
    explicit TCliPortScanPanel(TCliOutput& Out) : FOut(Out) {}
    std::string First = "0";
    std::string Last = "65535";
    TPortChoice Choice = TPortChoice::All;
    bool Remote = false;
    std::string Address = "127.0.0.1";
    bool Refused = false;

    void ClearLog() override { FOut.ClearLog(); }
    void AppendLogLine(const std::string& Text) override { FOut.AppendLogLine(Text); }
    void AppendHighlightedLogLine(const std::string& Text) override { FOut.AppendHighlightedLogLine(Text); }
    void SetLogTabStops(const std::vector<double>& TabStopsPt) override { FOut.SetLogTabStops(TabStopsPt); }
    std::string FirstPortText() override { return First; }
    std::string LastPortText() override { return Last; }
    TPortChoice PortChoice() override { return Choice; }
    bool RemotePortsChecked() override { return Remote; }
    std::string PortScanAddress() override { return Address; }
    void ShowPortScanError(const std::string& Text) override
    {
        Refused = true;
        CliRefuse(Text);
    }
    // With --explain: why, on a line of its own after the "Not Open" line.
    bool Explain = false;
    void PortNotOpen(std::uint16_t Port, const std::string&, int Error) override
    {
        if (Explain) {
            FReason = ListenReasonText(Port, JudgeListenError(Port, TEndpointProtocol::Tcp, Error));
            FOut.AppendLogLine("\treason: " + FReason);
        }
    }
    // With --json: each written line's verdict, and its reason with --explain.
    std::vector<std::pair<TPortScanVerdict, std::string>> Verdicts;
    void PortProbed(const TPortScanVerdict& V) override
    {
        if (FOut.JsonMode())
            Verdicts.emplace_back(V, V.Open ? std::string() : FReason);
        FReason.clear();
    }

  private:
    TCliOutput& FOut;
    std::string FReason; // the last Not Open line's reason, with --explain
};

const char* ChoiceName(TPortChoice Choice)
{
    switch (Choice) {
    case TPortChoice::Open:
        return "open";
    case TPortChoice::Close:
        return "close";
    default:
        return "all";
    }
}

int RunPortScanVerb(const std::vector<std::string>& Args, TCliOutput& Out)
{
    TCliPortScanPanel panel(Out);
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& a = Args[i];
        const bool hasValue = i + 1 < Args.size();
        if (a == "--remote") {
            panel.Remote = true;
        } else if (a == "--explain") {
            panel.Explain = true;
        } else if ((a == "--from" || a == "--to" || a == "--choice" || a == "--address") && hasValue) {
            const std::string& v = Args[++i];
            if (a == "--from")
                panel.First = v;
            else if (a == "--to")
                panel.Last = v;
            else if (a == "--address")
                panel.Address = v;
            else if (v == "all")
                panel.Choice = TPortChoice::All;
            else if (v == "open")
                panel.Choice = TPortChoice::Open;
            else if (v == "close")
                panel.Choice = TPortChoice::Close;
            else
                return CliRefuse("--choice takes all, open or close");
        } else {
            return CliRefuse("portscan: unknown or incomplete argument \"" + a + "\"");
        }
    }
    Out.SetBuffered(true);
    RunPortScan(panel, RunHere, [] { return false; });
    if (panel.Refused)
        return CliRefused;
    if (Out.JsonMode()) {
        std::int32_t first = 0, last = 0;
        PortTextToInt(panel.First, first);
        PortTextToInt(panel.Last, last);
        TJsonWriter& json = Out.Json();
        json.Member("first_port", first)
            .Member("last_port", last)
            .Member("choice", ChoiceName(panel.Choice))
            .Member("remote", panel.Remote)
            .Member("address", panel.Address)
            .Key("ports")
            .BeginArray();
        for (const auto& [v, reason] : panel.Verdicts) {
            json.BeginObject()
                .Member("program", v.Program)
                .Member("port", v.ShownPort)
                .Member("local_port", v.LocalPort)
                .Member("address", v.Address)
                .Member("open", v.Open);
            if (!v.Open && panel.Explain)
                json.Member("reason", reason);
            json.EndObject();
        }
        json.EndArray();
    }
    return CliDone;
}

const char* VerdictName(TListenVerdict Verdict)
{
    switch (Verdict) {
    case TListenVerdict::Possible:
        return "possible";
    case TListenVerdict::InUse:
        return "in_use";
    case TListenVerdict::Privileged:
        return "privileged";
    case TListenVerdict::NotPermitted:
        return "not_permitted";
    case TListenVerdict::Failed:
        break;
    }
    return "failed";
}

void WriteHoldersArray(TJsonWriter& Json, const std::vector<TPortHolder>& Holders)
{
    Json.BeginArray();
    for (const TPortHolder& h : Holders) {
        Json.BeginObject();
        WriteEndpointMembers(Json, h.Endpoint);
        // A command line that could not be read is null, with the reason beside it.
        Json.Key("command_line");
        if (h.CommandLineProblem.empty())
            Json.String(h.CommandLine);
        else
            Json.Null().Member("command_line_problem", h.CommandLineProblem);
        Json.EndObject();
    }
    Json.EndArray();
}

void WriteHoldersJson(TJsonWriter& Json, const TPortHolders& Answer)
{
    Json.Member("protocol", Answer.Protocol == TEndpointProtocol::Udp ? "udp" : "tcp")
        .Member("port", Answer.Port)
        .Member("table_read", Answer.TableRead)
        .Key("holders");
    WriteHoldersArray(Json, Answer.Holders);
    Json.Member("owners_complete", Answer.Owners.Complete());
    Json.Key("probe");
    if (!Answer.Probe) {
        Json.Null();
        return;
    }
    const TListenProbe& p = *Answer.Probe;
    Json.BeginObject()
        .Member("verdict", VerdictName(p.Verdict))
        .Member("error", p.Error)
        .Key("unprivileged_start");
    if (p.UnprivilegedStart)
        Json.Integer(*p.UnprivilegedStart);
    else
        Json.Null();
    Json.Member("text", ListenProbeText(Answer.Port, p)).Key("in_use_by");
    WriteHoldersArray(Json, p.InUseBy);
    Json.EndObject();
}

int RunHolder(const std::vector<std::string>& Args, TCliOutput& Out)
{
    std::string portText;
    bool udp = false;
    bool havePort = false;
    for (const auto& a : Args) {
        if (a == "--udp")
            udp = true;
        else if (!havePort)
            portText = a, havePort = true;
        else
            return CliRefuse("holder: unknown or extra argument \"" + CommandLineText(a) + "\"");
    }
    if (!havePort)
        return CliRefuse("holder takes a port number: holder PORT [--udp]");
    const TResult<std::uint16_t> port = ParseHolderPort(portText);
    if (!port)
        return CliRefuse(port.Failure().Text);
    const TPortHolders answer =
        FindPortHolders(port.Value(), udp ? TEndpointProtocol::Udp : TEndpointProtocol::Tcp);
    WritePortHolders(Out, answer);
    if (Out.JsonMode())
        WriteHoldersJson(Out.Json(), answer);
    return answer.Holders.empty() ? CliNegative : CliDone;
}

} // namespace

QUILLO_CLI_VERB(
    "holder", "holder PORT [--udp]",
    "who holds a local TCP (or UDP) port: program, pid, user, command line; else why it is free or not",
    &RunHolder);
QUILLO_CLI_VERB("ports", "ports", "every TCP endpoint (IPv4 and IPv6) with its program, sorted by name",
                &RunPorts);
QUILLO_CLI_VERB("find", "find NAME", "the local and remote ports of the program NAME", &RunFind);
QUILLO_CLI_VERB(
    "portscan",
    "portscan [--from N] [--to N] [--choice all|open|close] [--remote] [--address ADDR] [--explain]",
    "can a listening socket be set up on the local ports of the TCP table", &RunPortScanVerb);
