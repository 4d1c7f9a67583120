#include "net/linux/Icmp.h"

#include "net/linux/IcmpHelperLink.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int EchoReply = 0;
constexpr int DestUnreachable = 3;
constexpr int SourceQuenchType = 4;
constexpr int EchoRequest = 8;
constexpr int TimeExceeded = 11;
constexpr int ParameterProblem = 12;
// ICMPv6's echo types (its errors are types 1 to 4).
constexpr int Echo6Request = 128;
constexpr int Echo6Reply = 129;
constexpr int NextHeaderIcmp6 = 58;

// Raw sockets see every ICMP message of the host; each socket takes its own identifier
// so that parallel pingers (threads or processes) do not take each other's replies.
std::uint16_t NextIdentifier()
{
    static std::atomic<std::uint32_t> next{static_cast<std::uint32_t>(std::random_device{}())};
    return static_cast<std::uint16_t>(next.fetch_add(1) & 0xffff);
}

std::uint16_t Checksum(const std::uint8_t* Data, std::size_t Size)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < Size; i += 2)
        sum += static_cast<std::uint32_t>(Data[i] << 8 | Data[i + 1]);
    if (Size & 1)
        sum += static_cast<std::uint32_t>(Data[Size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

std::uint16_t Get16(const std::uint8_t* P)
{
    return static_cast<std::uint16_t>(P[0] << 8 | P[1]);
}

std::uint32_t ErrnoToStatus(int Error)
{
    switch (Error) {
    case ENETUNREACH:
        return IpStatus::DestNetUnreachable;
    case EHOSTUNREACH:
        return IpStatus::DestHostUnreachable;
    case EMSGSIZE:
        return IpStatus::PacketTooBig;
    case ENOBUFS:
    case ENOMEM:
        return IpStatus::NoResources;
    default:
        return IpStatus::GeneralFailure;
    }
}

// The kernel's receive time of a message, moved onto the steady clock.
std::chrono::steady_clock::time_point ReceiveTime(msghdr& Msg)
{
    const auto now = std::chrono::steady_clock::now();
    for (cmsghdr* c = CMSG_FIRSTHDR(&Msg); c; c = CMSG_NXTHDR(&Msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp{};
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            timespec wall{};
            clock_gettime(CLOCK_REALTIME, &wall);
            const auto age = std::chrono::seconds(wall.tv_sec - stamp.tv_sec) +
                             std::chrono::nanoseconds(wall.tv_nsec - stamp.tv_nsec);
            if (age.count() >= 0)
                return now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(age);
        }
    }
    return now;
}

// Who answered, from the address a message came from.
void SetSource(TIcmpAnswer& Answer, const sockaddr_storage& From)
{
    if (From.ss_family == AF_INET6)
        std::memcpy(Answer.Source6.data(), &reinterpret_cast<const sockaddr_in6&>(From).sin6_addr, 16);
    else if (From.ss_family == AF_INET)
        Answer.Source = reinterpret_cast<const sockaddr_in&>(From).sin_addr.s_addr;
}

// Why the kernel refused an ICMP datagram socket, in words a user can act on. The range
// governs ICMPv6 datagram sockets as well.
std::string DatagramRefusal(int Error, const char* Protocol)
{
    if (Error != EACCES && Error != EPERM)
        return "no " + std::string(Protocol) + " datagram socket: " + std::string(std::strerror(Error));
    std::ifstream file("/proc/sys/net/ipv4/ping_group_range");
    std::string low, high;
    file >> low >> high;
    if (!file)
        return "net.ipv4.ping_group_range leaves out this user's groups";
    return "net.ipv4.ping_group_range is \"" + low + " " + high + "\", which leaves out this user's groups";
}

} // namespace

TIcmpAccess IcmpAccess()
{
    TIcmpSocket socket;
    TIcmpAccess access;
    if (socket.Open()) {
        access.Path = socket.Path();
        if (access.Path == TIcmpPath::Helper)
            access.Detail = IcmpHelperPath();
    } else {
        access.Detail = socket.OpenError();
    }
    return access;
}

std::string IcmpAccessText(const TIcmpAccess& Access)
{
    switch (Access.Path) {
    case TIcmpPath::Datagram:
        return "ICMP echo through an ICMP datagram socket (net.ipv4.ping_group_range admits this user)";
    case TIcmpPath::Raw:
        return "ICMP echo through a raw ICMP socket (this process has cap_net_raw)";
    case TIcmpPath::Helper:
        return "ICMP echo through the ICMP helper " + Access.Detail;
    case TIcmpPath::System: // not a path of Linux's
    case TIcmpPath::None:
        break;
    }
    return "ICMP echo is not available: " + Access.Detail;
}

TIcmpSocket::TImpl::~TImpl()
{
    if (FFd >= 0)
        close(FFd);
}

TIcmpPath TIcmpSocket::TImpl::Path() const
{
    if (FHelper)
        return TIcmpPath::Helper;
    if (FFd < 0)
        return TIcmpPath::None;
    return FRaw ? TIcmpPath::Raw : TIcmpPath::Datagram;
}

bool TIcmpSocket::TImpl::Open(TIcmpKind Kind, TIcmpFamily Family)
{
    if (IsOpen())
        return true;
    FOpenError.clear();
    FIpv6 = Family == TIcmpFamily::Ipv6;
    if (Kind != TIcmpKind::Helper && OpenKernel(Kind))
        return true;
    if (Kind != TIcmpKind::Any && Kind != TIcmpKind::Helper)
        return false;
    if (FIpv6) {
        FOpenError += (FOpenError.empty() ? "" : "; ") + std::string("the ICMP helper sends IPv4 echo only");
        return false;
    }
    auto helper = std::make_unique<TIcmpHelperLink>();
    std::string error;
    if (!helper->Start(error)) {
        FOpenError += (FOpenError.empty() ? "" : "; ") + error;
        return false;
    }
    FHelper = std::move(helper);
    FOpenError.clear();
    return true;
}

bool TIcmpSocket::TImpl::OpenKernel(TIcmpKind Kind)
{
    const int domain = FIpv6 ? AF_INET6 : AF_INET;
    const int protocol = FIpv6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP);
    const char* name = FIpv6 ? "ICMPv6" : "ICMP";
    int fd = Kind == TIcmpKind::Raw ? -1 : socket(domain, SOCK_DGRAM | SOCK_CLOEXEC, protocol);
    if (fd < 0 && Kind != TIcmpKind::Raw)
        FOpenError = DatagramRefusal(errno, name);
    if (fd >= 0) {
        FRaw = false;
        // ICMP errors about our requests arrive on the error queue with their type and code.
        const int on = 1;
        if (FIpv6)
            setsockopt(fd, SOL_IPV6, IPV6_RECVERR, &on, sizeof on);
        else
            setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on);
    } else {
        if (Kind == TIcmpKind::Datagram)
            return false;
        fd = socket(domain, SOCK_RAW | SOCK_CLOEXEC, protocol);
        if (fd < 0) {
            const int error = errno;
            FOpenError +=
                (FOpenError.empty() ? "" : "; ") +
                (error == EPERM || error == EACCES
                     ? "this process has no cap_net_raw for a raw " + std::string(name) + " socket"
                     : "no raw " + std::string(name) + " socket: " + std::string(std::strerror(error)));
            return false;
        }
        FRaw = true;
        FIdentifier = NextIdentifier();
        // Only the answers and the errors about a request are of interest.
        if (FIpv6) {
            icmp6_filter filter{};
            ICMP6_FILTER_SETBLOCKALL(&filter);
            for (const int type : {int(ICMP6_ECHO_REPLY), int(ICMP6_DST_UNREACH), int(ICMP6_PACKET_TOO_BIG),
                                   int(ICMP6_TIME_EXCEEDED), int(ICMP6_PARAM_PROB)})
                ICMP6_FILTER_SETPASS(type, &filter);
            setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
        } else {
            icmp_filter filter{};
            filter.data = ~((1u << EchoReply) | (1u << DestUnreachable) | (1u << SourceQuenchType) |
                            (1u << TimeExceeded) | (1u << ParameterProblem));
            setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
        }
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    // A range sweep leaves up to 256 replies waiting while the window logs a line.
    const int buffer = 1 << 20; // bytes
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    FFd = fd;
    FApplied = TIcmpSendOptions{-1, 0, 0};
    FOpenError.clear();
    return true;
}

bool TIcmpSocket::TImpl::ApplyOptions(const TIcmpSendOptions& Options)
{
    // IPv6 has the same three: the hop limit, the traffic class and path MTU discovery.
    const int level = FIpv6 ? SOL_IPV6 : SOL_IP;
    if (Options.Ttl != FApplied.Ttl) {
        // -1 gives the route's default back.
        const int ttl = Options.Ttl < 0 ? -1 : Options.Ttl;
        if (setsockopt(FFd, level, FIpv6 ? IPV6_UNICAST_HOPS : IP_TTL, &ttl, sizeof ttl) != 0)
            return false;
        FApplied.Ttl = Options.Ttl;
    }
    if (Options.Tos != FApplied.Tos) {
        const int tos = Options.Tos & 0xff;
        if (setsockopt(FFd, level, FIpv6 ? IPV6_TCLASS : IP_TOS, &tos, sizeof tos) != 0)
            return false;
        FApplied.Tos = Options.Tos;
    }
    if ((Options.Flags & 0x02) != (FApplied.Flags & 0x02)) {
        const bool dontFragment = (Options.Flags & 0x02) != 0;
        const int mode = FIpv6 ? (dontFragment ? IPV6_PMTUDISC_DO : IPV6_PMTUDISC_WANT)
                               : (dontFragment ? IP_PMTUDISC_DO : IP_PMTUDISC_WANT);
        if (setsockopt(FFd, level, FIpv6 ? IPV6_MTU_DISCOVER : IP_MTU_DISCOVER, &mode, sizeof mode) != 0)
            return false;
        FApplied.Flags = Options.Flags;
    }
    return true;
}

std::uint32_t TIcmpSocket::TImpl::SendEcho(std::uint32_t Destination, std::uint16_t Sequence,
                                           const std::uint8_t* Data, std::size_t Size,
                                           const TIcmpSendOptions& Options)
{
    if (FHelper)
        return FHelper->SendEcho(Destination, Sequence, Size, Options);
    if (FFd < 0 || FIpv6)
        return IpStatus::GeneralFailure;
    if (Size > 65507 - 8)
        return IpStatus::PacketTooBig;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = Destination;
    return SendMessage(EchoRequest, Sequence, Data, Size, Options, &to, sizeof to);
}

std::uint32_t TIcmpSocket::TImpl::SendEcho6(const TIcmp6Destination& Destination, std::uint16_t Sequence,
                                            const std::uint8_t* Data, std::size_t Size,
                                            const TIcmpSendOptions& Options)
{
    if (FFd < 0 || !FIpv6)
        return IpStatus::GeneralFailure;
    if (Size > 65535 - 8)
        return IpStatus::PacketTooBig;
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    std::memcpy(&to.sin6_addr, Destination.Address.data(), 16);
    to.sin6_scope_id = Destination.ScopeId;
    return SendMessage(Echo6Request, Sequence, Data, Size, Options, &to, sizeof to);
}

std::uint32_t TIcmpSocket::TImpl::SendMessage(std::uint8_t Type, std::uint16_t Sequence,
                                              const std::uint8_t* Data, std::size_t Size,
                                              const TIcmpSendOptions& Options, const void* To,
                                              std::size_t ToSize)
{
    if (!ApplyOptions(Options))
        return IpStatus::GeneralFailure;
    std::vector<std::uint8_t> packet(8 + Size, 0);
    packet[0] = Type;
    packet[4] = static_cast<std::uint8_t>(FIdentifier >> 8);
    packet[5] = static_cast<std::uint8_t>(FIdentifier & 0xff);
    packet[6] = static_cast<std::uint8_t>(Sequence >> 8);
    packet[7] = static_cast<std::uint8_t>(Sequence & 0xff);
    if (Size)
        std::memcpy(packet.data() + 8, Data, Size);
    // The kernel fills in identifier and checksum on datagram sockets, and the checksum of
    // ICMPv6 (which covers the IPv6 addresses) on raw ones.
    if (FRaw && !FIpv6) {
        const std::uint16_t sum = Checksum(packet.data(), packet.size());
        packet[2] = static_cast<std::uint8_t>(sum >> 8);
        packet[3] = static_cast<std::uint8_t>(sum & 0xff);
    }
    // A datagram socket reports an earlier request's ICMP error on its next send once;
    // a second failure is this request's own.
    int staleErrorRetries = FRaw ? 0 : 1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (sendto(FFd, packet.data(), packet.size(), 0, static_cast<const sockaddr*>(To),
                   static_cast<socklen_t>(ToSize)) >= 0)
            return IpStatus::Success;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == ENOBUFS || error == EAGAIN) { // device queue full: wait briefly, bounded
            pollfd p{FFd, POLLOUT, 0};
            poll(&p, 1, 2);
            continue;
        }
        if ((error == EHOSTUNREACH || error == ENETUNREACH || error == ECONNREFUSED) &&
            staleErrorRetries-- > 0)
            continue;
        return ErrnoToStatus(error);
    }
    return IpStatus::NoResources;
}

std::optional<TIcmpAnswer> TIcmpSocket::TImpl::ReadError()
{
    // Bounded: the error queue is drained at most this far per call.
    for (int i = 0; i < 256; ++i) {
        std::uint8_t data[576];
        alignas(cmsghdr) char control[512];
        sockaddr_storage name{};
        iovec io{data, sizeof data};
        msghdr msg{};
        msg.msg_name = &name;
        msg.msg_namelen = sizeof name;
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(FFd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
        if (n < 0)
            return std::nullopt;
        // The payload is our own echo request's header: type, code, checksum, id, sequence.
        if (n < 8 || data[0] != (FIpv6 ? Echo6Request : EchoRequest))
            continue;
        TIcmpAnswer answer;
        answer.Sequence = Get16(data + 6);
        answer.Status = IpStatus::GeneralFailure;
        answer.Received = ReceiveTime(msg);
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (FIpv6 ? (c->cmsg_level != SOL_IPV6 || c->cmsg_type != IPV6_RECVERR)
                      : (c->cmsg_level != SOL_IP || c->cmsg_type != IP_RECVERR))
                continue;
            sock_extended_err err{};
            std::memcpy(&err, CMSG_DATA(c), sizeof err);
            // The offender's address follows the error, as a sockaddr of the socket's family.
            const char* offender = reinterpret_cast<const char*>(CMSG_DATA(c)) + sizeof err;
            const std::size_t room =
                c->cmsg_len > CMSG_LEN(sizeof err) ? c->cmsg_len - CMSG_LEN(sizeof err) : 0;
            sockaddr_storage from{};
            std::memcpy(&from, offender, std::min(room, FIpv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in)));
            if (!FIpv6 && err.ee_origin == SO_EE_ORIGIN_ICMP) {
                answer.Status = IcmpErrorToStatus(err.ee_type, err.ee_code);
                SetSource(answer, from);
            } else if (FIpv6 && err.ee_origin == SO_EE_ORIGIN_ICMP6) {
                answer.Status = Icmp6ErrorToStatus(err.ee_type, err.ee_code);
                SetSource(answer, from);
            } else {
                answer.Status = ErrnoToStatus(static_cast<int>(err.ee_errno));
            }
        }
        return answer;
    }
    return std::nullopt;
}

std::optional<TIcmpAnswer> TIcmpSocket::TImpl::ReadOne()
{
    for (int i = 0; i < 1024; ++i) {
        if (!FRaw)
            if (auto error = ReadError())
                return error;
        // Room for the largest datagram (a raw IPv4 socket reads the IP header too), and
        // MSG_TRUNC below makes the length the datagram's own should it be larger still.
        FReceiveBuffer.resize(65536);
        std::uint8_t* const buf = FReceiveBuffer.data();
        alignas(cmsghdr) char control[256];
        sockaddr_storage from{};
        iovec io{buf, FReceiveBuffer.size()};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(FFd, &msg, MSG_DONTWAIT | MSG_TRUNC);
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return FRaw ? std::nullopt : ReadError();
            continue; // EINTR, or a datagram socket's pending error: its details are queued
        }
        // The datagram's own length. Only headers are read below, all within the buffer
        // (which holds 65,536 bytes whenever the datagram is longer).
        const std::size_t n = static_cast<std::size_t>(got);
        const std::uint8_t* icmp = buf;
        std::size_t icmpSize = n;
        if (FRaw && !FIpv6) { // an IPv4 raw socket reads the IP header too; IPv6 ones do not
            if (n < 20)
                continue;
            const std::size_t ihl = (buf[0] & 0x0f) * 4u;
            if (ihl < 20 || n < ihl + 8)
                continue;
            icmp = buf + ihl;
            icmpSize = n - ihl;
        } else if (n < 8) {
            continue;
        }
        TIcmpAnswer answer;
        SetSource(answer, from);
        answer.Received = ReceiveTime(msg);
        const int type = icmp[0];
        if (type == (FIpv6 ? Echo6Reply : EchoReply)) {
            if (FRaw && Get16(icmp + 4) != FIdentifier)
                continue;
            answer.Sequence = Get16(icmp + 6);
            answer.Status = IpStatus::Success;
            answer.DataSize = static_cast<std::uint32_t>(icmpSize - 8);
            return answer;
        }
        // Only raw sockets read errors here: the offending request follows the header.
        if (!FRaw)
            continue;
        if (FIpv6) {
            // Its IPv6 header (40 bytes; a request of ours carries no extension header).
            if (icmpSize < 8 + 40 + 8 || icmp[8 + 6] != NextHeaderIcmp6)
                continue;
            const std::uint8_t* request = icmp + 8 + 40;
            if (request[0] != Echo6Request || Get16(request + 4) != FIdentifier)
                continue;
            answer.Sequence = Get16(request + 6);
            answer.Status = Icmp6ErrorToStatus(type, icmp[1]);
            return answer;
        }
        if (icmpSize < 8 + 20)
            continue;
        const std::uint8_t* inner = icmp + 8;
        const std::size_t innerIhl = (inner[0] & 0x0f) * 4u;
        if (inner[9] != IPPROTO_ICMP || innerIhl < 20 || icmpSize < 8 + innerIhl + 8)
            continue;
        const std::uint8_t* request = inner + innerIhl;
        if (request[0] != EchoRequest || Get16(request + 4) != FIdentifier)
            continue;
        answer.Sequence = Get16(request + 6);
        answer.Status = IcmpErrorToStatus(type, icmp[1]);
        return answer;
    }
    return std::nullopt;
}

std::optional<TIcmpAnswer> TIcmpSocket::TImpl::Receive(std::chrono::steady_clock::time_point Deadline)
{
    if (FHelper)
        return FHelper->Receive(Deadline);
    if (FFd < 0)
        return std::nullopt;
    for (;;) {
        // What is already waiting is read even when the deadline has passed: the caller
        // judges by the kernel's receive time.
        if (auto answer = ReadOne())
            return answer;
        const auto left = Deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return std::nullopt;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        pollfd p{FFd, POLLIN | POLLERR, 0};
        ppoll(&p, 1, &wait, nullptr);
    }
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
    return F->IsRaw();
}
TIcmpPath TIcmpSocket::Path() const
{
    return F->Path();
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

std::uint32_t TIcmpSocket::SendEcho6(const TIcmp6Destination& Destination, std::uint16_t Sequence,
                                     const std::uint8_t* Data, std::size_t Size,
                                     const TIcmpSendOptions& Options)
{
    return F->SendEcho6(Destination, Sequence, Data, Size, Options);
}

std::optional<TIcmpAnswer> TIcmpSocket::Receive(std::chrono::steady_clock::time_point Deadline)
{
    return F->Receive(Deadline);
}

int IcmpSocketDescriptor(const TIcmpSocket& Socket)
{
    return Socket.Platform().Descriptor();
}
