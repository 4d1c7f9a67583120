// quillo-cli snapshot: the support snapshot, the lines the window writes for its menu item.
#include "cli/CliVerbs.h"
#include "net/PortHolder.h"
#include "net/Snapshot.h"
#include "version/VersionRecord.h"

#include <atomic>

namespace
{

int RunSnapshot(const std::vector<std::string>& Args, TCliOutput& Out)
{
    TSnapshotOptions options;
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& a = Args[i];
        if (a == "--lookup" && i + 1 < Args.size() && !Args[i + 1].empty())
            options.LookupName = Args[++i];
        else if (a.rfind("--lookup=", 0) == 0 && a.size() > 9)
            options.LookupName = a.substr(9);
        else
            return CliRefuse("snapshot: unknown or incomplete argument \"" + CommandLineText(a) +
                             "\"; usage: snapshot [--lookup NAME]");
    }
    // A name the resolver is handed as it is: no blanks, no control characters, not too long.
    for (const char c : options.LookupName)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F)
            return CliRefuse("snapshot: the name to look up holds a blank or a control character");
    if (options.LookupName.size() > 253)
        return CliRefuse("snapshot: the name to look up is longer than 253 characters");
    options.Version = TVersionInfo("/proc/self/exe").FileVersion();
    const std::atomic<bool> stop{false};
    const TSnapshot snapshot = TakeSnapshot(options, stop);
    WriteSnapshot(Out, snapshot);
    return SnapshotFindings(snapshot).empty() ? 0 : 1;
}

} // namespace

QUILLO_CLI_VERB("snapshot", "snapshot [--lookup NAME]",
                "the support snapshot: interfaces, gateways, DNS, public address, routes, listeners; "
                "exit code 1 when something looks wrong",
                &RunSnapshot);
