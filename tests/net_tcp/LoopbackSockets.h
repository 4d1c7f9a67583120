#pragma once
// Real loopback sockets for the TCP table and port scan tests: listeners, connections
// and their accepted ends, all closed when the holder goes.
#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

class TLoopbackSockets
{
  public:
    TLoopbackSockets() = default;
    TLoopbackSockets(const TLoopbackSockets&) = delete;
    TLoopbackSockets& operator=(const TLoopbackSockets&) = delete;
    ~TLoopbackSockets() { CloseAll(); }

    // A listener on Address (127.x.y.z) and Port (0: any free one); returns its fd.
    int Listen(const std::string& Address = "127.0.0.1", std::uint16_t Port = 0)
    {
        int fd = Keep(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in a = Make(Address, Port);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4096) != 0)
            throw std::runtime_error("listen failed on " + Address);
        return fd;
    }

    // Connects from FromAddress (any port) to the listener and accepts: {client fd, accepted fd}.
    std::pair<int, int> Connect(int Listener, const std::string& FromAddress = "127.0.0.1")
    {
        int c = Keep(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in from = Make(FromAddress, 0);
        if (::bind(c, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
            throw std::runtime_error("bind failed");
        sockaddr_in to{};
        socklen_t len = sizeof to;
        ::getsockname(Listener, reinterpret_cast<sockaddr*>(&to), &len);
        if (::connect(c, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            throw std::runtime_error("connect failed");
        int s = Keep(::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC));
        return {c, s};
    }

    // An IPv6 listener on Address ("::" or "::1"), IPV6_V6ONLY as given; returns its fd.
    int Listen6(const std::string& Address, bool V6Only, std::uint16_t Port = 0)
    {
        int fd = Keep(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const int only = V6Only ? 1 : 0;
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(Port);
        ::inet_pton(AF_INET6, Address.c_str(), &a.sin6_addr);
        if (::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only) != 0 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4096) != 0)
            throw std::runtime_error("listen failed on " + Address);
        return fd;
    }

    // Connects to the listener's port on Address (127.x.y.z or ::1, also an IPv4 address
    // for a dual-stack listener) and accepts: {client fd, accepted fd}.
    std::pair<int, int> ConnectTo(int Listener, const std::string& Address)
    {
        const std::uint16_t port = LocalPort(Listener);
        int c = -1;
        int rc = -1;
        if (Address.find(':') != std::string::npos) {
            c = Keep(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
            sockaddr_in6 to{};
            to.sin6_family = AF_INET6;
            to.sin6_port = htons(port);
            ::inet_pton(AF_INET6, Address.c_str(), &to.sin6_addr);
            rc = ::connect(c, reinterpret_cast<sockaddr*>(&to), sizeof to);
        } else {
            c = Keep(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
            sockaddr_in to = Make(Address, port);
            rc = ::connect(c, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        if (rc != 0)
            throw std::runtime_error("connect failed to " + Address);
        int s = Keep(::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC));
        return {c, s};
    }

    // Closes one socket now (for a TIME_WAIT row: close the connecting end first).
    void Close(int Fd)
    {
        for (auto& f : FFds)
            if (f == Fd) {
                ::close(f);
                f = -1;
            }
    }

    void CloseAll()
    {
        for (int f : FFds)
            if (f >= 0)
                ::close(f);
        FFds.clear();
    }

    // Closes everything with a reset, so no endpoint is left waiting in TIME_WAIT.
    void ResetAll()
    {
        const linger abort{1, 0};
        for (int f : FFds)
            if (f >= 0)
                ::setsockopt(f, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        CloseAll();
    }

    static std::uint16_t LocalPort(int Fd)
    {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        ::getsockname(Fd, reinterpret_cast<sockaddr*>(&a), &len);
        if (a.ss_family == AF_INET6)
            return ntohs(reinterpret_cast<const sockaddr_in6*>(&a)->sin6_port);
        return ntohs(reinterpret_cast<const sockaddr_in*>(&a)->sin_port);
    }

    // A port that was free a moment ago on 127.0.0.1.
    static std::uint16_t FreePort()
    {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Make("127.0.0.1", 0);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        std::uint16_t port = LocalPort(fd);
        ::close(fd);
        return port;
    }

  private:
    int Keep(int Fd)
    {
        if (Fd < 0)
            throw std::runtime_error("socket call failed");
        FFds.push_back(Fd);
        return Fd;
    }
    static sockaddr_in Make(const std::string& Address, std::uint16_t Port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(Port);
        ::inet_pton(AF_INET, Address.c_str(), &a.sin_addr);
        return a;
    }
    std::vector<int> FFds;
};
