#include "net/RangeSweep.h"

#include "net/IcmpSocket.h"
#include "net/Ping.h"

#include <algorithm>

TRangeSweep::TRangeSweep(std::string Prefix, int First, int Last, std::chrono::milliseconds Timeout,
                         int Window)
    : FPrefix(std::move(Prefix)), FLast(Last), FNextToSend(First), FTimeout(Timeout),
      FWindow(static_cast<std::size_t>(std::max(1, Window))), FSocket(std::make_unique<TIcmpSocket>())
{
    FOpen = FSocket->Open();
}

TRangeSweep::~TRangeSweep() = default;

void TRangeSweep::SendAhead()
{
    while (FNextToSend <= FLast && FProbes.size() < FWindow) {
        TProbe probe;
        probe.Value = static_cast<int>(FNextToSend++);
        probe.Address = FPrefix + std::to_string(probe.Value);
        const auto sequence = static_cast<std::uint16_t>(FFrontSequence + FProbes.size());
        std::uint32_t destination = 0;
        TIcmpSendOptions options;
        options.WaitMs = static_cast<std::uint32_t>(FTimeout.count());
        probe.Deadline = std::chrono::steady_clock::now() + FTimeout;
        // Like PingIp: no socket, an unreadable address, an address of 0.0.0.0/8 or a failed
        // send is a silent address.
        if (!FOpen || !ProbeAddressFromText(probe.Address, destination) ||
            IsThisNetworkAddress(destination) ||
            FSocket->SendEcho(destination, sequence, nullptr, 0, options) != IpStatus::Success)
            probe.State = TState::Silent;
        FProbes.push_back(std::move(probe));
    }
}

void TRangeSweep::Settle(std::uint16_t Sequence, bool Answered,
                         std::chrono::steady_clock::time_point Received)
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
    SendAhead();
    if (FProbes.empty())
        return false;
    while (FProbes.front().State == TState::Pending) {
        const auto deadline = FProbes.front().Deadline;
        if (auto answer = FSocket->Receive(deadline))
            Settle(answer->Sequence, answer->Status == IpStatus::Success, answer->Received);
        else if (std::chrono::steady_clock::now() >= deadline)
            FProbes.front().State = TState::Silent;
    }
    TProbe& front = FProbes.front();
    Result.Value = front.Value;
    Result.Address = std::move(front.Address);
    Result.Answered = front.State == TState::Answered;
    FProbes.pop_front();
    ++FFrontSequence;
    SendAhead();
    return true;
}
