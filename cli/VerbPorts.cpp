// quillo-cli ports, find and portscan: the All Ports list, Find's text and the port scan's
// lines, as the window shows them.
#include "cli/CliJson.h"
#include "cli/CliOptions.h"
#include "cli/CliVerbs.h"
#include "net/CommandFlows.h"
#include "net/Ipv4Text.h"
#include "net/PortHolder.h"

#include <tuple>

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
    std::size_t Rows = 0; // rows of the TCP table in the range, shown or not
    void RowInRange() override { ++Rows; }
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
    const TResult<TCliArgs> read = ReadCliArgs(Args, {{"--from", true},
                                                      {"--to", true},
                                                      {"--choice", true},
                                                      {"--address", true},
                                                      {"--remote", false},
                                                      {"--explain", false}});
    if (!read)
        return CliRefuse("portscan: " + read.Failure().Text);
    const TCliArgs& args = read.Value();
    if (!args.Positional.empty())
        return CliRefuse("portscan: unknown argument \"" + CommandLineText(args.Positional[0]) + "\"");
    panel.Remote = args.Has("--remote");
    panel.Explain = args.Has("--explain");
    // The ports by the one port rule, each refusal naming its field as the window does.
    for (const auto& [option, field, text] : {std::tuple{"--from", "First Port To Scan: ", &panel.First},
                                              std::tuple{"--to", "Up to this Port to Scan: ", &panel.Last}}) {
        if (const std::string* value = args.Value(option)) {
            const TResult<std::uint16_t> port = ReadPortNumber(*value, 0);
            if (!port)
                return CliRefuse(field + port.Failure().Text);
            *text = std::to_string(port.Value());
        }
    }
    if (const std::string* address = args.Value("--address")) {
        const TResult<std::string> checked = ReadCliAddress("--address", *address);
        if (!checked)
            return CliRefuse("portscan: " + checked.Failure().Text);
        panel.Address = checked.Value();
    }
    if (const std::string* choice = args.Value("--choice")) {
        if (*choice == "all")
            panel.Choice = TPortChoice::All;
        else if (*choice == "open")
            panel.Choice = TPortChoice::Open;
        else if (*choice == "close")
            panel.Choice = TPortChoice::Close;
        else
            return CliRefuse("--choice takes all, open or close");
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
    // No row in the range is no ports found, as for ports and find.
    return panel.Rows > 0 ? CliDone : CliNegative;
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
    const TResult<TCliArgs> read = ReadCliArgs(Args, {{"--udp", false}});
    if (!read)
        return CliRefuse("holder: " + read.Failure().Text);
    const std::vector<std::string>& words = read.Value().Positional;
    const bool udp = read.Value().Has("--udp");
    if (words.size() > 1)
        return CliRefuse("holder: unknown or extra argument \"" + CommandLineText(words[1]) + "\"");
    if (words.empty())
        return CliRefuse("holder takes a port number: holder PORT [--udp]");
    const TResult<std::uint16_t> port = ParseHolderPort(words[0]);
    if (!port)
        return CliRefuse(port.Failure().Text);
    const TPortHolders answer =
        FindPortHolders(port.Value(), udp ? TEndpointProtocol::Udp : TEndpointProtocol::Tcp);
    WritePortHolders(Out, answer);
    if (Out.JsonMode())
        WriteHoldersJson(Out.Json(), answer);
    // Held, even by a socket the table does not list, is no negative answer.
    return answer.Holders.empty() && !PortHeldUnlisted(answer) ? CliNegative : CliDone;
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
