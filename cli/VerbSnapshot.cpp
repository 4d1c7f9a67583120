// quillo-cli snapshot: the support snapshot, the lines the window writes for its menu item.
#include "cli/CliOptions.h"
#include "cli/CliVerbs.h"
#include "net/PortHolder.h"
#include "net/Snapshot.h"
#include "report/Json.h"
#include "report/ReportFile.h"
#include "version/VersionRecord.h"

#include <atomic>

namespace
{

const char* const SnapshotUsage = "snapshot [--lookup NAME] [--json FILE]";

const char* Family(bool Ipv6)
{
    return Ipv6 ? "ipv6" : "ipv4";
}

void AddressMembers(TJsonWriter& J, const char* Name, const std::vector<TSnapshotAddress>& Addresses)
{
    J.Key(Name).BeginArray();
    for (const TSnapshotAddress& a : Addresses)
        J.BeginObject().Member("address", a.Address).Member("prefix", a.Prefix).EndObject();
    J.EndArray();
}

// The snapshot's members of the JSON document (docs/snapshot.md).
void SnapshotMembers(TJsonWriter& J, const TSnapshot& S)
{
    J.Member("taken", S.Taken)
        .Member("computer_name", S.ComputerName)
        .Member("user_name", S.UserName)
        .Member("operating_system", S.OperatingSystem)
        .Member("kernel", S.Kernel)
        .Member("quillo_version", S.Version)
        .Member("elapsed_ms", S.ElapsedMs);
    J.Key("findings").BeginArray();
    for (const std::string& f : SnapshotFindings(S))
        J.String(f);
    J.EndArray();
    J.Member("interfaces_error", S.InterfacesError);
    J.Key("interfaces").BeginArray();
    for (const TSnapshotInterface& i : S.Interfaces) {
        J.BeginObject()
            .Member("name", i.Name)
            .Member("index", i.Index)
            .Member("up", i.Up)
            .Member("carrier", i.Carrier)
            .Member("loopback", i.Loopback)
            .Member("mac", i.Mac)
            .Member("mtu", i.Mtu);
        AddressMembers(J, "ipv4", i.Ipv4);
        AddressMembers(J, "ipv6", i.Ipv6);
        J.EndObject();
    }
    J.EndArray();
    J.Key("routes").BeginArray();
    for (const TSnapshotRoute& r : S.Routes)
        J.BeginObject()
            .Member("family", Family(r.Ipv6))
            .Member("destination", r.Destination)
            .Member("prefix", r.Prefix)
            .Member("gateway", r.Gateway)
            .Member("interface", r.Interface)
            .Member("metric", r.Metric)
            .EndObject();
    J.EndArray();
    J.Key("gateways").BeginArray();
    for (const TSnapshotGateway& g : S.Gateways)
        J.BeginObject()
            .Member("family", Family(g.Ipv6))
            .Member("address", g.Address)
            .Member("interface", g.Interface)
            .Member("answer", g.Answer == TGatewayAnswer::Answered ? "answered"
                              : g.Answer == TGatewayAnswer::Silent ? "silent"
                                                                   : "not_checked")
            .Member("round_trip_ms", g.RoundTripMs)
            .Member("note", g.Note)
            .EndObject();
    J.EndArray();
    J.Key("dns").BeginObject().Member("source", S.DnsSource).Key("servers").BeginArray();
    for (const TSnapshotDnsServer& d : S.DnsServers)
        J.BeginObject().Member("address", d.Address).Member("link", d.Link).EndObject();
    J.EndArray().EndObject();
    J.Key("lookup").BeginObject().Member("name", S.LookupName).Member("worked", S.LookupWorked);
    J.Key("addresses").BeginArray();
    for (const std::string& a : S.LookupAddresses)
        J.String(a);
    J.EndArray().Member("error", S.LookupError).EndObject();
    J.Key("public_address")
        .BeginObject()
        .Member("url", S.PublicAddressUrl)
        .Member("address", S.PublicAddress)
        .Member("error", S.PublicAddressError)
        .EndObject();
    J.Key("listeners").BeginObject().Member("read", S.EndpointsRead).Member("owners_note", S.OwnersNote);
    J.Key("endpoints").BeginArray();
    for (const TSnapshotListener& l : S.Listeners)
        J.BeginObject()
            .Member("protocol", l.Udp ? "udp" : "tcp")
            .Member("address", l.Address)
            .Member("port", l.Port)
            .Member("program", l.Program)
            .Member("pid", l.Pid)
            .EndObject();
    J.EndArray().EndObject();
    J.Key("established").BeginArray();
    for (const TSnapshotProgramCount& c : S.Established)
        J.BeginObject().Member("program", c.Program).Member("connections", c.Connections).EndObject();
    J.EndArray();
}

int RunSnapshot(const std::vector<std::string>& Args, TCliOutput& Out)
{
    TSnapshotOptions options;
    const TResult<TCliArgs> args = ReadCliArgs(Args, {{"--lookup", true}, {"--json", true}});
    if (!args)
        return CliRefuse("snapshot: " + args.Failure().Text + "; usage: " + SnapshotUsage);
    if (!args.Value().Positional.empty())
        return CliRefuse("snapshot: unknown argument \"" + CommandLineText(args.Value().Positional[0]) +
                         "\"; usage: " + SnapshotUsage);
    if (const std::string* name = args.Value().Value("--lookup")) {
        if (name->empty())
            return CliRefuse("snapshot: --lookup needs a name; usage: " + std::string(SnapshotUsage));
        options.LookupName = *name;
    }
    std::string jsonFile;
    if (const std::string* file = args.Value().Value("--json")) {
        if (file->empty())
            return CliRefuse("snapshot: --json needs a file name; usage: " + std::string(SnapshotUsage));
        jsonFile = *file;
    }
    // The resolver is handed the name as it is: the window's rules hold for it.
    if (!options.LookupName.empty())
        if (const TStatus name = CheckLookupName(options.LookupName); !name)
            return CliRefuse(name.Failure().Text);
    options.Version = TVersionInfo("/proc/self/exe").FileVersion();
    const std::atomic<bool> stop{false};
    const TSnapshot snapshot = TakeSnapshot(options, stop);
    WriteSnapshot(Out, snapshot);
    if (Out.JsonMode())
        SnapshotMembers(Out.Json(), snapshot);
    if (!jsonFile.empty()) {
        TJsonWriter json;
        json.BeginObject().Member("verb", "snapshot").Member("schema_version", SnapshotSchemaVersion);
        SnapshotMembers(json, snapshot);
        json.EndObject();
        std::string error;
        if (!SaveReportFile(jsonFile, json.Text(), &error))
            return CliFail(CliFailed, error);
    }
    return SnapshotFindings(snapshot).empty() ? CliDone : CliNegative;
}

} // namespace

QUILLO_CLI_VERB("snapshot", SnapshotUsage,
                "the support snapshot: interfaces, gateways, DNS, public address, routes, listeners; "
                "exit code 1 when something looks wrong",
                &RunSnapshot, true);
