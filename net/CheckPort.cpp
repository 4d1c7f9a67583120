#include "net/CheckPort.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// Frees the resolver's answer on every way out.
struct TAddrInfoList {
    addrinfo* List = nullptr;
    ~TAddrInfoList()
    {
        if (List)
            ::freeaddrinfo(List);
    }
};

// The family an address literal names (dotted IPv4, or IPv6 text); 0 for a name.
int NumericFamily(const std::string& Ip)
{
    in6_addr v6{};
    if (IsNumericIPv4(Ip))
        return AF_INET;
    if (::inet_pton(AF_INET6, Ip.c_str(), &v6) == 1)
        return AF_INET6;
    return 0;
}

// The address a probe binds for Ip and Port, in Found: Family 0 asks IPv4 first, then
// IPv6. 0, or the resolver's error.
int ResolveBindAddress(const std::string& Ip, const std::string& Port, int Family, TAddrInfoList& Found)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    const char* node = Ip.c_str();
    if (Ip == "0.0.0.0" || Ip == "::0") {
        node = nullptr;
        hints.ai_flags = AI_PASSIVE;
    } else if (Ip == "127.0.0.1" || Ip == "::1") {
        node = nullptr; // the family's loopback address
    }
    int rc = 0;
    if (Family != 0) {
        hints.ai_family = Family;
        rc = ::getaddrinfo(node, Port.c_str(), &hints, &Found.List);
    } else {
        // A name: IPv4 is asked first, IPv6 second.
        hints.ai_family = AF_INET;
        rc = ::getaddrinfo(node, Port.c_str(), &hints, &Found.List);
        if (rc != 0) {
            hints.ai_family = AF_INET6;
            rc = ::getaddrinfo(node, Port.c_str(), &hints, &Found.List);
        }
    }
    if (rc == 0 && !Found.List)
        rc = EAI_NONAME;
    return rc;
}

} // namespace

TBlockingTcpSocket::~TBlockingTcpSocket()
{
    CloseSocket();
}

void TBlockingTcpSocket::Bind(const std::string& Ip, const std::string& Port)
{
    FLastError = 0;
    // The wildcard address with port 0 makes no socket at all, so a later Listen fails.
    if (FSocket < 0 && FFamily == 0 && Ip == "0.0.0.0" && Port == "0")
        return;

    // An empty text names no address; it never goes to the resolver.
    if (Ip.empty()) {
        FLastError = EAI_NONAME;
        return;
    }
    const int family = FSocket < 0 && FFamily == 0 ? NumericFamily(Ip) : FFamily;
    TAddrInfoList found;
    const int rc = ResolveBindAddress(Ip, Port, family, found);
    if (rc != 0) {
        FLastError = rc;
        return;
    }
    const addrinfo* a = found.List;
    if (FSocket < 0) {
        FSocket = ::socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
        if (FSocket < 0) {
            FLastError = errno;
            return;
        }
        FFamily = a->ai_family;
    }
    if (::bind(FSocket, a->ai_addr, a->ai_addrlen) != 0) {
        FLastError = errno;
        return;
    }
    FBound = true;
}

void TBlockingTcpSocket::Listen()
{
    FListening = false;
    if (FSocket < 0) {
        FLastError = EBADF;
        return;
    }
    // Linux's listen binds an unbound socket to the wildcard address on a port of its own
    // choice: after a failed bind that would open a listener on every interface.
    if (!FBound) {
        if (FLastError == 0)
            FLastError = EDESTADDRREQ;
        return;
    }
    if (::listen(FSocket, SOMAXCONN) != 0) {
        FLastError = errno;
        return;
    }
    FLastError = 0;
    FListening = true;
}

std::uint16_t TBlockingTcpSocket::LocalPort() const
{
    if (FSocket < 0)
        return 0;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return 0;
}

void TBlockingTcpSocket::CloseSocket()
{
    // A listening socket has no sending direction to shut down and no input to drain,
    // so closing it is all there is to do.
    if (FSocket >= 0) {
        ::close(FSocket);
        FSocket = -1;
    }
    FBound = false;
    FListening = false;
}

bool PortIsOpen(std::uint16_t Port, const std::string& Address)
{
    return ListenError(Port, Address) == 0;
}

int ListenError(std::uint16_t Port, const std::string& Address, bool Udp)
{
    if (!Udp) {
        TBlockingTcpSocket socket;
        socket.Bind(Address, std::to_string(Port));
        socket.Listen();
        if (socket.Bound() && socket.Listening() && socket.LastError() == 0)
            return 0;
        return socket.LastError() != 0 ? socket.LastError() : EBADF;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    TAddrInfoList found;
    const int rc = ::getaddrinfo(Address.c_str(), std::to_string(Port).c_str(), &hints, &found.List);
    if (rc != 0 || !found.List)
        return rc != 0 ? rc : EAI_NONAME;
    const addrinfo* a = found.List;
    const int fd = ::socket(a->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0)
        return errno;
    const int error = ::bind(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

TPortProbe::~TPortProbe()
{
    if (FSpare >= 0)
        ::close(FSpare);
}

int TPortProbe::ListenError(std::uint16_t Port, const std::string& Address)
{
    // A name may resolve differently from one probe to the next, and port 0 has rules of
    // its own: those take the single probe.
    const int family = NumericFamily(Address);
    if (Port == 0 || family == 0)
        return ::ListenError(Port, Address);
    if (!FHasAddress || Address != FAddressText || family != FFamily) {
        FAddressText = Address;
        FHasAddress = true;
        if (FSpare >= 0 && family != FFamily) {
            ::close(FSpare);
            FSpare = -1;
        }
        FFamily = family;
        TAddrInfoList found;
        FResolveError = ResolveBindAddress(Address, "0", family, found);
        if (FResolveError == 0 &&
            (found.List->ai_addrlen > sizeof FAddress || found.List->ai_family != family))
            FResolveError = EAI_FAMILY;
        if (FResolveError == 0) {
            std::memcpy(&FAddress, found.List->ai_addr, found.List->ai_addrlen);
            FAddressLength = found.List->ai_addrlen;
        }
    }
    if (FResolveError != 0)
        return FResolveError;
    if (family == AF_INET)
        reinterpret_cast<sockaddr_in*>(&FAddress)->sin_port = htons(Port);
    else
        reinterpret_cast<sockaddr_in6*>(&FAddress)->sin6_port = htons(Port);
    if (FSpare < 0)
        FSpare = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (FSpare < 0)
        return errno;
    // A socket whose bind failed holds nothing and serves the next probe.
    if (::bind(FSpare, reinterpret_cast<const sockaddr*>(&FAddress), FAddressLength) != 0)
        return errno;
    const int error = ::listen(FSpare, SOMAXCONN) == 0 ? 0 : errno;
    ::close(FSpare);
    FSpare = -1;
    return error;
}
