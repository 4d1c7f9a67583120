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
    // Returns the exit code: 0 done, 1 a negative answer, 2 refused input (message on stderr).
    int (*Run)(const std::vector<std::string>& Args, TCliOutput& Out);
};

// The exit code when the verb ran but its output or a report could not be written.
inline constexpr int CliWriteFailed = 3;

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
