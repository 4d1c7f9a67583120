#pragma once
// Which way this process can send ICMP echo requests. The probes choose for themselves
// (the ping component, the probe of the range scan and the sweep all open the same way);
// this only tells a user which way that is, or why there is none.
#include <string>

enum class TIcmpPath {
    None,     // no way: see the reason
    Datagram, // an ICMP datagram socket (net.ipv4.ping_group_range admits a group of ours)
    Raw,      // a raw ICMP socket (this process has cap_net_raw)
    Helper,   // the ICMP helper program, which has cap_net_raw
    System    // the system's own echo service (Windows: the IP helper's ICMP functions)
};

struct TIcmpAccess {
    TIcmpPath Path = TIcmpPath::None;
    std::string Detail; // the helper's file; with None, why each way is closed
};

// Opens as the probes do and closes again. With the helper path, the helper is started once.
TIcmpAccess IcmpAccess();

// One line for a user: "ICMP echo through ..." or "ICMP echo is not available: ...".
std::string IcmpAccessText(const TIcmpAccess& Access);
