#pragma once
// Which IPv4 destinations sit on a link of this machine, and how many neighbours the system
// lets wait for resolution at once. A probe to an on-link address makes the kernel resolve
// that address first (a neighbour entry per address); a sweep that makes more unresolved
// entries than the table holds gets "No buffer space available" and pushes the machine's
// own neighbours out. Read once, before a sweep.
// The platform's implementation lives in its own folder (linux/LinkRoutes.cpp).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

class TLinkRoutes
{
  public:
    // The system's routing table and neighbour table limits as they are now.
    static TLinkRoutes Read();

    // Destination in host byte order: true when the best route to it is a link's own
    // (no gateway), so the probe needs a neighbour entry.
    bool OnLink(std::uint32_t Destination) const;

    // How many on-link addresses may be waiting for resolution at once: half the
    // neighbour table's hard limit, so the machine's own entries keep their room.
    std::size_t UnresolvedLimit = 512;
    // How long an address that never answers holds its entry unresolved, ms.
    std::chrono::milliseconds ResolveHold{4000};

    struct TRoute {
        std::uint32_t Network = 0; // host byte order
        std::uint32_t Mask = 0;    // host byte order
        int Metric = 0;
        bool Link = false; // no gateway, not a blackhole or unreachable route
    };
    std::vector<TRoute> Routes;
};
