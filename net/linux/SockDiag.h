#pragma once
// The kernel's socket table through netlink sock_diag: one dump request per address family,
// every socket of the protocol with its state, endpoints, owner inode and (IPv6) the v6-only
// flag. The protocol is a parameter so that other transports can share the dump.
#include <cstdint>
#include <vector>

struct TInetDiagEntry {
    std::uint8_t Family = 0;      // AF_INET or AF_INET6
    std::uint8_t State = 0;       // the kernel's state number (TCP: 1 established ... 12 new SYN received)
    bool V6Only = false;          // AF_INET6: the socket takes no IPv4 traffic
    std::uint16_t LocalPort = 0;  // network byte order
    std::uint16_t RemotePort = 0; // network byte order
    std::uint8_t Local[16] = {};  // network byte order; AF_INET uses the first 4 bytes
    std::uint8_t Remote[16] = {};
    std::uint64_t Inode = 0; // 0 for an endpoint no socket holds (TIME_WAIT, request)
};

// Appends every socket of Protocol (IPPROTO_TCP, ...) in Family (AF_INET or AF_INET6) to
// Entries, in the kernel's order. False when netlink refuses the request or its answer
// breaks off; Entries then holds nothing of this call.
bool DumpInetSockets(int Family, int Protocol, std::vector<TInetDiagEntry>& Entries);
