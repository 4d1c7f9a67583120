// quillo-cli lookup TEXT: the "DNS > IP" line; quillo-cli ipconfig: the network report.
#include "cli/CliVerbs.h"
#include "net/CommandFlows.h"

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
    return WriteLookup(Out, text) ? 0 : 1;
}

int RunIpConfig(const std::vector<std::string>& Args, TCliOutput& Out)
{
    if (!Args.empty())
        return CliRefuse("Usage: quillo-cli ipconfig");
    return WriteNetworkReport(Out) ? 0 : 1;
}
} // namespace

QUILLO_CLI_VERB("lookup", "lookup NAME-OR-ADDRESS",
                "the DNS > IP line: a name's first IPv4 address, or an address's name", &RunLookup);
QUILLO_CLI_VERB("ipconfig", "ipconfig", "the system's network configuration report (ip address, ip route)",
                &RunIpConfig);
