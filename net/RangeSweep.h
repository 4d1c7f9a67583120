#pragma once
// The address range sweep: echo requests go out ahead over the whole range (up to a
// window of outstanding probes, at a set pace), and each address is reported in ascending
// order as soon as its reply, an ICMP error, or its own time-out decides it. The verdicts
// are those of PingIp; a silent /24 takes about one time-out instead of 256 of them.
//
// The probes under way are FProbes, ascending by address; the probe at index k carries
// sequence number FFrontSequence + k, so an answer finds its probe by subtraction and an
// answer to a probe already reported falls outside the window. FTimers holds one entry per
// request sent, in the order sent (so also by deadline, the time-out being the same for
// all); an entry whose probe has since been decided, or sent again, is passed over.
// Through the ICMP helper the sweep keeps to the helper's budget (IcmpHelperRate requests
// a second after a burst of IcmpHelperBurst) and to fewer probes under way than the
// helper has entries, so that no request waits or fails there.
#include "net/IcmpHelperRequest.h"
#include "net/LinkRoutes.h"
#include "net/RangeTargets.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TIcmpSocket;

struct TSweepResult {
    int Value = 0;       // last field
    std::string Address; // dotted
    bool Answered = false;
    bool Unsent = false; // no request to it could be sent (not answered either)
};

// How a wide sweep goes about its probes.
struct TSweepPace {
    int Rate = 0;                           // echo requests a second; 0: as fast as the window lets
    int Retries = 0;                        // further requests to an address that stayed silent
    std::chrono::milliseconds Timeout{300}; // per request, ms
    std::size_t Window = 256;               // probes sent and not yet reported, at most
    std::optional<TLinkRoutes> Links;       // when set: on-link targets paced by its limit
    // The sweep's clock; unset: the steady clock. Answers carry the kernel's receive time
    // on the steady clock, and count only when it is not past their deadline.
    std::function<std::chrono::steady_clock::time_point()> Clock;
};

class TRangeSweep
{
  public:
    // Prefix is the first three fields with the dot after the third, as "192.168.1.".
    TRangeSweep(std::string Prefix, int First, int Last,
                std::chrono::milliseconds Timeout = std::chrono::milliseconds(300), int Window = 256);
    // Any addresses, ascending (ReadCidrTargets and its siblings).
    TRangeSweep(TSweepTargets Targets, TSweepPace Pace);
    ~TRangeSweep();
    TRangeSweep(const TRangeSweep&) = delete;
    TRangeSweep& operator=(const TRangeSweep&) = delete;

    // Whether echo requests can be sent at all: false when the system permits neither an
    // ICMP datagram socket nor a raw one, and every address will count as silent.
    bool Permitted() const { return FOpen; }

    // Waits until the next address is decided and gives it; false after the last one.
    // Destroying the sweep forgets the probes still under way.
    bool Next(TSweepResult& Result);

    // Requests the system refused to send (the address then counts as silent), and the
    // IP status code of the first of them.
    std::size_t SendErrors() const { return FSendErrors; }
    std::uint32_t FirstSendError() const { return FFirstSendError; }
    // Requests sent, retries included.
    std::size_t Sent() const { return FSent; }
    // Addresses reported so far to which no request could be sent.
    std::size_t Unsent() const { return FUnsent; }
    // Requests a second the way of sending allows (the ICMP helper's IcmpHelperRate), 0
    // when it sets no limit.
    int RateLimit() const { return FThroughHelper ? IcmpHelperRate : 0; }
    // How long the whole sweep takes at most at the pace it goes: every request at the
    // pace (every silent address retried), and the last ones' time-outs.
    std::chrono::milliseconds Expected() const;

  private:
    using TClock = std::chrono::steady_clock;
    enum class TState { Pending, Answered, Silent, Unsent };
    struct TProbe {
        int Value = 0;
        std::string Address;
        std::uint32_t Destination = 0; // network byte order
        TClock::time_point Deadline;   // of the latest request
        int AttemptsLeft = 0;
        bool Sent = false; // a request to it went out
        TState State = TState::Pending;
    };
    std::size_t Count() const;
    TClock::time_point Now() const { return FPace.Clock ? FPace.Clock() : TClock::now(); }
    void Opened();
    void AddProbe(std::size_t Index);
    bool Send(TProbe& Probe, std::uint16_t Sequence);
    // Sends what is due by Now; gives when the next send falls due (max() when none can).
    TClock::time_point SendDue(TClock::time_point Now);
    void ExpireTimers(TClock::time_point Now);
    void Settle(std::uint16_t Sequence, bool Answered, TClock::time_point Received);

    // The addresses: Prefix with last fields First.. (the window's range), or FTargets.
    std::string FPrefix;
    int FFirst = 0;
    TSweepTargets FTargets;
    bool FByTargets = false;
    std::int64_t FLast = 0;

    TSweepPace FPace;
    std::size_t FNextToSend = 0; // index of the next address never sent
    std::unique_ptr<TIcmpSocket> FSocket;
    bool FOpen = false;
    std::deque<TProbe> FProbes;       // under way, ascending; front is the next to report
    std::uint16_t FFrontSequence = 0; // sequence number of FProbes.front()
    std::deque<std::pair<TClock::time_point, std::uint16_t>> FTimers; // deadline, sequence
    std::deque<std::uint16_t> FResends;                               // silent so far, retries left
    TClock::time_point FNextSendTime;                                 // the pace's next slot
    TClock::duration FInterval{};                                     // between requests
    std::deque<TClock::time_point> FOnLinkHeld; // when each unresolved on-link entry is let go
    std::size_t FSendErrors = 0;
    std::uint32_t FFirstSendError = 0;
    std::size_t FSent = 0;
    std::size_t FUnsent = 0;
    bool FThroughHelper = false;
    std::optional<TIcmpHelperBudget> FHelperBudget; // the helper's budget, as the helper keeps it
};
