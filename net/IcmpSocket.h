#pragma once
// ICMP echo through whatever the platform permits this process. On Linux: an ICMP datagram
// socket where net.ipv4.ping_group_range allows it, else a raw ICMP socket (needs
// CAP_NET_RAW), else the ICMP helper program, which holds that capability itself. An IPv6
// socket (ICMPv6) opens the same two kernel ways (the same range governs its datagram
// socket); the helper sends IPv4 echo only. Answers
// are matched to this socket's own requests by identifier and sequence, never by the source
// address alone. On Windows: the system's echo service (IcmpSendEcho2), which needs no
// privilege. Callers see the same answers whichever way is taken.
// The platform's implementation lives in its own folder (linux/Icmp.cpp beside this
// header); this header uses no platform header.
#include "net/IcmpAccess.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The IP status codes the ping component reports.
namespace IpStatus
{
constexpr std::uint32_t Success = 0;
constexpr std::uint32_t DestNetUnreachable = 11002;
constexpr std::uint32_t DestHostUnreachable = 11003;
constexpr std::uint32_t DestProtUnreachable = 11004;
constexpr std::uint32_t DestPortUnreachable = 11005;
constexpr std::uint32_t NoResources = 11006;
constexpr std::uint32_t PacketTooBig = 11009;
constexpr std::uint32_t RequestTimedOut = 11010;
constexpr std::uint32_t BadRoute = 11012;
constexpr std::uint32_t TtlExpiredTransit = 11013;
constexpr std::uint32_t TtlExpiredReassembly = 11014;
constexpr std::uint32_t ParamProblem = 11015;
constexpr std::uint32_t SourceQuench = 11016;
constexpr std::uint32_t GeneralFailure = 11050;
} // namespace IpStatus

// Maps an ICMP error message (type, code) to its IP status code.
std::uint32_t IcmpErrorToStatus(int Type, int Code);
// The same for an ICMPv6 error message.
std::uint32_t Icmp6ErrorToStatus(int Type, int Code);

struct TIcmpSendOptions {
    int Ttl = -1;  // time-to-live; -1 keeps the system's default
    int Tos = 0;   // type of service
    int Flags = 0; // IP header flags; 0x02 asks for "don't fragment"
    // Where the system itself waits for the answer (Windows' echo service): how long it may,
    // ms; the caller's own deadline at Receive is what counts.
    std::uint32_t WaitMs = 5000;
};

// One answer to a request of this socket: an echo reply (Status 0) or an ICMP error
// about the request (Status an IP status code).
struct TIcmpAnswer {
    std::uint16_t Sequence = 0;
    std::uint32_t Status = IpStatus::Success;
    std::uint32_t Source = 0;               // who answered, network byte order (IPv4 sockets)
    std::array<std::uint8_t, 16> Source6{}; // who answered (IPv6 sockets)
    std::uint32_t DataSize = 0;             // bytes of echo data in a reply
    std::chrono::steady_clock::time_point Received;
};

// Kernel: a datagram socket, else a raw one. Any: a kernel socket, else the helper.
enum class TIcmpKind { Any, Datagram, Raw, Kernel, Helper };

// What a socket speaks: ICMP over IPv4, or ICMPv6 over IPv6.
enum class TIcmpFamily { Ipv4, Ipv6 };

// An IPv6 destination: its address and, for a link-local one, the index of the interface
// it lies on (0 for any other address).
struct TIcmp6Destination {
    std::array<std::uint8_t, 16> Address{};
    std::uint32_t ScopeId = 0;
};

class TIcmpSocket
{
  public:
    TIcmpSocket();
    ~TIcmpSocket();
    TIcmpSocket(const TIcmpSocket&) = delete;
    TIcmpSocket& operator=(const TIcmpSocket&) = delete;

    // Opens the datagram socket, else the raw one, else the helper (or only the kind asked
    // for) of Family; false when none is permitted, with the reasons in OpenError.
    bool Open(TIcmpKind Kind = TIcmpKind::Any, TIcmpFamily Family = TIcmpFamily::Ipv4);
    bool IsOpen() const;
    bool IsRaw() const;
    TIcmpPath Path() const;
    const std::string& OpenError() const;

    // Sends one echo request to Destination (network byte order) carrying Size bytes of
    // Data (through the helper: Size bytes it fills itself). Returns Success, or the IP
    // status code of a send that failed at once.
    std::uint32_t SendEcho(std::uint32_t Destination, std::uint16_t Sequence, const std::uint8_t* Data,
                           std::size_t Size, const TIcmpSendOptions& Options);
    // The same through a socket opened for IPv6 (Ttl is the hop limit, Tos the traffic
    // class).
    std::uint32_t SendEcho6(const TIcmp6Destination& Destination, std::uint16_t Sequence,
                            const std::uint8_t* Data, std::size_t Size, const TIcmpSendOptions& Options);

    // The next answer to one of this socket's requests, or nothing when Deadline passes.
    std::optional<TIcmpAnswer> Receive(std::chrono::steady_clock::time_point Deadline);

    // The platform's state of the socket, for the platform's own code.
    class TImpl;
    const TImpl& Platform() const { return *F; }

  private:
    std::unique_ptr<TImpl> F;
};
