// quillo-cli check-ip TEXT, ping ADDRESS, range FIRST SECOND: the address check, the Ping
// command's log lines and the range command's lines.
#include "cli/CliVerbs.h"
#include "net/CheckIpValidity.h"
#include "net/IcmpAccess.h"
#include "net/PingCommand.h"
#include "net/PingComponent.h"
#include "net/RangeSweep.h"

#include <cstdio>

namespace {
// The address as the window's four fields hold it: each part without blanks around it.
std::string FieldsText(const std::string& Typed)
{
    std::string rest = Typed;
    std::string text;
    for (int i = 0; i < 3; ++i)
        text += SplitFirstTrimmed(rest, ".") + ".";
    return text + rest;
}

const std::string NoIcmpHandle = "Unable to get IPv4 ICMP handle";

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
    if (given.empty())
        return CliRefuse(PingText::NoSite);
    if (!IsLegalIp(given))
        return CliRefuse(PingText::NotLegal);
    // The rule allows blanks around each part; the lookup gets the parts without them.
    const std::string typed = FieldsText(given);
    TPing ping;
    int replies = 0;
    ping.OnDnsLookupDone = [&](TPing& Sender, std::uint16_t Error) {
        if (Error != 0) {
            Out.AppendLogLine(PingText::UnknownHost(typed));
            return;
        }
        Out.AppendLogLine(PingText::HostIs(typed, Sender.DnsResult()));
        Sender.SetAddress(Sender.DnsResult());
        replies = Sender.Ping();
    };
    ping.OnEchoRequest = [&](TPing& Sender, TICMP&) { Out.AppendLogLine(PingText::Sending(Sender)); };
    ping.OnEchoReply = [&](TPing& Sender, TICMP&, int Status) {
        Out.AppendLogLine(Status != 0 ? PingText::Received(Sender) : PingText::CannotPing(Sender));
    };
    if (CliVerbose())
        SayIcmpAccess(IcmpAccess());
    bool noHandle = false;
    ping.OnDisplay = [&](TPing&, TICMP&, const std::string& Msg) {
        noHandle = noHandle || Msg == NoIcmpHandle;
        Out.AppendLogLine(Msg);
    };
    Out.AppendLogLine(PingText::ResolvingHost(typed));
    ping.DnsLookup(typed); // a literal: done inside the call
    if (noHandle && !CliVerbose())
        SayIcmpAccess(IcmpAccess());
    return replies > 0 ? 0 : 1;
}

int RunRange(const std::vector<std::string>& Args, TCliOutput& Out)
{
    if (Args.size() != 2)
        return CliRefuse("Usage: quillo-cli range FIRST SECOND");
    const TRangeRequest request = ReadRangeRequest(Args[0], Args[1]);
    if (request.Verdict == TRangeRequest::FirstIllegal)
        return CliRefuse(PingText::FirstNotLegal);
    if (request.Verdict == TRangeRequest::SecondIllegal)
        return CliRefuse(PingText::SecondNotLegal);
    Out.AppendLogLine(PingText::RangeHeading);
    Out.AppendLogLine("");
    if (request.Verdict == TRangeRequest::WrongOrder)
        return CliRefuse(PingText::WrongOrder);
    if (CliVerbose())
        SayIcmpAccess(IcmpAccess());
    TRangeSweep sweep(request.ShortIp, request.First, request.Second);
    if (!sweep.Permitted()) {
        Out.AppendLogLine(PingText::PingNotPermitted);
        if (!CliVerbose())
            SayIcmpAccess(IcmpAccess()); // the reasons, in detail
    }
    TSweepResult result;
    while (sweep.Next(result))
        if (result.Answered)
            Out.AppendHighlightedLogLine(PingText::RangeOk(result.Address));
    return 0;
}
} // namespace

QUILLO_CLI_VERB("check-ip", "check-ip TEXT", "exit 0 when TEXT is a legal dotted IPv4 address, 1 otherwise", &RunCheckIp);
QUILLO_CLI_VERB("ping", "ping ADDRESS", "one ICMP echo request, with the Ping command's log lines", &RunPing);
QUILLO_CLI_VERB("range", "range FIRST SECOND", "which addresses from FIRST to the last field of SECOND answer ICMP echo", &RunRange);
