#pragma once
// The machine's IPv4 connection state: which interfaces carry the default route, which are
// up, and their addresses. The platform's implementation lives in its own folder
// (linux/ConnectionState.cpp beside this header).
#include <string>
#include <vector>

// Interfaces that carry an IPv4 default route in the system's main routing table, lowest
// metric first; empty when it cannot be read.
std::vector<std::string> SystemDefaultRouteInterfaces();

// True when the named interface exists, is up with a carrier and is not a loopback interface.
bool InterfaceUpAndNotLoopback(const std::string& Name);

// The first IPv4 address of the named interface as dotted text; empty when it has none.
std::string InterfaceIpv4Address(const std::string& Name);

// The machine's own address on its network: that of the interface carrying the default
// route, else that of the first interface that is up and not loopback; empty when neither
// exists.
std::string PrimaryInterfaceAddress();
