#include "net/DnsToIp.h"

#include "net/Sockets.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

std::string FirstIpv4AddressOf(const std::string& Name)
{
    const TLookupAnswer answer = LookupFirstAddress(Name, TAddressFamily::Ipv4);
    return answer.Error == TLookupError::None ? answer.Text : std::string();
}

std::string ResolveHostText(const std::string& Name)
{
    if (Name.empty())
        return {};
    if (!IsDottedQuad(Name))
        return FirstIpv4AddressOf(Name);
    return RegisteredNameOf(DottedQuadToAddress(Name));
}

namespace
{
// What a bounded lookup shares with its thread; the thread holds it as long as it runs.
struct TBoundedLookup {
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;
    std::string Address;
};
} // namespace

std::optional<std::string> FirstIpv4AddressBy(const std::string& Name,
                                              std::chrono::steady_clock::time_point Deadline,
                                              const std::atomic<bool>* Stop)
{
    auto job = std::make_shared<TBoundedLookup>();
    std::thread([job, Name] {
        std::string address = FirstIpv4AddressOf(Name);
        const std::lock_guard<std::mutex> hold(job->Lock);
        job->Address = std::move(address);
        job->Finished = true;
        job->Done.notify_all();
    }).detach();
    // A stop request is looked at every tenth of a second.
    constexpr auto StopCheck = std::chrono::milliseconds(100);
    std::unique_lock<std::mutex> hold(job->Lock);
    while (!job->Finished) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= Deadline || (Stop && Stop->load()))
            return std::nullopt;
        job->Done.wait_until(hold, std::min(Deadline, now + StopCheck));
    }
    return job->Address;
}
