#pragma once
// quillo-cli verbs. Each verb lives in its own file and registers itself with
// QUILLO_CLI_VERB; the entry point dispatches on the first argument.
#include "cli/CliOutput.h"

#include <string>
#include <vector>

struct TCliVerb {
    const char* Name;
    const char* Usage;   // one line for --help, e.g. "ping ADDRESS"
    const char* Summary; // what it does, one line
    // Returns the exit code (below); refusals and failures through CliRefuse and CliFail.
    int (*Run)(const std::vector<std::string>& Args, TCliOutput& Out);
    // True when the verb takes "--json FILE" itself (its JSON saved to FILE): a --json
    // followed by a word that is no option is then left in the verb's arguments. A bare
    // --json is always the document on standard output.
    bool JsonFile = false;
};

// Exit codes, the same for every verb.
inline constexpr int CliDone = 0;         // success
inline constexpr int CliNegative = 1;     // a negative answer: nothing answers, no ports, lookup failed
inline constexpr int CliRefused = 2;      // input refused
inline constexpr int CliNotPermitted = 3; // not permitted: no ICMP permission, process list unreadable
inline constexpr int CliFailed = 4;       // any other failure
// The verb ran but its output or a report could not be written.
inline constexpr int CliWriteFailed = CliFailed;

std::vector<TCliVerb>& CliVerbs();

struct TCliVerbRegistrar {
    explicit TCliVerbRegistrar(const TCliVerb& Verb) { CliVerbs().push_back(Verb); }
};

#define QUILLO_CLI_CONCAT2(a, b) a##b
#define QUILLO_CLI_CONCAT(a, b) QUILLO_CLI_CONCAT2(a, b)
#define QUILLO_CLI_VERB(...)                                                                                 \
    static const TCliVerbRegistrar QUILLO_CLI_CONCAT(QuilloCliVerb, __LINE__)                                \
    {                                                                                                        \
        TCliVerb                                                                                             \
        {                                                                                                    \
            __VA_ARGS__                                                                                      \
        }                                                                                                    \
    }

// True when quillo-cli was started with --verbose: verbs may then say on standard error
// how they go about their work.
bool CliVerbose();

// A refused input: the message box's text on standard error, exit code 2.
int CliRefuse(const std::string& Message);
// A failure with its exit code (CliNotPermitted, CliFailed, or CliNegative with a reason):
// Message on standard error, and as the JSON document's "error" with --json. Returns Code.
int CliFail(int Code, const std::string& Message);
