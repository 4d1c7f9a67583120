// ICMP echo through the IP helper's echo service (IcmpSendEcho2): the system sends the
// request and matches the answer; no socket or privilege of our own is needed.
#include "net/IcmpSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <icmpapi.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace
{
// One request in flight: the event the system signals and the buffer it answers into.
struct TPending {
    std::uint16_t Sequence = 0;
    HANDLE Event = nullptr;
    std::vector<unsigned char> Reply;
    std::chrono::steady_clock::time_point Sent;
    ~TPending()
    {
        if (Event)
            ::CloseHandle(Event);
    }
};

// The system's status codes are the ones the ping component reports; any other failure
// of the call is a general failure.
std::uint32_t StatusOfError(DWORD Error)
{
    if (Error >= IP_STATUS_BASE && Error <= IP_STATUS_BASE + 50)
        return Error;
    if (Error == ERROR_NOT_ENOUGH_MEMORY || Error == ERROR_NO_SYSTEM_RESOURCES)
        return IpStatus::NoResources;
    return IpStatus::GeneralFailure;
}
} // namespace

class TIcmpSocket::TImpl
{
  public:
    TImpl() = default;
    ~TImpl();
    TImpl(const TImpl&) = delete;
    TImpl& operator=(const TImpl&) = delete;

    bool Open(TIcmpKind Kind, TIcmpFamily Family);
    bool IsOpen() const { return FHandle != INVALID_HANDLE_VALUE; }
    const std::string& OpenError() const { return FOpenError; }
    std::uint32_t SendEcho(std::uint32_t Destination, std::uint16_t Sequence, const std::uint8_t* Data,
                           std::size_t Size, const TIcmpSendOptions& Options);
    std::optional<TIcmpAnswer> Receive(std::chrono::steady_clock::time_point Deadline);

  private:
    std::optional<TIcmpAnswer> Collect(std::size_t Index);

    HANDLE FHandle = INVALID_HANDLE_VALUE;
    std::string FOpenError;
    std::deque<std::unique_ptr<TPending>> FPending;
};

TIcmpSocket::TImpl::~TImpl()
{
    // The system writes into a request's buffer until it completes: each is waited for
    // (each only as long as its own wait) before the buffers go.
    for (const auto& p : FPending)
        ::WaitForSingleObject(p->Event, INFINITE);
    FPending.clear();
    if (FHandle != INVALID_HANDLE_VALUE)
        ::IcmpCloseHandle(FHandle);
}

bool TIcmpSocket::TImpl::Open(TIcmpKind Kind, TIcmpFamily Family)
{
    if (IsOpen())
        return true;
    if (Kind != TIcmpKind::Any) {
        FOpenError = "only the system's echo service is available here";
        return false;
    }
    // Nothing on this platform sends ICMPv6 echo through this class (the support snapshot,
    // which pings IPv6 gateways, is Linux's only).
    if (Family == TIcmpFamily::Ipv6) {
        FOpenError = "IPv6 echo is not sent from here on this system";
        return false;
    }
    FHandle = ::IcmpCreateFile();
    if (FHandle == INVALID_HANDLE_VALUE) {
        FOpenError = "IcmpCreateFile failed with error " + std::to_string(::GetLastError());
        return false;
    }
    FOpenError.clear();
    return true;
}

std::uint32_t TIcmpSocket::TImpl::SendEcho(std::uint32_t Destination, std::uint16_t Sequence,
                                           const std::uint8_t* Data, std::size_t Size,
                                           const TIcmpSendOptions& Options)
{
    if (!IsOpen())
        return IpStatus::GeneralFailure;
    if (Size > 65500)
        return IpStatus::PacketTooBig;
    auto pending = std::make_unique<TPending>();
    pending->Sequence = Sequence;
    pending->Event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!pending->Event)
        return IpStatus::NoResources;
    // Room for one reply with the echoed data and an ICMP error carrying 8 bytes more.
    pending->Reply.assign(sizeof(ICMP_ECHO_REPLY) + Size + 8 + 64, 0);
    std::vector<unsigned char> data(Data ? Data : nullptr, Data ? Data + Size : nullptr);
    if (!Data)
        data.assign(Size, 0);
    IP_OPTION_INFORMATION options{};
    options.Ttl = static_cast<UCHAR>(Options.Ttl < 0 ? 128 : Options.Ttl);
    options.Tos = static_cast<UCHAR>(Options.Tos);
    options.Flags = static_cast<UCHAR>(Options.Flags);
    pending->Sent = std::chrono::steady_clock::now();
    IPAddr destination{};
    std::memcpy(&destination, &Destination, sizeof destination);
    const DWORD rc = ::IcmpSendEcho2(
        FHandle, pending->Event, nullptr, nullptr, destination, data.empty() ? nullptr : data.data(),
        static_cast<WORD>(data.size()), &options, pending->Reply.data(),
        static_cast<DWORD>(pending->Reply.size()), std::max<DWORD>(1, Options.WaitMs));
    // Started without an event wait: ERROR_IO_PENDING; finished at once: the reply count.
    if (rc == 0) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_IO_PENDING)
            return StatusOfError(error);
    } else {
        ::SetEvent(pending->Event);
    }
    FPending.push_back(std::move(pending));
    return IpStatus::Success;
}

std::optional<TIcmpAnswer> TIcmpSocket::TImpl::Collect(std::size_t Index)
{
    std::unique_ptr<TPending> p = std::move(FPending[Index]);
    FPending.erase(FPending.begin() + static_cast<std::ptrdiff_t>(Index));
    const DWORD count = ::IcmpParseReplies(p->Reply.data(), static_cast<DWORD>(p->Reply.size()));
    if (count == 0)
        return std::nullopt; // no answer within the system's wait
    const auto* reply = reinterpret_cast<const ICMP_ECHO_REPLY*>(p->Reply.data());
    if (reply->Status == IP_REQ_TIMED_OUT)
        return std::nullopt;
    TIcmpAnswer answer;
    answer.Sequence = p->Sequence;
    answer.Status = StatusOfError(reply->Status == IP_SUCCESS ? 0 : reply->Status);
    if (reply->Status == IP_SUCCESS)
        answer.Status = IpStatus::Success;
    std::memcpy(&answer.Source, &reply->Address, sizeof answer.Source);
    answer.DataSize = reply->DataSize;
    // The system measured the round trip; the answer came that long after the send.
    answer.Received = p->Sent + std::chrono::milliseconds(reply->RoundTripTime);
    return answer;
}

std::optional<TIcmpAnswer> TIcmpSocket::TImpl::Receive(std::chrono::steady_clock::time_point Deadline)
{
    for (;;) {
        // Requests complete in any order; the first of them that has, wins.
        for (std::size_t i = 0; i < FPending.size(); ++i) {
            if (::WaitForSingleObject(FPending[i]->Event, 0) != WAIT_OBJECT_0)
                continue;
            if (auto answer = Collect(i))
                return answer;
            --i;
        }
        const auto now = std::chrono::steady_clock::now();
        if (FPending.empty() || now >= Deadline)
            return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - now).count() + 1;
        // Up to 64 events at once; with more in flight, short slices over the first ones.
        std::vector<HANDLE> events;
        for (std::size_t i = 0; i < FPending.size() && events.size() < MAXIMUM_WAIT_OBJECTS; ++i)
            events.push_back(FPending[i]->Event);
        const DWORD slice =
            FPending.size() > events.size() ? 5 : static_cast<DWORD>(std::min<long long>(left, 1000));
        ::WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE,
                                 std::min<DWORD>(slice, static_cast<DWORD>(left)));
    }
}

TIcmpAccess IcmpAccess()
{
    TIcmpSocket socket;
    TIcmpAccess access;
    if (socket.Open())
        access.Path = TIcmpPath::System;
    else
        access.Detail = socket.OpenError();
    return access;
}

std::string IcmpAccessText(const TIcmpAccess& Access)
{
    if (Access.Path == TIcmpPath::System)
        return "ICMP echo through the system's echo service (IcmpSendEcho2)";
    return "ICMP echo is not available: " + Access.Detail;
}

TIcmpSocket::TIcmpSocket() : F(std::make_unique<TImpl>()) {}
TIcmpSocket::~TIcmpSocket() = default;
bool TIcmpSocket::Open(TIcmpKind Kind, TIcmpFamily Family)
{
    return F->Open(Kind, Family);
}
bool TIcmpSocket::IsOpen() const
{
    return F->IsOpen();
}
bool TIcmpSocket::IsRaw() const
{
    return false;
}
TIcmpPath TIcmpSocket::Path() const
{
    return F->IsOpen() ? TIcmpPath::System : TIcmpPath::None;
}
const std::string& TIcmpSocket::OpenError() const
{
    return F->OpenError();
}
std::uint32_t TIcmpSocket::SendEcho(std::uint32_t Destination, std::uint16_t Sequence,
                                    const std::uint8_t* Data, std::size_t Size,
                                    const TIcmpSendOptions& Options)
{
    return F->SendEcho(Destination, Sequence, Data, Size, Options);
}
std::uint32_t TIcmpSocket::SendEcho6(const TIcmp6Destination&, std::uint16_t, const std::uint8_t*,
                                     std::size_t, const TIcmpSendOptions&)
{
    return IpStatus::GeneralFailure; // no socket opens for IPv6 here
}
std::optional<TIcmpAnswer> TIcmpSocket::Receive(std::chrono::steady_clock::time_point Deadline)
{
    return F->Receive(Deadline);
}
