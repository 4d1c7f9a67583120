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
        const std::string message = "quillo-cli: this executable carries no version record";
        if (Out.JsonMode())
            return CliFail(CliFailed, message);
        Out.AppendLogLine(message);
        return CliFailed;
    }
    Out.AppendLogLine("quillo-cli " + version);
    if (Out.JsonMode())
        Out.Json().Member("version", version);
    return CliDone;
}
} // namespace

QUILLO_CLI_VERB("--version", "--version", "the version recorded in this program's file", &RunVersion);
