#include "net/CheckPort.h"

#include <cerrno>

namespace
{

// The family an address literal names (dotted IPv4, or IPv6 text); Any for a name.
TAddressFamily NumericFamily(const std::string& Ip)
{
    std::uint8_t v6[16];
    if (IsNumericIPv4(Ip))
        return TAddressFamily::Ipv4;
    if (ParseIpv6Text(Ip, v6))
        return TAddressFamily::Ipv6;
    return TAddressFamily::Any;
}

// The address a probe binds for Ip and Port, in Endpoint: Family Any asks IPv4 first, then
// IPv6. 0, or the resolver's error.
int ResolveBindEndpoint(const std::string& Ip, const std::string& Port, TAddressFamily Family,
                        TSocketEndpoint& Endpoint)
{
    const char* node = Ip.c_str();
    bool passive = false;
    if (Ip == "0.0.0.0" || Ip == "::0") {
        node = nullptr;
        passive = true;
    } else if (Ip == "127.0.0.1" || Ip == "::1") {
        node = nullptr; // the family's loopback address
    }
    if (Family != TAddressFamily::Any)
        return ResolveTcpEndpoint(node, Port, Family, passive, Endpoint);
    // A name: IPv4 is asked first, IPv6 second.
    const int rc = ResolveTcpEndpoint(node, Port, TAddressFamily::Ipv4, passive, Endpoint);
    return rc == 0 ? 0 : ResolveTcpEndpoint(node, Port, TAddressFamily::Ipv6, passive, Endpoint);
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
    if (FSocket == NoSocketHandle && FFamily == TAddressFamily::Any && Ip == "0.0.0.0" && Port == "0")
        return;

    // An empty text names no address; it never goes to the resolver.
    if (Ip.empty()) {
        FLastError = NoNameErrorCode();
        return;
    }
    const TAddressFamily family =
        FSocket == NoSocketHandle && FFamily == TAddressFamily::Any ? NumericFamily(Ip) : FFamily;
    TSocketEndpoint endpoint;
    int rc = ResolveBindEndpoint(Ip, Port, family, endpoint);
    if (rc != 0) {
        FLastError = rc;
        return;
    }
    if (FSocket == NoSocketHandle) {
        if ((rc = OpenTcpSocket(endpoint.Family, FSocket)) != 0) {
            FSocket = NoSocketHandle;
            FLastError = rc;
            return;
        }
        FFamily = endpoint.Family;
    }
    if ((rc = BindSocket(FSocket, endpoint)) != 0) {
        FLastError = rc;
        return;
    }
    FBound = true;
}

void TBlockingTcpSocket::Listen()
{
    FListening = false;
    if (FSocket == NoSocketHandle) {
        FLastError = BadSocketErrorCode();
        return;
    }
    // Linux's listen binds an unbound socket to the wildcard address on a port of its own
    // choice: after a failed bind that would open a listener on every interface.
    if (!FBound) {
        if (FLastError == 0)
            FLastError = NoDestinationErrorCode();
        return;
    }
    if (const int rc = ListenOnSocket(FSocket); rc != 0) {
        FLastError = rc;
        return;
    }
    FLastError = 0;
    FListening = true;
}

std::uint16_t TBlockingTcpSocket::LocalPort() const
{
    return FSocket == NoSocketHandle ? 0 : SocketLocalPort(FSocket);
}

void TBlockingTcpSocket::CloseSocket()
{
    // A listening socket has no sending direction to shut down and no input to drain,
    // so closing it is all there is to do.
    if (FSocket != NoSocketHandle) {
        CloseSocketHandle(FSocket);
        FSocket = NoSocketHandle;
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
        return socket.LastError() != 0 ? socket.LastError() : BadSocketErrorCode();
    }
    return BindUdpSocket(Address, Port);
}

TPortProbe::~TPortProbe()
{
    if (FSpare != NoSocketHandle)
        CloseSocketHandle(FSpare);
}

int TPortProbe::ListenError(std::uint16_t Port, const std::string& Address)
{
    // A name may resolve differently from one probe to the next, and port 0 has rules of
    // its own: those take the single probe.
    const TAddressFamily family = NumericFamily(Address);
    if (Port == 0 || family == TAddressFamily::Any)
        return ::ListenError(Port, Address);
    if (!FHasAddress || Address != FAddressText || family != FFamily) {
        FAddressText = Address;
        FHasAddress = true;
        if (FSpare != NoSocketHandle && family != FFamily) {
            CloseSocketHandle(FSpare);
            FSpare = NoSocketHandle;
        }
        FFamily = family;
        FResolveError = ResolveBindEndpoint(Address, "0", family, FAddress);
        if (FResolveError == 0 && FAddress.Family != family)
            FResolveError = NoNameErrorCode();
    }
    if (FResolveError != 0)
        return FResolveError;
    SetEndpointPort(FAddress, Port);
    if (FSpare == NoSocketHandle) {
        if (const int rc = OpenTcpSocket(family, FSpare); rc != 0) {
            FSpare = NoSocketHandle;
            return rc;
        }
    }
    // A socket whose bind failed holds nothing and serves the next probe.
    if (const int rc = BindSocket(FSpare, FAddress); rc != 0)
        return rc;
    const int error = ListenOnSocket(FSpare);
    CloseSocketHandle(FSpare);
    FSpare = NoSocketHandle;
    return error;
}
