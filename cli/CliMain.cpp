// quillo-cli: Quillo's operations from a terminal, printing the lines the window logs.
#include "cli/CliReports.h"
#include "cli/CliVerbs.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

// Standard output's buffer when it is no terminal, bytes.
static constexpr std::size_t StdoutBufferSize = 1 << 16;
// Blocks up to this size come from the heap and stay there when freed, bytes.
static constexpr int HeapBlockLimit = 64 << 20;

std::vector<TCliVerb>& CliVerbs()
{
    static std::vector<TCliVerb> verbs;
    return verbs;
}

// Set once in main before a verb runs, read by the verbs.
static bool Verbose = false;

bool CliVerbose()
{
    return Verbose;
}

int CliRefuse(const std::string& Message)
{
    std::fprintf(stderr, "%s\n", Message.c_str());
    return 2;
}

static void PrintHelp(std::FILE* Out)
{
    auto verbs = CliVerbs();
    std::sort(verbs.begin(), verbs.end(),
              [](const TCliVerb& a, const TCliVerb& b) { return std::strcmp(a.Name, b.Name) < 0; });
    std::fprintf(Out, "Usage: quillo-cli VERB [ARGUMENTS]\n\n"
                      "Quillo's network checks from a terminal; each verb prints the lines the\n"
                      "window writes into its log.\n\nVerbs:\n");
    for (const auto& v : verbs)
        std::fprintf(Out, "  %-40s %s\n", v.Usage, v.Summary);
    std::fprintf(Out, "\n  %-40s %s\n", "--rtf FILE, --html FILE",
                 "with any verb: also save its output as a report");
    std::fprintf(Out, "  %-40s %s\n", "--verbose",
                 "with any verb: also say on standard error how it works (ping, range: which way ICMP goes)");
    std::fprintf(Out, "  %-40s %s\n", "--help", "show this text");
    std::fprintf(Out, "\nExit codes: 0 done, 1 a negative answer, 2 input refused, 3 output or a report\n"
                      "could not be written.\n");
}

// The verb's own code, or CliWriteFailed when its output or a report was lost; a refused
// input keeps its 2.
static int CliFinish(int Code, const TCliOutput* Out)
{
    int error = Out ? Out->WriteError() : 0;
    const int closeError = CloseStandardOutput();
    if (!error)
        error = closeError;
    if (error) {
        std::fprintf(stderr, "Cannot write to standard output. %s\n", std::strerror(error));
        if (Code != 2)
            Code = CliWriteFailed;
    }
    return Code;
}

int main(int argc, char** argv)
{
    // A verb builds its lists once and frees them: memory given back stays in the heap for
    // the next list instead of being handed to the system and faulted in again page by page.
    mallopt(M_MMAP_THRESHOLD, HeapBlockLimit);
    mallopt(M_TRIM_THRESHOLD, HeapBlockLimit);
    // A reader that goes away (quillo-cli ports | head) is a failed write with its own
    // reason, not a silent end.
    std::signal(SIGPIPE, SIG_IGN);

    std::vector<std::string> args(argv + 1, argv + argc);
    // --verbose belongs to every verb, before or after its arguments.
    const auto verbose = std::remove(args.begin(), args.end(), std::string("--verbose"));
    Verbose = verbose != args.end();
    args.erase(verbose, args.end());
    // Report options belong to every verb, before it or after it: taken out before it
    // runs, saved after.
    TCliReportOptions reports;
    std::string error;
    if (!TakeReportOptions(args, reports, error))
        return CliFinish(CliRefuse(error), nullptr);
    if (args.empty()) {
        PrintHelp(stderr);
        return CliFinish(2, nullptr);
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintHelp(stdout);
        return CliFinish(0, nullptr);
    }
    for (const auto& v : CliVerbs()) {
        if (args[0] == v.Name) {
            const std::vector<std::string> verbArgs(args.begin() + 1, args.end());
            // Lines are kept only for a report; a pipe or file gets large writes.
            TCliOutput out(stdout, !reports.RtfFile.empty() || !reports.HtmlFile.empty());
            if (!isatty(fileno(stdout)))
                std::setvbuf(stdout, nullptr, _IOFBF, StdoutBufferSize);
            int code = v.Run(verbArgs, out);
            // A refused input makes no report: there is nothing of the verb's to keep.
            if (code != 2 && !SaveCliReports(reports, out, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                code = CliWriteFailed;
            }
            return CliFinish(code, &out);
        }
    }
    return CliFinish(CliRefuse("Unknown verb \"" + args[0] + "\"; see quillo-cli --help"), nullptr);
}
