#pragma once
// The support snapshot: what a help desk asks for first, gathered in one call. The parts
// that wait (a ping of each default gateway, a name lookup, the public address fetch) run
// side by side, each with its own time-out, while the tables are read; the whole is ready
// within a few seconds even offline. The window and quillo-cli write the same lines and
// the same JSON document.
#include "net/LogSink.h"
#include "net/Result.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct TSnapshotAddress {
    std::string Address; // dotted or RFC 5952 text
    int Prefix = 0;
};

struct TSnapshotInterface {
    std::string Name;
    int Index = 0;
    bool Up = false;      // administratively up
    bool Carrier = false; // a link is there
    bool Loopback = false;
    std::string Mac; // "aa:bb:cc:dd:ee:ff"; empty when the interface has none
    int Mtu = 0;
    std::vector<TSnapshotAddress> Ipv4;
    std::vector<TSnapshotAddress> Ipv6;
};

struct TSnapshotRoute {
    bool Ipv6 = false;
    std::string Destination; // the network's address
    int Prefix = 0;
    std::string Gateway; // empty for a route on the link
    std::string Interface;
    std::uint32_t Metric = 0;
    bool IsDefault() const { return Prefix == 0; }
};

enum class TGatewayAnswer : std::uint8_t {
    Answered,   // the echo came back in time
    Silent,     // no answer within the time-out
    NotChecked, // no echo was sent: Note says why
};

struct TSnapshotGateway {
    bool Ipv6 = false;
    std::string Address;
    std::string Interface;
    TGatewayAnswer Answer = TGatewayAnswer::NotChecked;
    std::uint32_t RoundTripMs = 0; // when answered
    std::string Note;              // why it was not checked, or the error the echo met
};

struct TSnapshotDnsServer {
    std::string Address;
    std::string Link; // the interface for a per-link server; empty for a global one
};

struct TSnapshotListener {
    bool Udp = false;
    std::string Address;
    std::uint16_t Port = 0;
    std::string Program; // empty when the owner cannot be seen
    std::uint32_t Pid = 0;
};

struct TSnapshotProgramCount {
    std::string Program; // "(unknown)" when the owner cannot be seen
    int Connections = 0;
};

struct TSnapshot {
    std::string Taken; // local date and time, "2026-12-13 11:58:37"
    std::string ComputerName;
    std::string UserName;
    std::vector<TSnapshotInterface> Interfaces;
    std::string InterfacesError; // why they could not be read; empty when they could
    std::vector<TSnapshotRoute> Routes;
    std::vector<TSnapshotGateway> Gateways; // one per default route, IPv4 first
    std::string DnsSource;                  // the file the servers were read from
    std::vector<TSnapshotDnsServer> DnsServers;
    std::string LookupName;
    bool LookupWorked = false;
    std::vector<std::string> LookupAddresses; // what the name gave
    std::string LookupError;                  // why it did not work
    std::string PublicAddressUrl;             // the service's, without user information, query and fragment
    std::string PublicAddress;                // empty when there is none
    std::string PublicAddressError;
    bool EndpointsRead = false;
    std::vector<TSnapshotListener> Listeners;       // TCP then UDP, by port
    std::vector<TSnapshotProgramCount> Established; // most connections first
    std::string OwnersNote;                         // why some owners are missing; empty when none are
    std::string OperatingSystem;
    std::string Kernel;
    std::string Version; // Quillo's
    int ElapsedMs = 0;   // how long the gathering took
};

struct TSnapshotOptions {
    std::string LookupName;       // empty: DefaultLookupName(PublicAddressUrl)
    std::string PublicAddressUrl; // empty: PublicAddressUrl()
    std::string Version;          // Quillo's, as the front end knows it
    // Where the resolver's configuration is read. systemd-resolved's folder is used when
    // it holds resolv.conf; the plain file otherwise.
    std::string ResolvedFolder = "/run/systemd/resolve";
    std::string ResolvConf = "/etc/resolv.conf";
    int PingTimeoutMs = 300;
    int LookupTimeoutMs = 2000;
    int FetchTimeoutMs = 3500;
};

// Gathers the snapshot now. Once Stop is set (from any thread) the waiting parts are given
// up and the call returns within a few tenths of a second with what it has.
TSnapshot TakeSnapshot(const TSnapshotOptions& Options, const std::atomic<bool>& Stop);

// What looks wrong, one line each saying why, in the order the report shows the sections.
std::vector<std::string> SnapshotFindings(const TSnapshot& Snapshot);

// The snapshot as the output log's lines, in an emptied log: the findings first,
// highlighted, then every section.
void WriteSnapshot(TLogSink& Sink, const TSnapshot& Snapshot);

// The host of an http or https URL ("https://a.example:8443/x" gives "a.example"); empty
// when the text is no such URL.
std::string UrlHost(const std::string& Url);

// Whether Name may be handed to the resolver as the name the snapshot looks up: not empty,
// no blank or control character, at most 253 characters. The failure says which rule, as a
// sentence.
TStatus CheckLookupName(const std::string& Name);

// The name the snapshot looks up when none is given: the host of the public address
// service's URL (Url, or PublicAddressUrl() when Url is empty).
std::string DefaultLookupName(const std::string& Url = {});

// The servers a resolver configuration text names ("nameserver ADDRESS" lines), in order;
// lines that are not a valid address are left out.
std::vector<std::string> ResolvConfServers(const std::string& Text);

// The JSON document's schema version (docs/snapshot.md).
inline constexpr int SnapshotSchemaVersion = 1;
