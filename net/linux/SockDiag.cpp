#include "net/linux/SockDiag.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace
{

// Every state the kernel's table files list (1 established .. 12 new SYN received); bound
// sockets that neither listen nor connect are left out there, so they are here too.
constexpr std::uint32_t AllListedStates = 0x1FFEu;
// Large enough for the kernel's biggest dump batch; a smaller buffer truncates messages.
constexpr std::size_t ReceiveBufferSize = 1 << 16; // bytes
constexpr time_t ReceiveTimeout = 5;               // s, a kernel that stops answering

class TNetlinkSocket
{
  public:
    TNetlinkSocket() : FFd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}
    ~TNetlinkSocket()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TNetlinkSocket(const TNetlinkSocket&) = delete;
    TNetlinkSocket& operator=(const TNetlinkSocket&) = delete;
    int Fd() const { return FFd; }

  private:
    int FFd;
};

// Every field is copied out, never read in place: a batch handed to the parser need not be
// aligned, and a length field is trusted only after it is checked against what is left.
template <typename T> T ReadAt(const unsigned char* At)
{
    T value;
    std::memcpy(&value, At, sizeof value);
    return value;
}

// The record of one socket: Message points at the netlink header, Length (its nlmsg_len) is
// already known to fit in the batch. False when the record or an attribute is cut short.
bool ReadEntry(const unsigned char* Message, std::size_t Length, TInetDiagEntry& Entry)
{
    if (Length < NLMSG_LENGTH(sizeof(inet_diag_msg)))
        return false;
    const auto m = ReadAt<inet_diag_msg>(Message + NLMSG_HDRLEN);
    Entry.Family = m.idiag_family;
    Entry.State = m.idiag_state;
    Entry.LocalPort = m.id.idiag_sport; // the kernel sends ports and addresses in network order
    Entry.RemotePort = m.id.idiag_dport;
    std::memcpy(Entry.Local, m.id.idiag_src, sizeof Entry.Local);
    std::memcpy(Entry.Remote, m.id.idiag_dst, sizeof Entry.Remote);
    Entry.Inode = m.idiag_inode;
    Entry.Uid = m.idiag_uid;
    // The attributes; fewer bytes than an attribute header at the end are padding.
    for (std::size_t at = NLMSG_LENGTH(NLMSG_ALIGN(sizeof m)); Length - at >= sizeof(rtattr);) {
        const auto a = ReadAt<rtattr>(Message + at);
        if (a.rta_len < sizeof(rtattr) || a.rta_len > Length - at)
            return false;
        if (a.rta_type == INET_DIAG_SKV6ONLY && a.rta_len > RTA_LENGTH(0))
            Entry.V6Only = Message[at + RTA_LENGTH(0)] != 0;
        at += RTA_ALIGN(a.rta_len);
        if (at >= Length)
            break;
    }
    return true;
}

} // namespace

bool DumpInetSockets(int Family, int Protocol, std::vector<TInetDiagEntry>& Entries)
{
    const std::size_t before = Entries.size();
    auto fail = [&] {
        Entries.resize(before);
        return false;
    };
    TNetlinkSocket nl;
    if (nl.Fd() < 0)
        return false;
    const timeval timeout{ReceiveTimeout, 0};
    ::setsockopt(nl.Fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    struct {
        nlmsghdr Header;
        inet_diag_req_v2 Request;
    } message{};
    message.Header.nlmsg_len = sizeof message;
    message.Header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.Header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.Header.nlmsg_seq = 1;
    message.Request.sdiag_family = static_cast<std::uint8_t>(Family);
    message.Request.sdiag_protocol = static_cast<std::uint8_t>(Protocol);
    message.Request.idiag_states = AllListedStates;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(nl.Fd(), &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(sizeof message))
        return false;

    // One buffer for the whole dump; entries are written straight into the caller's vector.
    std::vector<char> buffer(ReceiveBufferSize);
    for (;;) {
        iovec io{buffer.data(), buffer.size()};
        msghdr received{};
        received.msg_iov = &io;
        received.msg_iovlen = 1;
        ssize_t n = ::recvmsg(nl.Fd(), &received, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || (received.msg_flags & MSG_TRUNC))
            return fail();
        switch (ParseSockDiagBatch(buffer.data(), static_cast<std::size_t>(n), message.Header.nlmsg_seq,
                                   Entries)) {
        case TSockDiagParse::More:
            continue;
        case TSockDiagParse::Done:
            return true;
        case TSockDiagParse::Refused: // no handler for this family or protocol, or not permitted
        case TSockDiagParse::Malformed:
            return fail();
        }
    }
}

TSockDiagParse ParseSockDiagBatch(const void* Data, std::size_t Size, std::uint32_t Sequence,
                                  std::vector<TInetDiagEntry>& Entries)
{
    const auto* bytes = static_cast<const unsigned char*>(Data);
    const std::size_t before = Entries.size();
    auto fail = [&](TSockDiagParse Result) {
        Entries.resize(before);
        return Result;
    };
    for (std::size_t at = 0; at < Size;) {
        if (Size - at < NLMSG_HDRLEN)
            return fail(TSockDiagParse::Malformed);
        const auto h = ReadAt<nlmsghdr>(bytes + at);
        if (h.nlmsg_len < NLMSG_HDRLEN || h.nlmsg_len > Size - at)
            return fail(TSockDiagParse::Malformed);
        if (h.nlmsg_seq == Sequence) {
            if (h.nlmsg_type == NLMSG_DONE) {
                // A dump that failed on the kernel's side ends with a negative error here.
                if (h.nlmsg_len >= NLMSG_LENGTH(sizeof(int)) && ReadAt<int>(bytes + at + NLMSG_HDRLEN) < 0)
                    return fail(TSockDiagParse::Refused);
                return TSockDiagParse::Done;
            }
            if (h.nlmsg_type == NLMSG_ERROR)
                return fail(TSockDiagParse::Refused);
            if (h.nlmsg_type == SOCK_DIAG_BY_FAMILY &&
                !ReadEntry(bytes + at, h.nlmsg_len, Entries.emplace_back()))
                return fail(TSockDiagParse::Malformed);
        }
        // The last message of a batch may lack its padding.
        at += std::min<std::size_t>(NLMSG_ALIGN(h.nlmsg_len), Size - at);
    }
    return TSockDiagParse::More;
}
