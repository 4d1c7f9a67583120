#pragma once
// The kernel's socket table through netlink sock_diag: one dump request per address family,
// every socket of the protocol with its state, endpoints, owner inode and (IPv6) the v6-only
// flag. The protocol is a parameter so that other transports can share the dump.
#include <cstddef>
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
    std::uint32_t Uid = 0;   // the user the socket belongs to
};

// Appends every socket of Protocol (IPPROTO_TCP, ...) in Family (AF_INET or AF_INET6) to
// Entries, in the kernel's order. False when netlink refuses the request or its answer
// breaks off; Entries then holds nothing of this call.
bool DumpInetSockets(int Family, int Protocol, std::vector<TInetDiagEntry>& Entries);

// Where one received batch of a dump leaves the answer.
enum class TSockDiagParse {
    More,      // every message read; the dump goes on in the next batch
    Done,      // the dump's closing message came
    Refused,   // the kernel answered with an error, or the dump failed on its side
    Malformed, // a message runs past the batch, is shorter than its header says, or a
               // socket record is cut short
};

// Reads the netlink messages of one received batch (Data, Size bytes, any alignment) of the
// answer to request Sequence. Messages of another sequence are skipped; every socket record
// is appended to Entries in order, the messages after the closing one are not looked at.
// Nothing outside the Size bytes is read. On Refused or Malformed, Entries is left as it was.
TSockDiagParse ParseSockDiagBatch(const void* Data, std::size_t Size, std::uint32_t Sequence,
                                  std::vector<TInetDiagEntry>& Entries);
