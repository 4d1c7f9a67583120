// quillo-cli info: the address refresh of the window (computer name, local address and
// public address), as the top strip and the two address fields show them.
#include "cli/CliVerbs.h"
#include "net/CommandFlows.h"

#include <cstdio>

namespace
{

int RunInfo(const std::vector<std::string>& Args, TCliOutput& Out)
{
    if (!Args.empty())
        return CliRefuse("Usage: quillo-cli info");
    const TResult<TInfo> info = ReadInfo(TInfoServices::System());
    if (!info) {
        // Without a connection the window changes nothing and says nothing; here the user
        // is told why nothing follows.
        std::fprintf(stderr, "%s\n", InfoFailureText(info.Failure()).c_str());
        return 1;
    }
    WriteInfo(Out, info.Value());
    return 0;
}

} // namespace

QUILLO_CLI_VERB("info", "info", "computer name, local address and public address", &RunInfo);
