#pragma once
// The Linux connection state reads the kernel's routing table text and interface list.
#include "net/ConnectionState.h"

#include <string>
#include <vector>

// Interfaces that carry an IPv4 default route in a routing table in the kernel's
// /proc/net/route text form, lowest metric first (ties keep the table's order).
std::vector<std::string> DefaultRouteInterfaces(const std::string& RouteTable);
