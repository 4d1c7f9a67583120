#pragma once
// The line protocol between Quillo and its ICMP helper, the small program that sends echo
// requests for users who may open neither an ICMP datagram socket nor a raw one. The
// helper runs with cap_net_raw, so everything it reads is checked here before it acts:
// one request per line, fields separated by one blank, decimal numbers without signs or
// leading zeros, every value inside its range; anything else is refused.
//
//   to the helper      echo SEQ ADDRESS TIMEOUT SIZE TTL TOS FLAGS
//                      quit
//   from the helper    ready | unavailable REASON
//                      sent SEQ | failed SEQ STATUS
//                      reply SEQ ADDRESS DATASIZE RECEIVED | error SEQ STATUS ADDRESS RECEIVED
//                      timeout SEQ | refused REASON
//
// SEQ 0..65535; ADDRESS dotted decimal IPv4; TIMEOUT 1..60000 ms; SIZE 0..65499 bytes of
// echo data; TTL 0..255 (0: the system's default); TOS 0..255; FLAGS 0 or 2 ("don't
// fragment"); STATUS an IP status code; RECEIVED the steady clock at the reply, ns.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr std::size_t IcmpHelperMaxLine = 64;         // bytes of a request line, newline excluded
constexpr std::uint32_t IcmpHelperMaxTimeout = 60000; // ms
constexpr std::uint32_t IcmpHelperMaxSize = 65499;    // bytes of echo data

// What the helper sends for whoever runs it: no more than an ordinary user may send with
// the system's own tools. Requests beyond the budget wait in the helper (it reads no
// further request until the budget allows it), so a caller that keeps to it never waits.
constexpr int IcmpHelperRate = 1000; // echo requests a second, sustained
constexpr int IcmpHelperBurst = 256; // echo requests at once after a pause: a /24 sweep
// Bytes of IP datagrams a second: the largest echo every 2 ms, as ping allows a user.
constexpr std::uint64_t IcmpHelperByteRate = 500ull * 65536;
constexpr std::uint64_t IcmpHelperByteBurst = 1ull << 20; // bytes at once after a pause
// Requests sent and neither answered nor timed out, at most; each frees its entry when it
// is answered or its time-out passes. Further requests fail with IP status 11006.
constexpr std::size_t IcmpHelperMaxPending = 4096;
// Bytes of the IP datagram that carries an echo request with Size bytes of data.
constexpr std::uint64_t IcmpHelperDatagramBytes(std::uint32_t Size)
{
    return 20 + 8 + std::uint64_t{Size};
}

struct TIcmpHelperRequest {
    enum class TKind { Echo, Quit };
    TKind Kind = TKind::Echo;
    std::uint16_t Sequence = 0;
    std::uint32_t Destination = 0; // network byte order
    std::uint32_t Timeout = 0;     // ms
    std::uint32_t Size = 0;        // bytes of echo data
    int Ttl = 0;                   // 0: the system's default
    int Tos = 0;
    int Flags = 0;
    bool operator==(const TIcmpHelperRequest&) const = default;
};

// The helper's send budget: IcmpHelperBurst requests and IcmpHelperByteBurst bytes to begin
// with, refilled at IcmpHelperRate and IcmpHelperByteRate up to those bursts again. Pure:
// the caller passes the time.
class TIcmpHelperBudget
{
  public:
    using TClock = std::chrono::steady_clock;
    explicit TIcmpHelperBudget(TClock::time_point Start);
    // The earliest time, Now or later, at which a request of Bytes fits the budget.
    TClock::time_point When(std::uint64_t Bytes, TClock::time_point Now);
    // Spends one request of Bytes (at or after When; the budget may not go below empty).
    void Take(std::uint64_t Bytes, TClock::time_point Now);

  private:
    void Refill(TClock::time_point Now);
    double FRequests = 0; // requests that may go now
    double FBytes = 0;    // bytes that may go now
    TClock::time_point FLast;
};

// Reads one request line (without its newline). Pure: no state, no system calls. On
// refusal returns nothing and says why in Error.
std::optional<TIcmpHelperRequest> ParseIcmpHelperRequest(std::string_view Line, std::string& Error);

// The line (without newline) that ParseIcmpHelperRequest reads back as Request.
std::string FormatIcmpHelperRequest(const TIcmpHelperRequest& Request);

struct TIcmpHelperAnswer {
    enum class TKind { Ready, Unavailable, Sent, Failed, Reply, Error, Timeout, Refused };
    TKind Kind = TKind::Ready;
    std::uint16_t Sequence = 0;
    std::uint32_t Status = 0;
    std::uint32_t Source = 0; // network byte order
    std::uint32_t DataSize = 0;
    std::int64_t Received = 0; // steady clock, ns
    std::string Text;          // the reason of unavailable and refused
};

// Reads one line the helper wrote (without its newline); nothing when it is malformed.
std::optional<TIcmpHelperAnswer> ParseIcmpHelperAnswer(std::string_view Line);

// Dotted decimal text of an address in network byte order.
std::string IcmpHelperAddressText(std::uint32_t Address);
