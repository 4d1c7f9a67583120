#include "net/linux/SockDiag.h"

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

void ReadEntry(const nlmsghdr* Header, std::vector<TInetDiagEntry>& Entries)
{
    if (Header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
        return;
    const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(Header));
    TInetDiagEntry& e = Entries.emplace_back();
    e.Family = m->idiag_family;
    e.State = m->idiag_state;
    e.LocalPort = m->id.idiag_sport; // the kernel sends ports and addresses in network order
    e.RemotePort = m->id.idiag_dport;
    std::memcpy(e.Local, m->id.idiag_src, sizeof e.Local);
    std::memcpy(e.Remote, m->id.idiag_dst, sizeof e.Remote);
    e.Inode = m->idiag_inode;
    int left = static_cast<int>(Header->nlmsg_len - NLMSG_LENGTH(sizeof(inet_diag_msg)));
    for (auto* a = reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(m) + NLMSG_ALIGN(sizeof *m));
         RTA_OK(a, left); a = RTA_NEXT(a, left))
        if (a->rta_type == INET_DIAG_SKV6ONLY && RTA_PAYLOAD(a) >= 1)
            e.V6Only = *static_cast<const std::uint8_t*>(RTA_DATA(a)) != 0;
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
        int left = static_cast<int>(n);
        for (auto* h = reinterpret_cast<const nlmsghdr*>(buffer.data()); NLMSG_OK(h, left);
             h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_seq != message.Header.nlmsg_seq)
                continue;
            if (h->nlmsg_type == NLMSG_DONE) {
                // A dump that failed on the kernel's side ends with a negative error here.
                if (h->nlmsg_len >= NLMSG_LENGTH(sizeof(int)) && *static_cast<const int*>(NLMSG_DATA(h)) < 0)
                    return fail();
                return true;
            }
            if (h->nlmsg_type == NLMSG_ERROR)
                return fail(); // refused: no handler for this family or protocol, or not permitted
            if (h->nlmsg_type == SOCK_DIAG_BY_FAMILY)
                ReadEntry(h, Entries);
        }
    }
}
