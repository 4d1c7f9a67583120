// The endpoint table against sockets the test opens itself on loopback: each shows with
// its protocol, family, addresses, ports, state, owner and user, through netlink and
// through the table files, and is gone once closed.
#include "net/EndpointTable.h"
#include "net/linux/EndpointTableSource.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Loopback sockets closed when the holder goes.
class TSockets
{
  public:
    ~TSockets()
    {
        for (int fd : FFds)
            ::close(fd);
    }
    // A socket of Type bound to Address (127.0.0.1 or ::1) on any free port.
    int Bound(int Type, const std::string& Address)
    {
        const bool v6 = Address.find(':') != std::string::npos;
        const int fd = Keep(::socket(v6 ? AF_INET6 : AF_INET, Type | SOCK_CLOEXEC, 0));
        sockaddr_storage a = Make(Address, 0);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), v6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in)) != 0)
            throw std::runtime_error("bind failed on " + Address);
        if (Type == SOCK_STREAM && ::listen(fd, 16) != 0)
            throw std::runtime_error("listen failed");
        return fd;
    }
    // A socket of Type on Address connected to Peer: {socket, accepted end for TCP or -1}.
    std::pair<int, int> Connected(int Type, int Peer, const std::string& Address)
    {
        // A UDP socket is bound first, so that it is in the table before it connects; a TCP
        // client gets its port from connect.
        const bool v6 = Address.find(':') != std::string::npos;
        const int c = Type == SOCK_DGRAM
                          ? Bound(SOCK_DGRAM, Address)
                          : Keep(::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_storage to{};
        socklen_t len = sizeof to;
        ::getsockname(Peer, reinterpret_cast<sockaddr*>(&to), &len);
        if (::connect(c, reinterpret_cast<sockaddr*>(&to), len) != 0)
            throw std::runtime_error("connect failed");
        if (Type != SOCK_STREAM)
            return {c, -1};
        return {c, Keep(::accept4(Peer, nullptr, nullptr, SOCK_CLOEXEC))};
    }
    void Close(int Fd)
    {
        ::close(Fd);
        std::erase(FFds, Fd);
    }

  private:
    int Keep(int Fd)
    {
        if (Fd < 0)
            throw std::runtime_error("socket failed");
        FFds.push_back(Fd);
        return Fd;
    }
    static sockaddr_storage Make(const std::string& Address, std::uint16_t Port)
    {
        sockaddr_storage s{};
        if (Address.find(':') != std::string::npos) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&s);
            a->sin6_family = AF_INET6;
            a->sin6_port = htons(Port);
            ::inet_pton(AF_INET6, Address.c_str(), &a->sin6_addr);
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&s);
            a->sin_family = AF_INET;
            a->sin_port = htons(Port);
            ::inet_pton(AF_INET, Address.c_str(), &a->sin_addr);
        }
        return s;
    }
    std::vector<int> FFds;
};

std::uint64_t InodeOf(int Fd)
{
    struct stat st {
    };
    ::fstat(Fd, &st);
    return st.st_ino;
}

std::uint16_t PortOf(int Fd, bool Remote = false)
{
    sockaddr_storage s{};
    socklen_t len = sizeof s;
    Remote ? ::getpeername(Fd, reinterpret_cast<sockaddr*>(&s), &len)
           : ::getsockname(Fd, reinterpret_cast<sockaddr*>(&s), &len);
    return ntohs(s.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&s)->sin6_port
                                         : reinterpret_cast<sockaddr_in*>(&s)->sin_port);
}

const TEndpoint* FindByInode(const TEndpointTable& Table, std::uint64_t Inode)
{
    for (const auto& e : Table.Endpoints)
        if (e.Inode == Inode)
            return &e;
    return nullptr;
}

std::string OwnProgramName()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string exe(path, n > 0 ? static_cast<std::size_t>(n) : 0);
    return exe.substr(exe.rfind('/') + 1);
}

std::string OwnUserName()
{
    const passwd* p = ::getpwuid(::geteuid());
    return p ? p->pw_name : std::to_string(::geteuid());
}

class EndpointTableSources : public testing::TestWithParam<TEndpointSource>
{
};

TEST_P(EndpointTableSources, ShowsEachOwnSocketWithItsFieldsAndOwner)
{
    TSockets s;
    const int tcp4 = s.Bound(SOCK_STREAM, "127.0.0.1");
    const int tcp6 = s.Bound(SOCK_STREAM, "::1");
    const auto [client4, accepted4] = s.Connected(SOCK_STREAM, tcp4, "127.0.0.1");
    const int udp4 = s.Bound(SOCK_DGRAM, "127.0.0.1");
    const int udp6 = s.Bound(SOCK_DGRAM, "::1");
    const int udp4c = s.Connected(SOCK_DGRAM, udp4, "127.0.0.1").first;
    const int udp6c = s.Connected(SOCK_DGRAM, udp6, "::1").first;

    struct Case {
        const char* What;
        int Fd;
        TEndpointProtocol Protocol;
        TEndpointFamily Family;
        const char* Local;
        const char* Remote;
        int Peer; // whose port is the remote port; -1: none
        const char* State;
        bool Listening;
    };
    const Case cases[] = {
        {"TCP listener", tcp4, TEndpointProtocol::Tcp, TEndpointFamily::Ipv4, "127.0.0.1", "0.0.0.0", -1,
         "LISTEN", true},
        {"TCP6 listener", tcp6, TEndpointProtocol::Tcp, TEndpointFamily::Ipv6, "::1", "::", -1, "LISTEN",
         true},
        {"TCP client", client4, TEndpointProtocol::Tcp, TEndpointFamily::Ipv4, "127.0.0.1", "127.0.0.1", tcp4,
         "ESTABLISHED", false},
        {"TCP accepted", accepted4, TEndpointProtocol::Tcp, TEndpointFamily::Ipv4, "127.0.0.1", "127.0.0.1",
         client4, "ESTABLISHED", false},
        {"UDP bound", udp4, TEndpointProtocol::Udp, TEndpointFamily::Ipv4, "127.0.0.1", "0.0.0.0", -1,
         "listening", true},
        {"UDP6 bound", udp6, TEndpointProtocol::Udp, TEndpointFamily::Ipv6, "::1", "::", -1, "listening",
         true},
        {"UDP connected", udp4c, TEndpointProtocol::Udp, TEndpointFamily::Ipv4, "127.0.0.1", "127.0.0.1",
         udp4, "connected", false},
        {"UDP6 connected", udp6c, TEndpointProtocol::Udp, TEndpointFamily::Ipv6, "::1", "::1", udp6,
         "connected", false},
    };

    TEndpointTable table;
    ASSERT_TRUE(ReadEndpointTable(table, GetParam()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TEndpoint* e = FindByInode(table, InodeOf(c.Fd));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Protocol, c.Protocol);
        EXPECT_EQ(e->Family, c.Family);
        EXPECT_EQ(EndpointAddressText(*e, false), c.Local);
        EXPECT_EQ(e->LocalPort, PortOf(c.Fd));
        EXPECT_EQ(EndpointAddressText(*e, true), c.Remote);
        EXPECT_EQ(e->RemotePort, c.Peer < 0 ? 0 : PortOf(c.Peer));
        EXPECT_EQ(EndpointStateText(*e), c.State);
        EXPECT_EQ(IsListeningEndpoint(*e), c.Listening);
        EXPECT_EQ(e->Pid, static_cast<std::uint32_t>(::getpid()));
        EXPECT_EQ(e->Program, OwnProgramName());
        EXPECT_EQ(e->Uid, ::geteuid());
        EXPECT_EQ(e->User, OwnUserName());
    }

    // Closed sockets leave the table; the others stay.
    const std::uint64_t udpInode = InodeOf(udp6c);
    const std::uint64_t listenerInode = InodeOf(tcp6);
    s.Close(udp6c);
    s.Close(tcp6);
    ASSERT_TRUE(ReadEndpointTable(table, GetParam()));
    EXPECT_EQ(FindByInode(table, udpInode), nullptr);
    EXPECT_EQ(FindByInode(table, listenerInode), nullptr);
    EXPECT_NE(FindByInode(table, InodeOf(udp4c)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sources, EndpointTableSources,
                         testing::Values(TEndpointSource::Auto, TEndpointSource::Netlink,
                                         TEndpointSource::ProcFiles),
                         [](const auto& Info) {
                             switch (Info.param) {
                             case TEndpointSource::Netlink:
                                 return std::string("Netlink");
                             case TEndpointSource::ProcFiles:
                                 return std::string("ProcFiles");
                             default:
                                 return std::string("Auto");
                             }
                         });

TEST(EndpointTable, OwnersAreVisibleToRootAndTheReasonIsGivenOtherwise)
{
    TEndpointTable table;
    ASSERT_TRUE(ReadEndpointTable(table));
    EXPECT_EQ(table.Owners.NotRoot, ::geteuid() != 0);
    EXPECT_EQ(table.Owners.Complete(), OwnerVisibilityText(table.Owners).empty());
    if (!table.Owners.Complete()) {
        EXPECT_NE(OwnerVisibilityText(table.Owners).find("unknown"), std::string::npos);
    }
}

TEST(EndpointTable, HidepidMountOptionHidesOtherUsersProcesses)
{
    const struct {
        const char* Mounts;
        bool Hidden;
    } cases[] = {
        {"proc /proc proc rw,nosuid,nodev,noexec,relatime 0 0\n", false},
        {"proc /proc proc rw,nosuid,nodev,noexec,relatime,hidepid=2 0 0\n", true},
        {"proc /proc proc rw,relatime,hidepid=invisible 0 0\n", true},
        {"proc /proc proc rw,relatime,hidepid=off 0 0\n", false},
        {"proc /proc proc rw,hidepid=2,hidepid=0 0 0\n", false},
        // another proc mount (a container's) says nothing about /proc
        {"proc /srv/jail/proc proc rw,hidepid=2 0 0\nproc /proc proc rw 0 0\n", false},
        {"tmpfs /proc tmpfs rw,hidepid=2 0 0\n", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MountsHideProcesses(c.Mounts), c.Hidden) << c.Mounts;
}

} // namespace
