// quillo-cli --version: the file version recorded in quillo-cli's own executable.
#include "cli/CliVerbs.h"
#include "version/VersionRecord.h"

namespace
{
int RunVersion(const std::vector<std::string>& Args, TCliOutput& Out)
{
    if (!Args.empty())
        return CliRefuse("Usage: quillo-cli --version");
    const std::string version = TVersionInfo(TVersionInfo::RunningExecutable()).FileVersion();
    if (version.empty()) {
        Out.AppendLogLine("quillo-cli: this executable carries no version record");
        return 1;
    }
    Out.AppendLogLine("quillo-cli " + version);
    return 0;
}
} // namespace

QUILLO_CLI_VERB("--version", "--version", "the version recorded in this program's file", &RunVersion);
