// quillo-cli lookup TEXT: the "DNS > IP" line; quillo-cli ipconfig: the network report.
#include "cli/CliVerbs.h"
#include "net/CommandFlows.h"
#include "net/DnsToIp.h"

namespace
{
int RunLookup(const std::vector<std::string>& Args, TCliOutput& Out)
{
    if (Args.size() != 1)
        return CliRefuse("Usage: quillo-cli lookup NAME-OR-ADDRESS");
    // The text is looked up as given, blanks included.
    const std::string& text = Args[0];
    if (text.empty())
        return CliRefuse("There is no name or address to look up.");
    std::string answer;
    const bool found = WriteLookup(Out, text, &answer);
    if (Out.JsonMode()) {
        TJsonWriter& json = Out.Json();
        // A dotted address is asked for its name, anything else for its first IPv4 address.
        json.Member("query", text).Member("reverse", IsDottedQuad(text)).Member("found", found).Key("answer");
        if (found)
            json.String(answer);
        else
            json.Null();
    }
    return found ? CliDone : CliNegative;
}

// Out's lines, also kept for the part of the report under way.
class TPartLines : public TLogSink
{
  public:
    TPartLines(TCliOutput& Out, std::vector<std::string>& Lines) : FOut(Out), FLines(Lines) {}
    void AppendLogLine(const std::string& Text) override
    {
        FOut.AppendLogLine(Text);
        FLines.push_back(Text);
    }
    void AppendHighlightedLogLine(const std::string& Text) override
    {
        FOut.AppendHighlightedLogLine(Text);
        FLines.push_back(Text);
    }
    void SetLogTabStops(const std::vector<double>& TabStopsPt) override { FOut.SetLogTabStops(TabStopsPt); }

  private:
    TCliOutput& FOut;
    std::vector<std::string>& FLines;
};

int RunIpConfig(const std::vector<std::string>& Args, TCliOutput& Out)
{
    if (!Args.empty())
        return CliRefuse("Usage: quillo-cli ipconfig");
    // With --json each command of the report is a part with its lines, as they came.
    std::vector<std::string> lines;
    TPartLines sink(Out, lines);
    TJsonWriter* json = Out.JsonMode() ? &Out.Json() : nullptr;
    if (json)
        json->Key("parts").BeginArray();
    const TStatus done =
        WriteNetworkReport(sink, {}, [&](const std::vector<std::string>& Argv, const TConsoleRun& Run) {
            if (json) {
                std::string command;
                for (const std::string& a : Argv)
                    command += (command.empty() ? "" : " ") + a;
                json->BeginObject()
                    .Member("command", command)
                    .Member("exit_code", Run.ExitCode)
                    .Key("lines")
                    .BeginArray();
                for (const std::string& l : lines)
                    json->String(l);
                json->EndArray().EndObject();
            }
            lines.clear();
        });
    if (json)
        json->EndArray();
    // Without "ip" the report's one line says so; the document carries it as its error.
    if (!done)
        return Out.JsonMode() ? CliFail(CliFailed, done.Failure().Text) : CliFailed;
    return CliDone;
}
} // namespace

QUILLO_CLI_VERB("lookup", "lookup NAME-OR-ADDRESS",
                "the DNS > IP line: a name's first IPv4 address, or an address's name", &RunLookup);
QUILLO_CLI_VERB("ipconfig", "ipconfig", "the system's network configuration report (ip address, ip route)",
                &RunIpConfig);
