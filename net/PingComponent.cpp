#include "net/PingComponent.h"

#include "net/IcmpSocket.h"
#include "net/Ping.h"
#include "net/Sockets.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{

constexpr char DefaultPingMsg[] = "Quillo echo request data: 0123456789ABCDEFGHI";
static_assert(sizeof DefaultPingMsg - 1 == 45, "the request text is 45 characters");

constexpr std::uint16_t LookupCancelled = 10004;
constexpr std::uint32_t BadDestination = 11018;

// Blanks and control characters at both ends.
std::string TrimControls(const std::string& Text)
{
    std::size_t begin = 0, end = Text.size();
    while (begin < end && static_cast<unsigned char>(Text[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(Text[end - 1]) <= 0x20)
        --end;
    return Text.substr(begin, end - begin);
}

std::uint16_t LookupErrorCode(TLookupError Error)
{
    switch (Error) {
    case TLookupError::None:
        return 0;
    case TLookupError::NoName:
        return 11001; // host not found
    case TLookupError::TryAgain:
        return 11002; // try again
    case TLookupError::NoData:
        return 11004; // no address of that kind
    default:
        return 11003; // non-recoverable
    }
}

} // namespace

std::string IcmpErrorString(std::uint32_t Code)
{
    switch (Code) {
    case 0:
        return "No error";
    case 11001:
        return "Buffer too small";
    case 11002:
        return "Destination network unreachable";
    case 11003:
        return "Destination host unreachable";
    case 11004:
        return "Destination protocol unreachable";
    case 11005:
        return "Destination port unreachable";
    case 11006:
        return "No resources";
    case 11007:
        return "Bad option";
    case 11008:
        return "Hardware error";
    case 11009:
        return "Packet too big";
    case 11010:
        return "Request timed out";
    case 11011:
        return "Bad request";
    case 11012:
        return "Bad route";
    case 11013:
        return "TTL expired in transit";
    case 11014:
        return "TTL expired in reassembly";
    case 11015:
        return "Parameter problem";
    case 11016:
        return "Source quench";
    case 11017:
        return "Option too big";
    case 11018:
        return "Bad Destination";
    case 11019:
        return "Address deleted";
    case 11020:
        return "Spec MTU change";
    case 11021:
        return "MTU change";
    case 11022:
        return "Unload";
    case 11023:
        return "Address added";
    case 11024:
        return "Media connect";
    case 11025:
        return "Media disconnect";
    case 11026:
        return "Bind adapter";
    case 11027:
        return "Unbind adapter";
    case 11028:
        return "Device does not exist";
    case 11029:
        return "Duplicate address";
    case 11030:
        return "Interface metric change";
    case 11031:
        return "Recognfig security filter";
    case 11032:
        return "Negotiating IPsec";
    case 11033:
        return "Interface WOL capability change";
    case 11034:
        return "Duplicate IP address";
    case 11040:
        return "Destination unreachable (IPv6)";
    case 11041:
        return "Time exceeded (IPv6)";
    case 11042:
        return "Bad header (IPv6)";
    case 11043:
        return "Unrecognised next header (IPv6)";
    case 11044:
        return "ICMP error (IPv6)";
    case 11045:
        return "Destination scope mismatch (IPv6)";
    case 11050:
        return "General failure";
    case 11255:
        return "Pending";
    default:
        // Linux has no message table for these codes; errno values get strerror's text.
        if (Code < 11000)
            return std::strerror(static_cast<int>(Code));
        return "Error " + std::to_string(Code);
    }
}

bool IsIPv6Literal(const std::string& Text)
{
    std::uint8_t address[16];
    return ParseIpv6Text(Text, address);
}

// ---------------------------------------------------------------------------- TICMP

TICMP::TICMP() : FSocket(std::make_unique<TIcmpSocket>()), FPingMsg(DefaultPingMsg) {}

TICMP::~TICMP() = default;

void TICMP::SetAddress(const std::string& Value)
{
    if (Value == FAddress)
        return;
    FAddress = Value;
    FAddrResolved = false;
}

void TICMP::SetSocketFamily(TSocketFamily Value)
{
    if (Value == FSocketFamily)
        return;
    FSocketFamily = Value;
    FAddrResolved = false;
}

void TICMP::Resolve()
{
    const std::string host = TrimControls(FAddress);
    if (host.empty()) {
        FLastErrStr = "Blank adreess";
        return;
    }
    FHostName = host;
    if (FSocketFamily == TSocketFamily::sfIPv6 || FSocketFamily == TSocketFamily::sfAnyIPv6 ||
        IsIPv6Literal(host)) {
        FLastErrStr = "IPv6 is not available"; // this component pings IPv4 only
        return;
    }
    if (IsIPv4Literal(host)) {
        FDestination = DottedIpv4Address(host).value_or(0);
        FHostIP = host;
    } else {
        // A name: the resolver's first IPv4 address; none marks the address unreadable.
        FDestination = 0xFFFFFFFFu;
        FHostIP.clear();
        const TLookupAnswer found = LookupFirstAddress(host, TAddressFamily::Ipv4);
        if (found.Error == TLookupError::None) {
            FDestination = found.Ipv4;
            FHostIP = DottedIpv4Text(FDestination);
        }
    }
    FAddrResolved = true;
}

int TICMP::Ping()
{
    FErrorCode = 0;
    FLastErrStr.clear();
    FReply = TIcmpEchoReply{};
    FReplyStatus = FReplySize = FReplyRTT = 0;
    FReplyIP.clear();

    if (!FAddrResolved)
        Resolve();
    if (!FAddrResolved)
        return 0;

    int count = 0;
    bool sent = false;
    if (!FSocket->Open()) {
        FLastErrStr = "Unable to get IPv4 ICMP handle";
        FErrorCode = IpStatus::GeneralFailure;
    } else if (FDestination == 0xFFFFFFFFu) {
        FLastErrStr = "Invalid IPv4 host address";
        FErrorCode = BadDestination;
    } else if (IsThisNetworkAddress(FDestination)) {
        FErrorCode = BadDestination; // Linux would answer from loopback
    } else {
        const std::size_t size = static_cast<std::size_t>(std::max(0, FSize));
        FDataBuf.assign(size, ' ');
        std::memcpy(FDataBuf.data(), FPingMsg.data(), std::min(size, FPingMsg.size()));
        if (OnEchoRequest)
            OnEchoRequest(*this);
        TIcmpSendOptions options;
        options.Ttl = FTTL & 0xff;
        options.Tos = 0;
        options.Flags = FFlags & 0xff;
        options.WaitMs = static_cast<std::uint32_t>(std::max(0, FTimeout));
        const std::uint16_t sequence = ++FSequence;
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + std::chrono::milliseconds(std::max(0, FTimeout));
        FErrorCode = FSocket->SendEcho(FDestination, sequence, FDataBuf.data(), FDataBuf.size(), options);
        sent = FErrorCode == IpStatus::Success;
        if (sent) {
            FErrorCode = IpStatus::RequestTimedOut;
            // Answers to earlier pings of this socket, and late ones, are passed over.
            while (auto answer = FSocket->Receive(deadline)) {
                if (answer->Sequence != sequence || answer->Received > deadline)
                    continue;
                FReply.Address = answer->Source;
                FReply.Status = answer->Status;
                FReply.RoundTripTime = static_cast<std::uint32_t>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(answer->Received - start).count());
                FReply.DataSize = static_cast<std::uint16_t>(answer->DataSize);
                if (answer->Status == IpStatus::Success) {
                    count = 1;
                    FErrorCode = 0;
                } else {
                    FErrorCode = answer->Status;
                }
                break;
            }
        }
    }
    if (count > 0) {
        FReplyStatus = FReply.Status;
        FReplyIP = DottedIpv4Text(FReply.Address);
        FReplySize = FReply.DataSize;
        FReplyRTT = FReply.RoundTripTime;
    } else {
        if (FLastErrStr.empty())
            FLastErrStr = ErrorString();
        if (OnDisplay)
            OnDisplay(*this, FLastErrStr);
    }
    if (OnEchoReply)
        OnEchoReply(*this, count);
    return count;
}

// ---------------------------------------------------------------------------- TPing

struct TPing::TDnsJob {
    std::mutex Mutex;
    bool Finished = false;  // the lookup thread is done
    bool Abandoned = false; // cancelled, or its TPing is gone: report nothing
    std::uint16_t Error = 0;
    std::string Result;
    TSocketFamily ResultFamily = TSocketFamily::sfIPv4;
    TPostToOwner Post;
    TPing* Owner = nullptr; // touched on the owning thread only
};

TPing::TPing(TPostToOwner Post) : FIcmp(std::make_unique<TICMP>()), FPost(std::move(Post))
{
    FIcmp->OnEchoRequest = [this](TICMP& Icmp) {
        if (OnEchoRequest)
            OnEchoRequest(*this, Icmp);
    };
    FIcmp->OnDisplay = [this](TICMP& Icmp, const std::string& Msg) {
        if (OnDisplay)
            OnDisplay(*this, Icmp, Msg);
    };
    FIcmp->OnEchoReply = [this](TICMP& Icmp, int Status) {
        if (OnEchoReply)
            OnEchoReply(*this, Icmp, Status);
    };
}

TPing::~TPing()
{
    CancelDnsLookup();
    JoinLookups(true);
}

void TPing::JoinLookups(bool Wait)
{
    for (auto it = FLookups.begin(); it != FLookups.end();) {
        bool finished = Wait;
        if (!finished) {
            std::lock_guard lock(it->first->Mutex);
            finished = it->first->Finished;
        }
        if (!finished) {
            ++it;
            continue;
        }
        if (it->second.joinable())
            it->second.join();
        it = FLookups.erase(it);
    }
}

void TPing::DnsLookup(const std::string& HostName)
{
    CancelDnsLookup();
    const bool v4 = IsIPv4Literal(HostName);
    if (v4 || IsIPv6Literal(HostName)) {
        FIcmp->SetSocketFamily(v4 ? TSocketFamily::sfIPv4 : TSocketFamily::sfIPv6);
        FDnsResult = HostName;
        if (OnDnsLookupDone)
            OnDnsLookupDone(*this, 0);
        return;
    }
    auto job = std::make_shared<TDnsJob>();
    job->Owner = this;
    job->Post = FPost;
    FDnsJob = job;
    TAddressFamily family = TAddressFamily::Ipv4;
    switch (FIcmp->SocketFamily()) {
    case TSocketFamily::sfAny:
        family = TAddressFamily::Any;
        break;
    case TSocketFamily::sfAnyIPv6:
    case TSocketFamily::sfIPv6:
        family = TAddressFamily::Ipv6;
        break;
    default:
        break;
    }
    // The resolver may block for seconds; a thread of its own does it, owned by this TPing
    // and joined at the latest by its destructor. An abandoned job reports nothing.
    JoinLookups(false);
    std::thread worker([job, HostName, family] {
        const TLookupAnswer found = LookupFirstAddress(HostName, family);
        std::lock_guard lock(job->Mutex);
        job->Finished = true;
        job->Error = LookupErrorCode(found.Error);
        if (found.Error == TLookupError::None) {
            job->Result = found.Text;
            job->ResultFamily =
                found.Family == TAddressFamily::Ipv6 ? TSocketFamily::sfIPv6 : TSocketFamily::sfIPv4;
        }
        // Posted under the lock: once the owner has abandoned the job, nothing is posted.
        if (!job->Abandoned && job->Post)
            job->Post([job] {
                if (job->Owner)
                    job->Owner->FinishLookup(job);
            });
    });
    FLookups.emplace_back(job, std::move(worker));
}

void TPing::FinishLookup(const std::shared_ptr<TDnsJob>& Job)
{
    if (Job != FDnsJob)
        return;
    std::uint16_t error;
    {
        std::lock_guard lock(Job->Mutex);
        Job->Abandoned = true;
        error = Job->Error;
        if (error == 0) {
            FDnsResult = Job->Result;
            FIcmp->SetSocketFamily(Job->ResultFamily);
        }
    }
    Job->Owner = nullptr;
    FDnsJob.reset();
    if (OnDnsLookupDone)
        OnDnsLookupDone(*this, error);
}

void TPing::CancelDnsLookup()
{
    if (!FDnsJob)
        return;
    {
        std::lock_guard lock(FDnsJob->Mutex);
        FDnsJob->Abandoned = true;
    }
    FDnsJob->Owner = nullptr;
    FDnsJob.reset();
    if (OnDnsLookupDone)
        OnDnsLookupDone(*this, LookupCancelled);
}

bool TPing::DispatchPending()
{
    if (!FDnsJob)
        return false;
    bool finished;
    {
        std::lock_guard lock(FDnsJob->Mutex);
        finished = FDnsJob->Finished;
    }
    if (!finished)
        return false;
    FinishLookup(FDnsJob);
    return true;
}

bool TPing::WaitForDnsLookup(std::chrono::milliseconds Limit)
{
    const auto end = std::chrono::steady_clock::now() + Limit;
    while (FDnsJob) {
        if (DispatchPending())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}
