#include "net/Sockets.h"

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

int SystemFamily(TAddressFamily Family)
{
    switch (Family) {
    case TAddressFamily::Ipv4:
        return AF_INET;
    case TAddressFamily::Ipv6:
        return AF_INET6;
    default:
        return AF_UNSPEC;
    }
}

TLookupError LookupError(int Code)
{
    switch (Code) {
    case 0:
        return TLookupError::None;
    case EAI_NONAME:
        return TLookupError::NoName;
    case EAI_AGAIN:
        return TLookupError::TryAgain;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return TLookupError::NoData;
    default:
        return TLookupError::Failed;
    }
}

} // namespace

TLookupAnswer LookupFirstAddress(const std::string& Name, TAddressFamily Family)
{
    TLookupAnswer answer;
    // The resolver reads up to the first NUL: a name holding one would be looked up as a
    // different, shorter name.
    if (Name.empty() || Name.find('\0') != std::string::npos) {
        answer.Error = TLookupError::NoName;
        return answer;
    }
    addrinfo hints{};
    hints.ai_family = SystemFamily(Family);
    hints.ai_socktype = SOCK_STREAM; // one entry per address rather than one per socket type
    TAddrInfoList found;
    const int rc = ::getaddrinfo(Name.c_str(), nullptr, &hints, &found.List);
    answer.Error = LookupError(rc);
    if (rc != 0)
        return answer;
    if (!found.List || !found.List->ai_addr) {
        answer.Error = TLookupError::NoData;
        return answer;
    }
    char text[INET6_ADDRSTRLEN] = {};
    if (found.List->ai_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(found.List->ai_addr);
        ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        answer.Family = TAddressFamily::Ipv6;
    } else {
        const auto* in = reinterpret_cast<const sockaddr_in*>(found.List->ai_addr);
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        answer.Ipv4 = in->sin_addr.s_addr;
    }
    answer.Text = text;
    return answer;
}

std::string RegisteredNameOf(std::uint32_t Address)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    std::memcpy(&address.sin_addr, &Address, sizeof Address);
    char host[NI_MAXHOST] = {};
    // Only a registered name will do: without NI_NAMEREQD the resolver would hand the
    // address text back.
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host, sizeof host, nullptr,
                      0, NI_NAMEREQD) != 0)
        return {};
    return host;
}

bool ParseIpv6Text(const std::string& Text, std::uint8_t (&Address)[16])
{
    in6_addr address{};
    if (::inet_pton(AF_INET6, Text.c_str(), &address) != 1)
        return false;
    std::memcpy(Address, &address, sizeof Address);
    return true;
}

std::string Ipv6AddressText(const std::uint8_t (&Address)[16])
{
    // inet_ntop writes the RFC 5952 form: lower case, no leading zeros, the longest run of
    // two or more zero groups (the first of equal runs) as "::", ::ffff:a.b.c.d for mapped.
    char buf[INET6_ADDRSTRLEN];
    if (!::inet_ntop(AF_INET6, Address, buf, sizeof buf))
        return {};
    return buf;
}

int ResolveTcpEndpoint(const char* Node, const std::string& Port, TAddressFamily Family, bool Passive,
                       TSocketEndpoint& Endpoint)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    if (Passive)
        hints.ai_flags = AI_PASSIVE;
    hints.ai_family = SystemFamily(Family);
    TAddrInfoList found;
    const int rc = ::getaddrinfo(Node, Port.c_str(), &hints, &found.List);
    if (rc != 0 || !found.List || found.List->ai_addrlen > sizeof Endpoint.Bytes)
        return rc != 0 ? rc : EAI_NONAME;
    const addrinfo* a = found.List;
    Endpoint.Family = a->ai_family == AF_INET6 ? TAddressFamily::Ipv6 : TAddressFamily::Ipv4;
    std::memcpy(Endpoint.Bytes, a->ai_addr, a->ai_addrlen);
    Endpoint.Length = a->ai_addrlen;
    return 0;
}

void SetEndpointPort(TSocketEndpoint& Endpoint, std::uint16_t Port)
{
    if (Endpoint.Family == TAddressFamily::Ipv6) {
        sockaddr_in6 address{};
        std::memcpy(&address, Endpoint.Bytes, sizeof address);
        address.sin6_port = htons(Port);
        std::memcpy(Endpoint.Bytes, &address, sizeof address);
    } else {
        sockaddr_in address{};
        std::memcpy(&address, Endpoint.Bytes, sizeof address);
        address.sin_port = htons(Port);
        std::memcpy(Endpoint.Bytes, &address, sizeof address);
    }
}

int OpenTcpSocket(TAddressFamily Family, TSocketHandle& Socket)
{
    const int fd = ::socket(SystemFamily(Family), SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return errno;
    Socket = fd;
    return 0;
}

int BindSocket(TSocketHandle Socket, const TSocketEndpoint& Endpoint)
{
    if (::bind(static_cast<int>(Socket), reinterpret_cast<const sockaddr*>(Endpoint.Bytes),
               Endpoint.Length) != 0)
        return errno;
    return 0;
}

int ListenOnSocket(TSocketHandle Socket)
{
    return ::listen(static_cast<int>(Socket), SOMAXCONN) == 0 ? 0 : errno;
}

std::uint16_t SocketLocalPort(TSocketHandle Socket)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(static_cast<int>(Socket), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return 0;
}

void CloseSocketHandle(TSocketHandle Socket)
{
    ::close(static_cast<int>(Socket));
}

TSocketErrorKind SocketErrorKind(int Code)
{
    if (Code == EADDRINUSE)
        return TSocketErrorKind::AddressInUse;
    if (Code == EACCES || Code == EPERM)
        return TSocketErrorKind::AccessDenied;
    return TSocketErrorKind::Other;
}

std::string SocketErrorText(int Code)
{
    // The resolver's codes are negative, errno values positive.
    return Code < 0 ? std::string(::gai_strerror(Code)) : std::string(std::strerror(Code));
}

int NoNameErrorCode()
{
    return EAI_NONAME;
}

int BadSocketErrorCode()
{
    return EBADF;
}

int NoDestinationErrorCode()
{
    return EDESTADDRREQ;
}

int BindUdpSocket(const std::string& Address, std::uint16_t Port)
{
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
