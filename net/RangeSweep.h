#pragma once
// The address range sweep: echo requests go out ahead over the whole range (up to a
// window of outstanding probes), and each address is reported in ascending order as soon
// as its reply, an ICMP error, or its own time-out decides it. The verdicts are those of
// PingIp; a silent /24 takes about one time-out instead of 256 of them.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class TIcmpSocket;

struct TSweepResult {
    int Value = 0;       // last field
    std::string Address; // prefix followed by Value in decimal
    bool Answered = false;
};

class TRangeSweep
{
  public:
    // Prefix is the first three fields with the dot after the third, as "192.168.1.".
    TRangeSweep(std::string Prefix, int First, int Last,
                std::chrono::milliseconds Timeout = std::chrono::milliseconds(300), int Window = 256);
    ~TRangeSweep();
    TRangeSweep(const TRangeSweep&) = delete;
    TRangeSweep& operator=(const TRangeSweep&) = delete;

    // Whether echo requests can be sent at all: false when the system permits neither an
    // ICMP datagram socket nor a raw one, and every address will count as silent.
    bool Permitted() const { return FOpen; }

    // Waits until the next address is decided and gives it; false after the last one.
    // Destroying the sweep forgets the probes still under way.
    bool Next(TSweepResult& Result);

  private:
    enum class TState { Pending, Answered, Silent };
    struct TProbe {
        int Value = 0;
        std::string Address;
        std::chrono::steady_clock::time_point Deadline;
        TState State = TState::Pending;
    };
    void SendAhead();
    void Settle(std::uint16_t Sequence, bool Answered, std::chrono::steady_clock::time_point Received);

    std::string FPrefix;
    std::int64_t FLast;
    std::int64_t FNextToSend;
    std::chrono::milliseconds FTimeout; // per probe, ms
    std::size_t FWindow;                // probes under way at most
    std::unique_ptr<TIcmpSocket> FSocket;
    bool FOpen = false;
    std::deque<TProbe> FProbes;       // under way, ascending; front is the next to report
    std::uint16_t FFrontSequence = 0; // sequence number of FProbes.front()
};
