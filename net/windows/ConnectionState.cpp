#include "net/ConnectionState.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <algorithm>
#include <utility>

namespace
{

// The adapters with their unicast and gateway addresses; each named by its adapter name
// (the system's fixed identifier).
struct TAdapters {
    std::vector<unsigned char> Buffer;
    const IP_ADAPTER_ADDRESSES* First = nullptr;
};

TAdapters ReadAdapters()
{
    TAdapters adapters;
    ULONG size = 16 * 1024;
    const ULONG flags = GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                        GAA_FLAG_SKIP_DNS_SERVER;
    for (int attempt = 0; attempt < 4; ++attempt) {
        adapters.Buffer.assign(size, 0);
        auto* first = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(adapters.Buffer.data());
        const ULONG rc = ::GetAdaptersAddresses(AF_INET, flags, nullptr, first, &size);
        if (rc == NO_ERROR) {
            adapters.First = first;
            return adapters;
        }
        if (rc != ERROR_BUFFER_OVERFLOW)
            break;
    }
    adapters.Buffer.clear();
    return adapters;
}

const IP_ADAPTER_ADDRESSES* Find(const TAdapters& Adapters, const std::string& Name)
{
    for (auto* a = Adapters.First; a; a = a->Next)
        if (a->AdapterName && Name == a->AdapterName)
            return a;
    return nullptr;
}

bool UpAndNotLoopback(const IP_ADAPTER_ADDRESSES& Adapter)
{
    return Adapter.OperStatus == IfOperStatusUp && Adapter.IfType != IF_TYPE_SOFTWARE_LOOPBACK;
}

std::string FirstIpv4(const IP_ADAPTER_ADDRESSES& Adapter)
{
    for (auto* u = Adapter.FirstUnicastAddress; u; u = u->Next) {
        const sockaddr* address = u->Address.lpSockaddr;
        if (address && address->sa_family == AF_INET) {
            char text[INET_ADDRSTRLEN] = {};
            if (::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                            sizeof text))
                return text;
        }
    }
    return {};
}

} // namespace

std::vector<std::string> SystemDefaultRouteInterfaces()
{
    // An adapter with an IPv4 gateway carries a default route; its IPv4 metric orders them.
    const TAdapters adapters = ReadAdapters();
    std::vector<std::pair<ULONG, std::string>> found;
    for (auto* a = adapters.First; a; a = a->Next) {
        for (auto* g = a->FirstGatewayAddress; g; g = g->Next)
            if (g->Address.lpSockaddr && g->Address.lpSockaddr->sa_family == AF_INET && a->AdapterName) {
                found.emplace_back(a->Ipv4Metric, a->AdapterName);
                break;
            }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& A, const auto& B) { return A.first < B.first; });
    std::vector<std::string> names;
    for (auto& f : found)
        names.push_back(std::move(f.second));
    return names;
}

bool InterfaceUpAndNotLoopback(const std::string& Name)
{
    const TAdapters adapters = ReadAdapters();
    const auto* adapter = Find(adapters, Name);
    return adapter && UpAndNotLoopback(*adapter);
}

std::string InterfaceIpv4Address(const std::string& Name)
{
    const TAdapters adapters = ReadAdapters();
    const auto* adapter = Find(adapters, Name);
    return adapter ? FirstIpv4(*adapter) : std::string();
}

std::string PrimaryInterfaceAddress()
{
    for (const auto& name : SystemDefaultRouteInterfaces()) {
        const std::string address = InterfaceIpv4Address(name);
        if (!address.empty())
            return address;
    }
    const TAdapters adapters = ReadAdapters();
    for (auto* a = adapters.First; a; a = a->Next)
        if (UpAndNotLoopback(*a)) {
            const std::string address = FirstIpv4(*a);
            if (!address.empty())
                return address;
        }
    return {};
}
