// quillo-cli ports, find and portscan: the All Ports list, Find's text and the port scan's
// lines, as the window shows them.
#include "cli/CliVerbs.h"
#include "net/TcpTable.h"
#include "scan/TestThread1.h"

#include <QString>

namespace {

// Where the columns of a ports line start, points: the program name, then the local
// address, local port, remote address and remote port. In the log's font (10 points,
// narrow) a column of 120 points holds any IPv4 address and IPv6 addresses up to about
// 26 characters, 35 points a port; the whole line fits a page's width. A longer text
// moves the rest of its own line on to the next stop.
const std::vector<double> PortsTabStopsPt{130, 250, 285, 405};

int RunPorts(const std::vector<std::string>& Args, TCliOutput& Out)
{
    if (!Args.empty())
        return CliRefuse("ports takes no arguments");
    auto rows = ListAllTcpPorts();
    SortTcpPortRowsByName(rows);
    Out.SetLogTabStops(PortsTabStopsPt);
    for (const auto& r : rows)
        Out.AppendLogLine(r.Name + "\t" + r.LAdd + "\t" + r.LPort + "\t" + r.RAdd + "\t" + r.RPort);
    return 0;
}

int RunFind(const std::vector<std::string>& Args, TCliOutput& Out)
{
    if (Args.size() != 1)
        return CliRefuse("find takes one program name");
    std::string text = FindProgramPorts(Args[0]);
    if (text.empty()) {
        Out.AppendLogLine("No ports Found");
        return 1;
    }
    text.erase(text.size() - 2); // the last CR LF ends the last line, it adds none
    Out.AppendLogLine(text);
    return 0;
}

// The window's controls, answered from the command line.
class TCliPortScanHost : public TPortScanHost {
public:
    explicit TCliPortScanHost(TCliOutput& Out) : FOut(Out) {}
    QString First = QStringLiteral("0");
    QString Last = QStringLiteral("65535");
    TPortChoice Choice = TPortChoice::All;
    bool Remote = false;
    QString Address = QStringLiteral("127.0.0.1");
    bool Refused = false;

    void ClearLog() override { FOut.SetLogTabStops({}); } // printed lines stay; the stops go, as in the log
    void AppendLogLine(const QString& Text) override { FOut.AppendLogLine(Text.toStdString()); }
    void AppendHighlightedLogLine(const QString& Text) override { FOut.AppendHighlightedLogLine(Text.toStdString()); }
    void SetLogTabStops(double FirstPt, double SecondPt) override { FOut.SetLogTabStops({FirstPt, SecondPt}); }
    void ShowCurrentItem(const QString&) override {}
    void ClearInformation() override {}
    void SetScanButtonsEnabled(bool) override {}
    void SetProgressVisible(bool) override {}
    QString FirstPortText() override { return First; }
    QString LastPortText() override { return Last; }
    TPortChoice PortChoice() override { return Choice; }
    bool RemotePortsChecked() override { return Remote; }
    QString PortScanAddress() override { return Address; }
    void ShowPortScanError(const QString& Text) override
    {
        Refused = true;
        CliRefuse(Text.toStdString());
    }

private:
    TCliOutput& FOut;
};

int RunPortScanVerb(const std::vector<std::string>& Args, TCliOutput& Out)
{
    TCliPortScanHost host(Out);
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& a = Args[i];
        const bool hasValue = i + 1 < Args.size();
        if (a == "--remote") {
            host.Remote = true;
        } else if ((a == "--from" || a == "--to" || a == "--choice" || a == "--address") && hasValue) {
            const QString v = QString::fromStdString(Args[++i]);
            if (a == "--from")
                host.First = v;
            else if (a == "--to")
                host.Last = v;
            else if (a == "--address")
                host.Address = v;
            else if (v == QLatin1String("all"))
                host.Choice = TPortChoice::All;
            else if (v == QLatin1String("open"))
                host.Choice = TPortChoice::Open;
            else if (v == QLatin1String("close"))
                host.Choice = TPortChoice::Close;
            else
                return CliRefuse("--choice takes all, open or close");
        } else {
            return CliRefuse("portscan: unknown or incomplete argument \"" + a + "\"");
        }
    }
    RunPortScan(
        host, [](const std::function<void()>& Op) { Op(); return true; }, [] { return false; });
    return host.Refused ? 2 : 0;
}

} // namespace

QUILLO_CLI_VERB("ports", "ports", "every TCP endpoint (IPv4 and IPv6) with its program, sorted by name", &RunPorts);
QUILLO_CLI_VERB("find", "find NAME", "the local and remote ports of the program NAME", &RunFind);
QUILLO_CLI_VERB("portscan", "portscan [--from N] [--to N] [--choice all|open|close] [--remote] [--address ADDR]",
                 "can a listening socket be set up on the local ports of the TCP table", &RunPortScanVerb);
