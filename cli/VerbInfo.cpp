// quillo-cli info: the address refresh of the window (computer name, local address and
// public address), as the top strip and the two address fields show them.
#include "cli/CliVerbs.h"
#include "net/CommandFlows.h"
#include "net/Ipv4Text.h"
#include "net/PortHolder.h"
#include "net/PublicAddress.h"

#include <atomic>
#include <cstdio>

namespace
{

int RunInfo(const std::vector<std::string>& Args, TCliOutput& Out)
{
    if (!Args.empty())
        return CliRefuse("Usage: quillo-cli info");
    TInfoServices services = TInfoServices::System();
    // The field shows 0.0.0.0 for any failed fetch; a refused redirect is also said here.
    std::string refusal;
    services.GetPublicAddress = [&refusal](const std::string& URL) {
        const std::atomic<bool> never{false};
        return ::GetPublicAddress(URL, never, refusal);
    };
    const TResult<TInfo> info = ReadInfo(services);
    if (!info) {
        // Without a connection the window changes nothing and says nothing; here the user
        // is told why nothing follows. No connection is a negative answer; a computer name
        // that cannot be read is a failure of the system.
        return CliFail(info.Failure().Code == InfoNotConnected ? CliNegative : CliFailed,
                       InfoFailureText(info.Failure()));
    }
    WriteInfo(Out, info.Value());
    if (!refusal.empty())
        std::fprintf(stderr, "quillo-cli: no public address: %s\n", CommandLineText(refusal).c_str());
    if (Out.JsonMode()) {
        const TInfo& i = info.Value();
        TJsonWriter& json = Out.Json();
        // The addresses as the fields show them (the lines' texts).
        json.Member("host_name", i.HostName)
            .Member("local_address", AddressFieldText(i.LocalAddress))
            .Key("public_address");
        // A fetch that failed shows as 0.0.0.0 in the field; here it is no address at all.
        const std::string shown = AddressFieldText(i.PublicAddress);
        if (shown == "0.0.0.0")
            json.Null();
        else
            json.String(shown);
    }
    return CliDone;
}

} // namespace

QUILLO_CLI_VERB("info", "info", "computer name, local address and public address", &RunInfo);
