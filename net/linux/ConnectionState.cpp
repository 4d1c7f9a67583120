#include "net/linux/ConnectionState.h"

#include "net/Ipv4Text.h"

#include <algorithm>
#include <arpa/inet.h>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sstream>

namespace
{

// getifaddrs' list, freed when it goes out of scope.
class TInterfaceList
{
  public:
    TInterfaceList()
    {
        if (getifaddrs(&FList) != 0)
            FList = nullptr;
    }
    ~TInterfaceList()
    {
        if (FList)
            freeifaddrs(FList);
    }
    TInterfaceList(const TInterfaceList&) = delete;
    TInterfaceList& operator=(const TInterfaceList&) = delete;
    const ifaddrs* First() const { return FList; }

  private:
    ifaddrs* FList = nullptr;
};

// Up and running: an interface that is switched on but has no carrier (a cable pulled,
// a peer gone) carries nothing.
bool UpAndNotLoopback(unsigned Flags)
{
    return (Flags & IFF_UP) && (Flags & IFF_RUNNING) && !(Flags & IFF_LOOPBACK);
}

std::string Ipv4Text(const sockaddr* Address)
{
    return DottedIpv4Text(reinterpret_cast<const sockaddr_in*>(Address)->sin_addr.s_addr);
}

} // namespace

std::vector<std::string> DefaultRouteInterfaces(const std::string& RouteTable)
{
    struct TRoute {
        std::string Interface;
        unsigned long Metric;
    };
    std::vector<TRoute> routes;
    std::istringstream table(RouteTable);
    std::string line;
    std::getline(table, line); // column titles
    while (std::getline(table, line)) {
        // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; numbers in hex.
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, refCount, use, metric, mask;
        if (!(fields >> name >> destination >> gateway >> flags >> refCount >> use >> metric >> mask))
            continue;
        try {
            if (std::stoul(destination, nullptr, 16) != 0 || std::stoul(mask, nullptr, 16) != 0)
                continue;
            if (!(std::stoul(flags, nullptr, 16) & RTF_UP))
                continue;
            routes.push_back({name, std::stoul(metric, nullptr, 10)});
        } catch (const std::exception&) {
            continue; // a malformed row is no route
        }
    }
    std::stable_sort(routes.begin(), routes.end(),
                     [](const TRoute& a, const TRoute& b) { return a.Metric < b.Metric; });
    std::vector<std::string> names;
    for (const auto& r : routes)
        if (std::find(names.begin(), names.end(), r.Interface) == names.end())
            names.push_back(r.Interface);
    return names;
}

std::vector<std::string> SystemDefaultRouteInterfaces()
{
    std::ifstream file("/proc/net/route");
    if (!file)
        return {};
    std::ostringstream text;
    text << file.rdbuf();
    return DefaultRouteInterfaces(text.str());
}

bool InterfaceUpAndNotLoopback(const std::string& Name)
{
    TInterfaceList list;
    for (const ifaddrs* i = list.First(); i; i = i->ifa_next)
        if (i->ifa_name && Name == i->ifa_name)
            return UpAndNotLoopback(i->ifa_flags);
    return false;
}

std::string InterfaceIpv4Address(const std::string& Name)
{
    TInterfaceList list;
    for (const ifaddrs* i = list.First(); i; i = i->ifa_next)
        if (i->ifa_name && Name == i->ifa_name && i->ifa_addr && i->ifa_addr->sa_family == AF_INET)
            return Ipv4Text(i->ifa_addr);
    return {};
}

std::string PrimaryInterfaceAddress()
{
    for (const auto& name : SystemDefaultRouteInterfaces()) {
        if (!InterfaceUpAndNotLoopback(name))
            continue;
        if (auto address = InterfaceIpv4Address(name); !address.empty())
            return address;
    }
    TInterfaceList list;
    for (const ifaddrs* i = list.First(); i; i = i->ifa_next)
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET && UpAndNotLoopback(i->ifa_flags))
            return Ipv4Text(i->ifa_addr);
    return {};
}
