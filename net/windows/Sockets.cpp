#include "net/Sockets.h"

#include "net/windows/WideText.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

namespace
{

// Frees the resolver's answer on every way out.
struct TAddrInfoList {
    ADDRINFOW* List = nullptr;
    ~TAddrInfoList()
    {
        if (List)
            ::FreeAddrInfoW(List);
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
    case WSAHOST_NOT_FOUND:
        return TLookupError::NoName;
    case WSATRY_AGAIN:
        return TLookupError::TryAgain;
    case WSANO_DATA:
        return TLookupError::NoData;
    default:
        return TLookupError::Failed;
    }
}

// The resolver's wide call; a name goes as UTF-16, so any name a user types is looked up
// as typed.
int Resolve(const char* Node, const char* Service, const ADDRINFOW& Hints, TAddrInfoList& Found)
{
    if (!WinsockReady())
        return WSANOTINITIALISED;
    const std::wstring node = Node ? WideFromUtf8(Node) : std::wstring();
    const std::wstring service = Service ? WideFromUtf8(Service) : std::wstring();
    return ::GetAddrInfoW(Node ? node.c_str() : nullptr, Service ? service.c_str() : nullptr, &Hints,
                          &Found.List);
}

std::string AddressText(int Family, const void* Address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (!::inet_ntop(Family, Address, text, sizeof text))
        return {};
    return text;
}

} // namespace

TLookupAnswer LookupFirstAddress(const std::string& Name, TAddressFamily Family)
{
    TLookupAnswer answer;
    if (Name.empty() || Name.find('\0') != std::string::npos) {
        answer.Error = TLookupError::NoName;
        return answer;
    }
    ADDRINFOW hints{};
    hints.ai_family = SystemFamily(Family);
    hints.ai_socktype = SOCK_STREAM; // one entry per address rather than one per socket type
    TAddrInfoList found;
    const int rc = Resolve(Name.c_str(), nullptr, hints, found);
    answer.Error = LookupError(rc);
    if (rc != 0)
        return answer;
    if (!found.List || !found.List->ai_addr) {
        answer.Error = TLookupError::NoData;
        return answer;
    }
    if (found.List->ai_family == AF_INET6) {
        answer.Text =
            AddressText(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(found.List->ai_addr)->sin6_addr);
        answer.Family = TAddressFamily::Ipv6;
    } else {
        const auto* in = reinterpret_cast<const sockaddr_in*>(found.List->ai_addr);
        answer.Text = AddressText(AF_INET, &in->sin_addr);
        answer.Ipv4 = in->sin_addr.s_addr;
    }
    return answer;
}

std::string RegisteredNameOf(std::uint32_t Address)
{
    if (!WinsockReady())
        return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    std::memcpy(&address.sin_addr, &Address, sizeof Address);
    wchar_t host[NI_MAXHOST] = {};
    // Only a registered name will do: without NI_NAMEREQD the resolver would hand the
    // address text back.
    if (::GetNameInfoW(reinterpret_cast<const sockaddr*>(&address), sizeof address, host, NI_MAXHOST, nullptr,
                       0, NI_NAMEREQD) != 0)
        return {};
    return Utf8FromWide(host);
}

bool ParseIpv6Text(const std::string& Text, std::uint8_t (&Address)[16])
{
    in6_addr address{};
    if (Text.find('\0') != std::string::npos || ::inet_pton(AF_INET6, Text.c_str(), &address) != 1)
        return false;
    std::memcpy(Address, &address, sizeof Address);
    return true;
}

std::string Ipv6AddressText(const std::uint8_t (&Address)[16])
{
    return AddressText(AF_INET6, Address);
}

int ResolveTcpEndpoint(const char* Node, const std::string& Port, TAddressFamily Family, bool Passive,
                       TSocketEndpoint& Endpoint)
{
    ADDRINFOW hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    if (Passive)
        hints.ai_flags = AI_PASSIVE;
    hints.ai_family = SystemFamily(Family);
    TAddrInfoList found;
    const int rc = Resolve(Node, Port.c_str(), hints, found);
    if (rc != 0 || !found.List || found.List->ai_addrlen > sizeof Endpoint.Bytes)
        return rc != 0 ? rc : WSAHOST_NOT_FOUND;
    const ADDRINFOW* a = found.List;
    Endpoint.Family = a->ai_family == AF_INET6 ? TAddressFamily::Ipv6 : TAddressFamily::Ipv4;
    std::memcpy(Endpoint.Bytes, a->ai_addr, a->ai_addrlen);
    Endpoint.Length = static_cast<std::uint32_t>(a->ai_addrlen);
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
    if (!WinsockReady())
        return WSANOTINITIALISED;
    // Not inherited by console children, as close-on-exec does on Linux.
    const SOCKET s =
        ::WSASocketW(SystemFamily(Family), SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        return ::WSAGetLastError();
    // A port another socket holds is refused, as on Linux: no sharing of a port in use.
    BOOL exclusive = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                 sizeof exclusive);
    Socket = static_cast<TSocketHandle>(s);
    return 0;
}

int BindSocket(TSocketHandle Socket, const TSocketEndpoint& Endpoint)
{
    if (::bind(static_cast<SOCKET>(Socket), reinterpret_cast<const sockaddr*>(Endpoint.Bytes),
               static_cast<int>(Endpoint.Length)) != 0)
        return ::WSAGetLastError();
    return 0;
}

int ListenOnSocket(TSocketHandle Socket)
{
    return ::listen(static_cast<SOCKET>(Socket), SOMAXCONN) == 0 ? 0 : ::WSAGetLastError();
}

std::uint16_t SocketLocalPort(TSocketHandle Socket)
{
    sockaddr_storage address{};
    int length = sizeof address;
    if (::getsockname(static_cast<SOCKET>(Socket), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return 0;
}

void CloseSocketHandle(TSocketHandle Socket)
{
    ::closesocket(static_cast<SOCKET>(Socket));
}

TSocketErrorKind SocketErrorKind(int Code)
{
    if (Code == WSAEADDRINUSE)
        return TSocketErrorKind::AddressInUse;
    // Also a port another socket holds for its exclusive use, or one the system reserves.
    if (Code == WSAEACCES)
        return TSocketErrorKind::AccessDenied;
    return TSocketErrorKind::Other;
}

std::string SocketErrorText(int Code)
{
    return SystemErrorText(static_cast<unsigned long>(Code));
}

int NoNameErrorCode()
{
    return WSAHOST_NOT_FOUND;
}

int BadSocketErrorCode()
{
    return WSAENOTSOCK;
}

int NoDestinationErrorCode()
{
    return WSAEDESTADDRREQ;
}

int BindUdpSocket(const std::string& Address, std::uint16_t Port)
{
    ADDRINFOW hints{};
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    TAddrInfoList found;
    const int rc = Resolve(Address.c_str(), std::to_string(Port).c_str(), hints, found);
    if (rc != 0 || !found.List)
        return rc != 0 ? rc : WSAHOST_NOT_FOUND;
    const ADDRINFOW* a = found.List;
    const SOCKET s =
        ::WSASocketW(a->ai_family, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        return ::WSAGetLastError();
    BOOL exclusive = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                 sizeof exclusive);
    const int error = ::bind(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0 ? 0 : ::WSAGetLastError();
    ::closesocket(s);
    return error;
}
