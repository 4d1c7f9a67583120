#include "net/LinkRoutes.h"

bool TLinkRoutes::OnLink(std::uint32_t Destination) const
{
    const TRoute* best = nullptr;
    for (const TRoute& route : Routes) {
        if ((Destination & route.Mask) != route.Network)
            continue;
        if (!best || route.Mask > best->Mask || (route.Mask == best->Mask && route.Metric < best->Metric))
            best = &route;
    }
    return best && best->Link;
}
