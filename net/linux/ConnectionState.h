#pragma once
// The machine's IPv4 connection state, read from the kernel's routing table and
// interface list.
#include <string>
#include <vector>

// Interfaces that carry an IPv4 default route in a routing table in the kernel's
// /proc/net/route text form, lowest metric first (ties keep the table's order).
std::vector<std::string> DefaultRouteInterfaces(const std::string& RouteTable);

// The same for the running system's main routing table; empty when it cannot be read.
std::vector<std::string> SystemDefaultRouteInterfaces();

// True when the named interface exists, is up with a carrier and is not a loopback interface.
bool InterfaceUpAndNotLoopback(const std::string& Name);

// The first IPv4 address of the named interface as dotted text; empty when it has none.
std::string InterfaceIpv4Address(const std::string& Name);

// The machine's own address on its network: that of the interface carrying the default
// route, else that of the first interface that is up and not loopback; empty when neither
// exists.
std::string PrimaryInterfaceAddress();
