// quillo-cli: Quillo's operations from a terminal, printing the lines the window logs.
#include "cli/CliReports.h"
#include "cli/CliVerbs.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <malloc.h>
#include <unistd.h>
#endif

// Standard output's buffer when it is no terminal, bytes.
static constexpr std::size_t StdoutBufferSize = 1 << 16;
#ifndef _WIN32
// Blocks up to this size come from the heap and stay there when freed, bytes.
static constexpr int HeapBlockLimit = 64 << 20;
#endif

std::vector<TCliVerb>& CliVerbs()
{
    static std::vector<TCliVerb> verbs;
    return verbs;
}

// Set once in main before a verb runs, read by the verbs.
static bool Verbose = false;
static bool Json = false;
// The message of the refusal or failure the verb ended with, for its JSON document.
static std::string FailureMessage;

bool CliVerbose()
{
    return Verbose;
}

int CliFail(int Code, const std::string& Message)
{
    std::fprintf(stderr, "%s\n", Message.c_str());
    FailureMessage = Message;
    return Code;
}

int CliRefuse(const std::string& Message)
{
    return CliFail(CliRefused, Message);
}

// Takes every Flag out of Args, before or after the verb; true if there was one.
static bool TakeFlag(std::vector<std::string>& Args, const char* Flag)
{
    const auto rest = std::remove(Args.begin(), Args.end(), std::string(Flag));
    const bool found = rest != Args.end();
    Args.erase(rest, Args.end());
    return found;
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
    std::fprintf(
        Out, "  %-40s %s\n", "--json",
        "with any verb, before or after it: one JSON document on standard output instead of the lines");
    std::fprintf(Out, "  %-40s %s\n", "--help", "show this text");
    std::fprintf(Out, "\nExit codes, the same for every verb: 0 success, 1 a negative answer (nothing\n"
                      "answers, no ports found, lookup failed), 2 input refused, 3 not permitted (no\n"
                      "ICMP permission, process list unreadable), 4 any other failure (output or a\n"
                      "report could not be written).\n");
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

// A refusal before any verb ran (an unknown verb, a bad report option): with --json it
// is still one document, naming the verb as given.
static int RefuseBeforeVerb(const std::string& Verb, const std::string& Message)
{
    const int code = CliRefuse(Message);
    if (!Json)
        return CliFinish(code, nullptr);
    TCliOutput out(stdout, false);
    out.StartJson(Verb);
    out.FinishJson(code, Message);
    return CliFinish(code, &out);
}

int main(int argc, char** argv)
{
    // A verb builds its lists once and frees them: memory given back stays in the heap for
    // the next list instead of being handed to the system and faulted in again page by page.
#ifndef _WIN32
    mallopt(M_MMAP_THRESHOLD, HeapBlockLimit);
    mallopt(M_TRIM_THRESHOLD, HeapBlockLimit);
#endif
    // A reader that goes away (quillo-cli ports | head) is a failed write with its own
    // reason, not a silent end.
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef _WIN32
    // The lines are UTF-8; a console shows them as such, highlighted lines in colour.
    ::SetConsoleOutputCP(CP_UTF8);
    const HANDLE console = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (::GetConsoleMode(console, &mode))
        ::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
#endif

    std::vector<std::string> args(argv + 1, argv + argc);
    // --verbose, --json and the report options belong to every verb, before or after its
    // arguments.
    Verbose = TakeFlag(args, "--verbose");
    // Report options belong to every verb, before it or after it: taken out before it
    // runs, saved after.
    TCliReportOptions reports;
    std::string error;
    // A bad report option is refused in the form asked for.
    Json = std::find(args.begin(), args.end(), std::string("--json")) != args.end();
    if (!TakeReportOptions(args, reports, error)) {
        // The verb: the first word that names one (a file name may stand before it).
        const auto word = std::find_if(args.begin(), args.end(), [](const std::string& a) {
            return std::any_of(CliVerbs().begin(), CliVerbs().end(),
                               [&](const TCliVerb& v) { return a == v.Name; });
        });
        return RefuseBeforeVerb(word == args.end() ? std::string() : *word, error);
    }
    // Before the verb, --json is always the document on standard output: the verb is the
    // first other word. After it, a verb that saves its JSON to a file keeps "--json FILE"
    // (and "--json=FILE"); any other --json is taken. So no file name can swallow the verb.
    {
        const auto word =
            std::find_if(args.begin(), args.end(), [](const std::string& a) { return a != "--json"; });
        const TCliVerb* verb = nullptr;
        for (const auto& v : CliVerbs())
            if (word != args.end() && *word == v.Name)
                verb = &v;
        Json = word != args.begin();
        std::vector<std::string> kept;
        if (word != args.end())
            kept.push_back(*word);
        for (auto i = static_cast<std::size_t>(word - args.begin()) + 1; i < args.size(); ++i) {
            if (args[i] != "--json") {
                kept.push_back(args[i]);
            } else if (verb && verb->JsonFile && i + 1 < args.size() && !args[i + 1].starts_with('-')) {
                kept.push_back("--json=" + args[i + 1]);
                ++i;
            } else {
                Json = true;
            }
        }
        args = std::move(kept);
    }
    if (args.empty()) {
        PrintHelp(stderr);
        // With --json the refusal is still one document.
        if (Json)
            return RefuseBeforeVerb("", "No verb was given; see quillo-cli --help");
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
            if (Json)
                out.StartJson(v.Name);
            int code = v.Run(verbArgs, out);
            // A refused input makes no report: there is nothing of the verb's to keep.
            if (code != CliRefused && !SaveCliReports(reports, out, error)) {
                code = CliFail(CliWriteFailed, error);
            }
            if (Json)
                out.FinishJson(code, code == CliDone ? std::string() : FailureMessage);
            return CliFinish(code, &out);
        }
    }
    return RefuseBeforeVerb(args[0], "Unknown verb \"" + args[0] + "\"; see quillo-cli --help");
}
