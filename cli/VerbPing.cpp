// quillo-cli check-ip TEXT, ping ADDRESS, range FIRST SECOND: the address check, the Ping
// command's log lines and the range command's lines.
#include "cli/CliJson.h"
#include "cli/CliVerbs.h"
#include "net/CheckIpValidity.h"
#include "net/CommandFlows.h"
#include "net/IcmpAccess.h"

#include "net/Ipv4Text.h"
#include "net/LinkRoutes.h"
#include "net/RangeTargets.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

namespace
{
// The log lines stay those of the window; how ICMP goes, or why it cannot, goes to
// standard error.
std::string IcmpAccessMessage()
{
    return "quillo-cli: " + IcmpAccessText(IcmpAccess());
}

int RunCheckIp(const std::vector<std::string>& Args, TCliOutput& Out)
{
    if (Args.size() != 1)
        return CliRefuse("Usage: quillo-cli check-ip TEXT");
    const bool legal = IsLegalIp(Args[0]);
    if (Out.JsonMode())
        Out.Json().Member("text", Args[0]).Member("legal", legal);
    return legal ? CliDone : CliNegative;
}

int RunPing(const std::vector<std::string>& Args, TCliOutput& Out)
{
    if (Args.size() > 1)
        return CliRefuse("Usage: quillo-cli ping ADDRESS");
    const std::string given = Args.empty() ? std::string() : Args[0];
    if (const TStatus input = CheckPingInput(given); !input)
        return CliRefuse(input.Failure().Text);
    if (CliVerbose())
        std::fprintf(stderr, "%s\n", IcmpAccessMessage().c_str());
    TPingFlow ping(Out);
    ping.Start(given); // a literal: done inside the call
    if (Out.JsonMode()) {
        const TPingOutcome& o = ping.Outcome();
        TJsonWriter& json = Out.Json();
        json.Member("host", o.Host).Key("address");
        if (o.Address.empty())
            json.Null();
        else
            json.String(o.Address);
        json.Member("replied", o.Replied);
        if (o.Replied)
            json.Member("round_trip_ms", o.RoundTripMs).Member("bytes", o.Bytes);
        else
            json.Member("status", o.Status).Member("failure", o.Failure);
    }
    if (ping.NoIcmpHandle())
        return CliFail(CliNotPermitted, IcmpAccessMessage()); // the reasons, in detail
    return ping.Replies() > 0 ? CliDone : CliNegative;
}

// The range verb's wider forms: what to sweep and how fast.
struct TRangeArgs {
    std::vector<std::string> Positional;
    std::optional<std::string> From, To, List;
    std::optional<long> Rate, Retries, Timeout;
};

// A list file bigger than this is refused before it is read, bytes.
constexpr std::size_t MaxListBytes = 16 << 20;
// A routed /16 in about three seconds.
constexpr int DefaultRate = 20000;

std::optional<std::string> ReadRangeArgs(const std::vector<std::string>& Args, TRangeArgs& Out)
{
    const auto number = [](const std::string& Name, const std::string& Text, long Low, long High,
                           std::optional<long>& Into) -> std::optional<std::string> {
        const auto value = DecimalInt64(Text);
        if (!value || *value < Low || *value > High)
            return Name + " takes a whole number from " + std::to_string(Low) + " to " +
                   std::to_string(High) + ", not \"" + Text + "\"";
        Into = *value;
        return std::nullopt;
    };
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& a = Args[i];
        if (a.size() < 2 || a.compare(0, 2, "--") != 0) {
            Out.Positional.push_back(a);
            continue;
        }
        if (i + 1 >= Args.size())
            return a + " needs a value";
        const std::string& value = Args[++i];
        std::optional<std::string> error;
        const auto text = [&](std::optional<std::string>& Into) {
            if (Into)
                error = a + " is given twice";
            Into = value;
        };
        const auto once = [&](std::optional<long>& Into) {
            return Into ? std::optional(a + " is given twice") : std::nullopt;
        };
        if (a == "--from")
            text(Out.From);
        else if (a == "--to")
            text(Out.To);
        else if (a == "--list")
            text(Out.List);
        else if (a == "--rate")
            error = once(Out.Rate) ? once(Out.Rate) : number(a, value, 1, 1000000, Out.Rate);
        else if (a == "--retries")
            error = once(Out.Retries) ? once(Out.Retries) : number(a, value, 0, 10, Out.Retries);
        else if (a == "--timeout")
            error = once(Out.Timeout) ? once(Out.Timeout) : number(a, value, 1, 60000, Out.Timeout);
        else
            return "Unknown option " + a + "; see quillo-cli --help";
        if (error)
            return error;
    }
    return std::nullopt;
}

TResult<std::string> ReadListText(const std::string& Name)
{
    std::FILE* in = Name == "-" ? stdin : std::fopen(Name.c_str(), "rb");
    if (!in)
        return TFailure{"Cannot read " + Name + ": " + std::strerror(errno), errno};
    std::string text;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        text.append(buffer, got);
        if (text.size() > MaxListBytes)
            break;
    }
    const int error = std::ferror(in) ? errno : 0;
    if (in != stdin)
        std::fclose(in);
    if (error)
        return TFailure{"Cannot read " + Name + ": " + std::strerror(error), error};
    if (text.size() > MaxListBytes)
        return TFailure{Name + " is larger than " + std::to_string(MaxListBytes >> 20) + " MiB", 0};
    return text;
}

constexpr const char* RangeUsage =
    "Usage: quillo-cli range FIRST SECOND | CIDR | START-END | --from START --to END | --list FILE";

// The range verb's document (docs/json.md); Pace only for the wider forms.
void WriteRangeJson(TJsonWriter& Json, const char* Form, const std::vector<std::string>& Asked,
                    const TWideSweepSummary& Summary, const TSweepPace* Pace)
{
    Json.Member("form", Form).Key("asked").BeginArray();
    for (const std::string& a : Asked)
        Json.String(a);
    Json.EndArray();
    if (Summary.Asked) {
        Json.Member("first", Summary.First);
        Json.Member("last", Summary.Last);
    }
    Json.Member("address_count", Summary.Asked).Key("answering").BeginArray();
    for (const std::string& a : Summary.Answering)
        Json.String(a);
    Json.EndArray();
    Json.Member("answering_count", Summary.Answering.size())
        .Member("silent_count", Summary.Asked - Summary.Answering.size() - Summary.Unsent)
        .Member("unsent_count", Summary.Unsent)
        .Member("icmp_permitted", Summary.Permitted);
    if (Pace) {
        Json.Member("requests_sent", Summary.Sent)
            .Member("send_errors", Summary.SendErrors)
            .Member("rate", Pace->Rate)
            .Member("retries", Pace->Retries);
        if (Summary.RateLimit)
            Json.Member("helper_rate", Summary.RateLimit);
        Json.Member("expected_ms", static_cast<std::int64_t>(Summary.Expected.count()));
    }
    Json.Member("timeout_ms", Pace ? static_cast<std::int64_t>(Pace->Timeout.count()) : std::int64_t{300})
        .Member("elapsed_ms", static_cast<std::int64_t>(Summary.Elapsed.count()));
}

// Every form of range ends alike: 3 without ICMP permission (the reasons, in detail), 4
// when some addresses got no request (the sweep is incomplete, whatever answered), 1 when
// nothing answers.
int RangeVerdict(const TWideSweepSummary& Summary)
{
    if (!Summary.Permitted)
        return CliFail(CliNotPermitted, IcmpAccessMessage());
    if (Summary.Unsent)
        return CliFail(CliFailed, "quillo-cli: the sweep is incomplete: " + std::to_string(Summary.Unsent) +
                                      " of " + std::to_string(Summary.Asked) +
                                      " addresses could not be sent an echo request" +
                                      (Summary.FirstSendError
                                           ? " (IP status " + std::to_string(Summary.FirstSendError) + ")"
                                           : std::string()));
    return Summary.Answering.empty() ? CliNegative : CliDone;
}

// The window writes its heading before it refuses a range in the wrong order; a refused
// command line writes nothing to standard output, so those lines go nowhere.
class TNoLines : public TLogSink
{
  public:
    void AppendLogLine(const std::string&) override {}
    void AppendHighlightedLogLine(const std::string&) override {}
    void SetLogTabStops(const std::vector<double>&) override {}
};

// "1 min 6 s", "3 s", "0.4 s".
std::string DurationText(std::chrono::milliseconds Duration)
{
    const auto ms = Duration.count();
    if (ms < 1000)
        return "0." + std::to_string((ms + 50) / 100 % 10) + " s";
    const auto s = (ms + 500) / 1000;
    if (s < 60)
        return std::to_string(s) + " s";
    return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
}

// The window's form: FIRST to the last field of SECOND.
int RunWindowRange(const std::string& First, const std::string& Second, TCliOutput& Out)
{
    TNoLines refusedLines;
    const TResult<TRangeRequest> request = CheckRangeInput(First, Second, refusedLines);
    if (!request)
        return CliRefuse(request.Failure().Text);
    WriteRangeHeading(Out);
    if (CliVerbose())
        std::fprintf(stderr, "%s\n", IcmpAccessMessage().c_str());
    TWideSweepSummary summary;
    const auto start = std::chrono::steady_clock::now();
    RunRangeSweep(
        request.Value(), Out, RunHere, [] { return false; }, {},
        [&](bool Permitted) { summary.Permitted = Permitted; },
        [&](const TSweepResult& Result) {
            if (summary.Asked++ == 0)
                summary.First = Result.Address;
            summary.Last = Result.Address;
            if (Result.Answered)
                summary.Answering.push_back(Result.Address);
            summary.Unsent += Result.Unsent ? 1 : 0;
        });
    summary.Elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (Out.JsonMode())
        WriteRangeJson(Out.Json(), "window", {First, Second}, summary, nullptr);
    return RangeVerdict(summary);
}

int RunRange(const std::vector<std::string>& Args, TCliOutput& Out)
{
    TRangeArgs args;
    if (const auto error = ReadRangeArgs(Args, args))
        return CliRefuse(*error + "\n" + RangeUsage);
    const bool wide = args.From || args.To || args.List;
    const bool paced = args.Rate || args.Retries || args.Timeout;
    if (!wide && !paced && args.Positional.size() == 2)
        return RunWindowRange(args.Positional[0], args.Positional[1], Out);

    TResult<TSweepTargets> targets = TFailure{RangeUsage, 0};
    const char* form = "list";
    std::vector<std::string> asked;
    if (args.List && !args.From && !args.To && args.Positional.empty()) {
        const auto text = ReadListText(*args.List);
        if (!text)
            return CliRefuse(text.Failure().Text);
        targets =
            ReadListTargets(text.Value(), *args.List == "-" ? std::string("standard input") : *args.List);
        asked = {*args.List};
    } else if (args.From && args.To && !args.List && args.Positional.empty()) {
        targets = ReadSpanTargets(*args.From, *args.To);
        form = "span";
        asked = {*args.From, *args.To};
    } else if (!wide && args.Positional.size() == 1 && args.Positional[0].find('/') != std::string::npos) {
        targets = ReadCidrTargets(args.Positional[0]);
        form = "cidr";
        asked = {args.Positional[0]};
    } else if (!wide && args.Positional.size() == 1 && args.Positional[0].find('-') != std::string::npos) {
        targets = ReadSpanTargets(args.Positional[0]);
        form = "span";
        const auto dash = args.Positional[0].find('-');
        asked = {args.Positional[0].substr(0, dash), args.Positional[0].substr(dash + 1)};
    } else if (!wide && args.Positional.size() == 2) {
        targets =
            TFailure{"--rate, --retries and --timeout go with the CIDR, START-END, --from/--to and --list "
                     "forms; FIRST SECOND sweeps as the window does",
                     0};
    }
    if (!targets)
        return CliRefuse(targets.Failure().Text);

    TSweepPace pace;
    pace.Rate = static_cast<int>(args.Rate.value_or(DefaultRate));
    pace.Retries = static_cast<int>(args.Retries.value_or(0));
    pace.Timeout = std::chrono::milliseconds(args.Timeout.value_or(300));
    // Enough probes under way for the pace to fill the time-outs, retries included.
    pace.Window = static_cast<std::size_t>(pace.Rate) * static_cast<std::size_t>(pace.Timeout.count()) *
                      static_cast<std::size_t>(pace.Retries + 1) / 1000 +
                  256;
    pace.Links = TLinkRoutes::Read();
    if (CliVerbose())
        std::fprintf(stderr, "%s\n", IcmpAccessMessage().c_str());
    const std::size_t count = targets.Value().size();
    const TWideSweepSummary summary =
        RunWideSweep(std::move(targets).Value(), pace, Out, [&](const TWideSweepSummary& Opened) {
            // A user should know before a limited sweep starts how long it will take.
            if (Opened.RateLimit)
                std::fprintf(stderr,
                             "quillo-cli: the ICMP helper sends at most %d echo requests a second: %zu "
                             "addresses take up to %s\n",
                             Opened.RateLimit, count, DurationText(Opened.Expected).c_str());
        });
    if (summary.SendErrors)
        std::fprintf(stderr, "quillo-cli: %zu of %zu echo requests could not be sent (IP status %u)\n",
                     summary.SendErrors, summary.Sent, static_cast<unsigned>(summary.FirstSendError));
    if (Out.JsonMode())
        WriteRangeJson(Out.Json(), form, asked, summary, &pace);
    return RangeVerdict(summary);
}
} // namespace

QUILLO_CLI_VERB("check-ip", "check-ip TEXT", "exit 0 when TEXT is a legal dotted IPv4 address, 1 otherwise",
                &RunCheckIp);
QUILLO_CLI_VERB("ping", "ping ADDRESS", "one ICMP echo request, with the Ping command's log lines", &RunPing);
QUILLO_CLI_VERB("range", "range FIRST SECOND",
                "which addresses from FIRST to the last field of SECOND answer ICMP echo\n"
                "  range CIDR | START-END | --from START --to END | --list FILE\n"
                "      [--rate N] [--retries N] [--timeout MS]\n"
                "      which of up to 65536 addresses answer: a block (10.0.0.0/16, host bits\n"
                "      refused), any start and end address (10.0.3.7-10.0.9.200), or a list (one\n"
                "      address or block a line, # comments; - reads standard input). Requests go\n"
                "      out at --rate a second (default 20000: a routed /16 in about 3 s), each\n"
                "      waits --timeout ms (default 300) and is sent --retries more times (default\n"
                "      0). On-link addresses are paced by the kernel's neighbour table limit\n"
                "      (half of gc_thresh3 unresolved at once): an on-link /16 takes minutes.\n"
                "      Through the ICMP helper (a user whom net.ipv4.ping_group_range leaves out)\n"
                "      requests go out at most 1000 a second after a burst of 256, and at most\n"
                "      about 32 MB a second: a /16 takes about 66 s, and quillo-cli says how long\n"
                "      before it starts. Exit 4 when some address could not be sent a request.",
                &RunRange);
