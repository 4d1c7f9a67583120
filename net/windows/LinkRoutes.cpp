// The IPv4 routing table from the IP helper. Windows states no neighbour table limit of
// its own: the defaults hold (512 unresolved at once, four seconds each: resolution gives
// up after three requests a second apart).
#include "net/LinkRoutes.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <vector>

TLinkRoutes TLinkRoutes::Read()
{
    TLinkRoutes routes;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    for (int attempt = 0; attempt < 4; ++attempt) {
        buffer.assign(size, 0);
        auto* table = reinterpret_cast<MIB_IPFORWARDTABLE*>(buffer.data());
        const DWORD rc = ::GetIpForwardTable(table, &size, FALSE);
        if (rc == ERROR_INSUFFICIENT_BUFFER)
            continue;
        if (rc != NO_ERROR)
            return routes;
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const MIB_IPFORWARDROW& row = table->table[i];
            TRoute route;
            route.Network = ntohl(row.dwForwardDest);
            route.Mask = ntohl(row.dwForwardMask);
            route.Metric = static_cast<int>(row.dwForwardMetric1);
            // Direct: the destination is on the interface's own link; indirect: a gateway.
            route.Link = row.dwForwardType == MIB_IPROUTE_TYPE_DIRECT;
            routes.Routes.push_back(route);
        }
        return routes;
    }
    return routes;
}
