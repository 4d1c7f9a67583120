// quillo-cli check-ip TEXT, ping ADDRESS, range FIRST SECOND: the address check, the Ping
// command's log lines and the range command's lines.
#include "cli/CliVerbs.h"
#include "net/CheckIpValidity.h"
#include "net/CommandFlows.h"
#include "net/IcmpAccess.h"

#include <cstdio>

namespace
{
// The log lines stay those of the window; how ICMP goes, or why it cannot, goes to
// standard error.
void SayIcmpAccess(const TIcmpAccess& Access)
{
    std::fprintf(stderr, "quillo-cli: %s\n", IcmpAccessText(Access).c_str());
}

int RunCheckIp(const std::vector<std::string>& Args, TCliOutput&)
{
    if (Args.size() != 1)
        return CliRefuse("Usage: quillo-cli check-ip TEXT");
    return IsLegalIp(Args[0]) ? 0 : 1;
}

int RunPing(const std::vector<std::string>& Args, TCliOutput& Out)
{
    if (Args.size() > 1)
        return CliRefuse("Usage: quillo-cli ping ADDRESS");
    const std::string given = Args.empty() ? std::string() : Args[0];
    if (const TStatus input = CheckPingInput(given); !input)
        return CliRefuse(input.Failure().Text);
    if (CliVerbose())
        SayIcmpAccess(IcmpAccess());
    TPingFlow ping(Out);
    ping.Start(given); // a literal: done inside the call
    if (ping.NoIcmpHandle() && !CliVerbose())
        SayIcmpAccess(IcmpAccess());
    return ping.Replies() > 0 ? 0 : 1;
}

int RunRange(const std::vector<std::string>& Args, TCliOutput& Out)
{
    if (Args.size() != 2)
        return CliRefuse("Usage: quillo-cli range FIRST SECOND");
    const TResult<TRangeRequest> request = CheckRangeInput(Args[0], Args[1], Out);
    if (!request)
        return CliRefuse(request.Failure().Text);
    WriteRangeHeading(Out);
    if (CliVerbose())
        SayIcmpAccess(IcmpAccess());
    RunRangeSweep(
        request.Value(), Out, RunHere, [] { return false; }, {},
        [](bool Permitted) {
            if (!Permitted && !CliVerbose())
                SayIcmpAccess(IcmpAccess()); // the reasons, in detail
        });
    return 0;
}
} // namespace

QUILLO_CLI_VERB("check-ip", "check-ip TEXT", "exit 0 when TEXT is a legal dotted IPv4 address, 1 otherwise",
                &RunCheckIp);
QUILLO_CLI_VERB("ping", "ping ADDRESS", "one ICMP echo request, with the Ping command's log lines", &RunPing);
QUILLO_CLI_VERB("range", "range FIRST SECOND",
                "which addresses from FIRST to the last field of SECOND answer ICMP echo", &RunRange);
