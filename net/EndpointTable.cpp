#include "net/EndpointTable.h"

#include "net/TcpTable.h"

#include <cstring>

std::string EndpointAddressText(const TEndpoint& E, bool Remote)
{
    const std::uint8_t* bytes = Remote ? E.RemoteAddress : E.LocalAddress;
    if (E.Family == TEndpointFamily::Ipv4) {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes, 4);
        return TcpRowAddressText(word);
    }
    std::uint8_t address[16];
    std::memcpy(address, bytes, 16);
    return TcpRow6AddressText(address);
}

namespace
{
bool AllZero(const std::uint8_t* Bytes, std::size_t Count)
{
    for (std::size_t i = 0; i < Count; ++i)
        if (Bytes[i] != 0)
            return false;
    return true;
}

bool IsV4Mapped(const std::uint8_t* Address)
{
    return AllZero(Address, 10) && Address[10] == 0xFF && Address[11] == 0xFF;
}

// The IPv4 address an IPv6 one carries (mapped) in the first four bytes; 0.0.0.0 otherwise.
void ToIpv4(std::uint8_t* Address)
{
    std::uint8_t v4[4] = {};
    if (IsV4Mapped(Address))
        std::memcpy(v4, Address + 12, 4);
    std::memset(Address, 0, 16);
    std::memcpy(Address, v4, 4);
}
} // namespace

TEndpoint Ipv4View(const TEndpoint& E)
{
    if (E.Family != TEndpointFamily::Ipv6 ||
        !(IsV4Mapped(E.LocalAddress) || (AllZero(E.LocalAddress, 16) && !E.V6Only)))
        return E;
    TEndpoint view = E;
    view.Family = TEndpointFamily::Ipv4;
    ToIpv4(view.LocalAddress);
    ToIpv4(view.RemoteAddress);
    return view;
}

std::string EndpointStateText(const TEndpoint& E)
{
    if (E.Protocol == TEndpointProtocol::Udp)
        return E.State == UdpStateConnected ? "connected" : "listening";
    return TcpStateText(E.State);
}

bool IsListeningEndpoint(const TEndpoint& E)
{
    return E.Protocol == TEndpointProtocol::Udp ? E.State == UdpStateListening : E.State == TcpStateListen;
}

std::string OwnerVisibilityText(const TOwnerVisibility& Owners)
{
    if (Owners.NotRoot && Owners.HiddenProcesses)
        return "Owners of other users' endpoints are unknown: Quillo is not running as root and /proc is "
               "mounted with hidepid.";
    if (Owners.NotRoot)
        return "Owners of other users' endpoints are unknown: Quillo is not running as root.";
    if (Owners.HiddenProcesses)
        return "Owners of other users' endpoints are unknown: /proc is mounted with hidepid.";
    return {};
}
