#include "net/RangeSweep.h"

#include "net/IcmpSocket.h"
#include "net/Ping.h"

#include <algorithm>

namespace
{
// Sequence numbers tell the window's probes apart: it may hold at most half of them.
constexpr std::size_t MaxWindow = 32768;
// After an idle spell the pace sends at most this much time's worth of requests at once.
constexpr auto PaceBurst = std::chrono::milliseconds(5);
} // namespace

TRangeSweep::TRangeSweep(std::string Prefix, int First, int Last, std::chrono::milliseconds Timeout,
                         int Window)
    : FPrefix(std::move(Prefix)), FFirst(First), FLast(Last), FSocket(std::make_unique<TIcmpSocket>())
{
    FPace.Timeout = Timeout;
    FPace.Window = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(1, Window)), 1, MaxWindow);
    FOpen = FSocket->Open();
    Opened();
}

TRangeSweep::TRangeSweep(TSweepTargets Targets, TSweepPace Pace)
    : FTargets(std::move(Targets)), FByTargets(true), FPace(std::move(Pace)),
      FSocket(std::make_unique<TIcmpSocket>())
{
    FPace.Window = std::clamp<std::size_t>(FPace.Window, 1, MaxWindow);
    FPace.Retries = std::max(0, FPace.Retries);
    if (FPace.Rate > 0)
        FInterval =
            std::chrono::duration_cast<TClock::duration>(std::chrono::nanoseconds(1000000000LL / FPace.Rate));
    FOpen = FSocket->Open();
    Opened();
}

void TRangeSweep::Opened()
{
    if (!FOpen || FSocket->Path() != TIcmpPath::Helper)
        return;
    FThroughHelper = true;
    // The helper's budget starts full when it starts, just before this one: it never has
    // less than the sweep counts on.
    FHelperBudget.emplace(Now());
    // The helper frees an entry a moment after the sweep has reported its probe silent;
    // a burst's worth of room covers the moment.
    FPace.Window = std::min(FPace.Window, IcmpHelperMaxPending - 2 * IcmpHelperBurst);
}

std::chrono::milliseconds TRangeSweep::Expected() const
{
    const double requests = static_cast<double>(Count()) * (FPace.Retries + 1);
    // Requests a second: the pace, the helper's limit, and the window over the time-out.
    double rate = FPace.Window * 1000.0 / std::max<double>(1, static_cast<double>(FPace.Timeout.count()));
    if (FPace.Rate > 0)
        rate = std::min<double>(rate, FPace.Rate);
    if (FThroughHelper)
        rate = std::min<double>(rate, IcmpHelperRate);
    const double ms =
        requests * 1000.0 / rate + static_cast<double>(FPace.Timeout.count()) * (FPace.Retries + 1);
    return std::chrono::milliseconds(static_cast<std::int64_t>(ms + 0.5));
}

TRangeSweep::~TRangeSweep() = default;

std::size_t TRangeSweep::Count() const
{
    return FByTargets ? FTargets.size()
                      : static_cast<std::size_t>(std::max<std::int64_t>(0, FLast - FFirst + 1));
}

bool TRangeSweep::Send(TProbe& Probe, std::uint16_t Sequence)
{
    TIcmpSendOptions options;
    options.WaitMs = static_cast<std::uint32_t>(FPace.Timeout.count());
    const std::uint32_t status = FSocket->SendEcho(Probe.Destination, Sequence, nullptr, 0, options);
    ++FSent;
    if (status != IpStatus::Success) {
        if (FSendErrors++ == 0)
            FFirstSendError = status;
        Probe.State = Probe.Sent ? TState::Silent : TState::Unsent;
        return false;
    }
    Probe.Sent = true;
    // From when it went: through the helper each send waits for the helper's word, and a
    // burst of them may take a while on a busy machine.
    Probe.Deadline = this->Now() + FPace.Timeout;
    FTimers.emplace_back(Probe.Deadline, Sequence);
    return true;
}

void TRangeSweep::AddProbe(std::size_t Index)
{
    TProbe probe;
    bool readable = true;
    if (FByTargets) {
        probe.Value = static_cast<int>(FTargets[Index] & 255);
        probe.Address = SweepTargetText(FTargets[Index]);
        probe.Destination = SweepTargetNetworkOrder(FTargets[Index]);
    } else {
        probe.Value = FFirst + static_cast<int>(Index);
        probe.Address = FPrefix + std::to_string(probe.Value);
        readable = ProbeAddressFromText(probe.Address, probe.Destination);
    }
    probe.AttemptsLeft = FPace.Retries;
    const auto sequence = static_cast<std::uint16_t>(FFrontSequence + FProbes.size());
    FProbes.push_back(std::move(probe));
    // Like PingIp: no socket, an unreadable address or an address of 0.0.0.0/8 is silent.
    TProbe& added = FProbes.back();
    if (!FOpen || !readable || IsThisNetworkAddress(added.Destination))
        added.State = TState::Silent;
    else
        Send(added, sequence);
}

TRangeSweep::TClock::time_point TRangeSweep::SendDue(TClock::time_point Now)
{
    if (FInterval.count() > 0 && FNextSendTime < Now - PaceBurst)
        FNextSendTime = Now - PaceBurst;
    // An echo request of the sweep: no data.
    const std::uint64_t bytes = IcmpHelperDatagramBytes(0);
    const auto slotDue = [&] {
        return (FInterval.count() == 0 || FNextSendTime <= Now) &&
               (!FHelperBudget || FHelperBudget->When(bytes, Now) <= Now);
    };
    const auto takeSlot = [&] {
        FNextSendTime += FInterval;
        if (FHelperBudget)
            FHelperBudget->Take(bytes, Now);
    };
    // Retries first: their addresses are the oldest under way.
    while (!FResends.empty() && slotDue()) {
        const std::uint16_t sequence = FResends.front();
        FResends.pop_front();
        const std::size_t index = static_cast<std::uint16_t>(sequence - FFrontSequence);
        if (index < FProbes.size() && FProbes[index].State == TState::Pending) {
            Send(FProbes[index], sequence);
            takeSlot();
        }
    }
    while (FNextToSend < Count() && FProbes.size() < FPace.Window && FResends.empty() && slotDue()) {
        if (FPace.Links) {
            while (!FOnLinkHeld.empty() && FOnLinkHeld.front() <= Now)
                FOnLinkHeld.pop_front();
            const std::uint32_t target = FByTargets ? FTargets[FNextToSend] : 0;
            if (FByTargets && FPace.Links->OnLink(target)) {
                if (FOnLinkHeld.size() >= FPace.Links->UnresolvedLimit)
                    return std::max(FOnLinkHeld.front(), FNextSendTime);
                FOnLinkHeld.push_back(Now + FPace.Links->ResolveHold);
            }
        }
        AddProbe(FNextToSend++);
        takeSlot();
    }
    const bool more = !FResends.empty() || (FNextToSend < Count() && FProbes.size() < FPace.Window);
    if (!more)
        return TClock::time_point::max();
    auto due = FInterval.count() == 0 ? Now : std::max(Now, FNextSendTime);
    if (FHelperBudget)
        due = std::max(due, FHelperBudget->When(bytes, Now));
    return due;
}

void TRangeSweep::ExpireTimers(TClock::time_point Now)
{
    while (!FTimers.empty() && FTimers.front().first <= Now) {
        const auto [deadline, sequence] = FTimers.front();
        FTimers.pop_front();
        const std::size_t index = static_cast<std::uint16_t>(sequence - FFrontSequence);
        if (index >= FProbes.size())
            continue;
        TProbe& probe = FProbes[index];
        if (probe.State != TState::Pending || probe.Deadline != deadline)
            continue;
        if (probe.AttemptsLeft > 0) {
            --probe.AttemptsLeft;
            FResends.push_back(sequence);
        } else {
            probe.State = TState::Silent;
        }
    }
}

void TRangeSweep::Settle(std::uint16_t Sequence, bool Answered, TClock::time_point Received)
{
    const std::size_t index = static_cast<std::uint16_t>(Sequence - FFrontSequence);
    if (index >= FProbes.size()) // an answer to a probe already reported
        return;
    TProbe& probe = FProbes[index];
    if (probe.State != TState::Pending)
        return;
    probe.State = Answered && Received <= probe.Deadline ? TState::Answered : TState::Silent;
}

bool TRangeSweep::Next(TSweepResult& Result)
{
    for (;;) {
        const auto now = Now();
        // What has arrived already comes before the timers: a busy reader must not count an
        // answer silent that came in time (each is judged by when it was received).
        for (std::size_t i = 0; i < MaxWindow; ++i) {
            const auto answer = FSocket->Receive(TClock::time_point{}); // long past: no wait
            if (!answer)
                break;
            Settle(answer->Sequence, answer->Status == IpStatus::Success, answer->Received);
        }
        ExpireTimers(now); // then: the retries it queues go out in SendDue below
        const auto nextSend = SendDue(now);
        if (FProbes.empty() && FNextToSend >= Count())
            return false;
        // Nothing under way while on-link addresses wait for neighbour entries to be let go.
        if (!FProbes.empty() && FProbes.front().State != TState::Pending)
            break;
        auto wake = nextSend;
        if (!FTimers.empty())
            wake = std::min(wake, FTimers.front().first);
        if (auto answer = FSocket->Receive(wake))
            Settle(answer->Sequence, answer->Status == IpStatus::Success, answer->Received);
    }
    TProbe& front = FProbes.front();
    Result.Value = front.Value;
    Result.Address = std::move(front.Address);
    Result.Answered = front.State == TState::Answered;
    Result.Unsent = front.State == TState::Unsent;
    FUnsent += Result.Unsent ? 1 : 0;
    FProbes.pop_front();
    ++FFrontSequence;
    return true;
}
