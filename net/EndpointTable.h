#pragma once
// Every TCP and UDP endpoint of the machine with the process and user that own it, for the
// connections window. One read takes the sockets, their owners and the owners' names at one
// moment and keeps nothing between calls. The platform fills it
// (linux/EndpointTableSource.cpp beside this header).
#include <cstdint>
#include <string>
#include <vector>

enum class TEndpointProtocol : std::uint8_t { Tcp, Udp };
enum class TEndpointFamily : std::uint8_t { Ipv4, Ipv6 };

// A UDP socket has no connection: it is bound only (it takes datagrams from anyone) or
// connected to one peer.
enum TUdpState : std::uint32_t { UdpStateListening = 1, UdpStateConnected = 2 };

struct TEndpoint {
    TEndpointProtocol Protocol = TEndpointProtocol::Tcp;
    TEndpointFamily Family = TEndpointFamily::Ipv4; // the socket's own family
    std::uint8_t LocalAddress[16] = {};             // network byte order; IPv4 uses the first 4 bytes
    std::uint8_t RemoteAddress[16] = {};
    std::uint16_t LocalPort = 0; // host byte order
    std::uint16_t RemotePort = 0;
    std::uint32_t State = 0; // TTcpState (net/TcpTable.h) for TCP, TUdpState for UDP
    std::uint32_t Pid = 0;   // 0 when the owner is unknown
    std::uint32_t Uid = 0;   // the socket's user as the kernel records it
    std::uint64_t Inode = 0; // 0 for an endpoint no socket holds (TIME_WAIT)
    bool V6Only = false;     // an IPv6 socket that takes no IPv4 (what matters on [::])
    std::string Program;     // empty when the owner is unknown
    std::string User;        // the user's name, or the number when it has none
};

// What keeps owners from being seen: other users' processes cannot be looked into without
// root, and /proc mounted with hidepid hides them altogether.
struct TOwnerVisibility {
    bool NotRoot = false;
    bool HiddenProcesses = false;
    bool Complete() const { return !NotRoot && !HiddenProcesses; }
};

struct TEndpointTable {
    std::vector<TEndpoint> Endpoints; // TCP first, then UDP; each in the kernel's order
    TOwnerVisibility Owners;
};

// The one description of an endpoint that the verbs give (All Ports, Find, holder,
// snapshot, the port scan): an IPv6 socket that carries IPv4 (an IPv4-mapped address, or a
// dual-stack listener on [::]) is the IPv4 endpoint it serves, as the TCP table's rows have
// it. The Connections window keeps the socket's own family instead.
TEndpoint Ipv4View(const TEndpoint& E);

// Fills Table from the system. False (Table empty) when no endpoint table can be read.
bool ReadEndpointTable(TEndpointTable& Table);

// Texts the connections window and its reports show.
std::string EndpointAddressText(const TEndpoint& E, bool Remote); // dotted or RFC 5952 text
std::string EndpointStateText(const TEndpoint& E); // "LISTEN", "ESTABLISHED", ...; "listening", "connected"
bool IsListeningEndpoint(const TEndpoint& E);      // a TCP listener or an unconnected UDP socket
// Why owners are missing, one sentence; empty when every owner can be seen.
std::string OwnerVisibilityText(const TOwnerVisibility& Owners);
