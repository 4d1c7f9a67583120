// The main routing table from /proc/net/route, the neighbour table limits from
// /proc/sys/net/ipv4/neigh/default/.
#include "net/LinkRoutes.h"

#include <arpa/inet.h>
#include <fstream>
#include <net/route.h>
#include <sstream>
#include <string>

namespace
{
long ReadNumber(const char* Path, long Fallback)
{
    std::ifstream in(Path);
    long value = 0;
    return in >> value && value > 0 ? value : Fallback;
}
} // namespace

TLinkRoutes TLinkRoutes::Read()
{
    TLinkRoutes routes;
    // Where the limit cannot be read (a namespace of another user), the kernel's default.
    const long thresh3 = ReadNumber("/proc/sys/net/ipv4/neigh/default/gc_thresh3", 1024);
    routes.UnresolvedLimit = static_cast<std::size_t>(thresh3 / 2 > 8 ? thresh3 / 2 : 8);
    // Resolution gives up after mcast_solicit (plus app_solicit) tries retrans_time_ms apart;
    // one more second covers the timer's slack.
    const long solicit = ReadNumber("/proc/sys/net/ipv4/neigh/default/mcast_solicit", 3) +
                         ReadNumber("/proc/sys/net/ipv4/neigh/default/app_solicit", 0);
    const long retrans = ReadNumber("/proc/sys/net/ipv4/neigh/default/retrans_time_ms", 1000);
    routes.ResolveHold = std::chrono::milliseconds(solicit * retrans + 1000);

    std::ifstream table("/proc/net/route");
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string name;
        unsigned long destination = 0, gateway = 0, mask = 0;
        unsigned flags = 0;
        int refs = 0, use = 0, metric = 0;
        if (!(fields >> name >> std::hex >> destination >> gateway >> flags >> std::dec >> refs >> use >>
              metric >> std::hex >> mask))
            continue;
        if (!(flags & RTF_UP))
            continue;
        TRoute route;
        route.Network = ntohl(static_cast<std::uint32_t>(destination));
        route.Mask = ntohl(static_cast<std::uint32_t>(mask));
        route.Metric = metric;
        route.Link = !(flags & (RTF_GATEWAY | RTF_REJECT));
        routes.Routes.push_back(route);
    }
    return routes;
}
