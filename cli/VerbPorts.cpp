// quillo-cli ports, find and portscan: the All Ports list, Find's text and the port scan's
// lines, as the window shows them.
#include "cli/CliVerbs.h"
#include "net/CommandFlows.h"
#include "net/PortHolder.h"

namespace
{

int RunPorts(const std::vector<std::string>& Args, TCliOutput& Out)
{
    if (!Args.empty())
        return CliRefuse("ports takes no arguments");
    Out.SetBuffered(true);
    WriteAllPortsByName(Out);
    return 0;
}

int RunFind(const std::vector<std::string>& Args, TCliOutput& Out)
{
    if (Args.size() != 1)
        return CliRefuse("find takes one program name");
    Out.SetBuffered(true);
    return WriteFindPorts(Out, Args[0]) ? 0 : 1;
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
        if (Explain)
            FOut.AppendLogLine("\treason: " +
                               ListenReasonText(Port, JudgeListenError(Port, TEndpointProtocol::Tcp, Error)));
    }

  private:
    TCliOutput& FOut;
};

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
    return panel.Refused ? 2 : 0;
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
    return answer.Holders.empty() ? 1 : 0;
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
