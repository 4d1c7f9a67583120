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
