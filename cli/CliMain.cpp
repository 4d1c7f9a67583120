// quillo-cli: Quillo's operations from a terminal, printing the lines the window logs.
#include "cli/CliVerbs.h"
#include "cli/CliReports.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::vector<TCliVerb>& CliVerbs()
{
    static std::vector<TCliVerb> verbs;
    return verbs;
}

int CliRefuse(const std::string& Message)
{
    std::fprintf(stderr, "%s\n", Message.c_str());
    return 2;
}

static void PrintHelp(std::FILE* Out)
{
    auto verbs = CliVerbs();
    std::sort(verbs.begin(), verbs.end(), [](const TCliVerb& a, const TCliVerb& b) { return std::strcmp(a.Name, b.Name) < 0; });
    std::fprintf(Out, "Usage: quillo-cli VERB [ARGUMENTS]\n\n"
                      "Quillo's network checks from a terminal; each verb prints the lines the\n"
                      "window writes into its log.\n\nVerbs:\n");
    for (const auto& v : verbs)
        std::fprintf(Out, "  %-40s %s\n", v.Usage, v.Summary);
    std::fprintf(Out, "\n  %-40s %s\n", "--rtf FILE, --html FILE", "with any verb: also save its output as a report");
    std::fprintf(Out, "  %-40s %s\n", "--help", "show this text");
}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintHelp(stderr);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintHelp(stdout);
        return 0;
    }
    for (const auto& v : CliVerbs()) {
        if (args[0] == v.Name) {
            // Report options belong to every verb: taken out before it runs, saved after.
            std::vector<std::string> verbArgs(args.begin() + 1, args.end());
            TCliReportOptions reports;
            std::string error;
            if (!TakeReportOptions(verbArgs, reports, error))
                return CliRefuse(error);
            TCliOutput out;
            const int code = v.Run(verbArgs, out);
            if (!SaveCliReports(reports, out, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return code == 0 ? 3 : code; // 3: the verb ran but its report was not written
            }
            return code;
        }
    }
    return CliRefuse("Unknown verb \"" + args[0] + "\"; see quillo-cli --help");
}
