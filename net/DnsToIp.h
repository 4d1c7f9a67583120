#pragma once
// The "DNS > IP" lookup: a dotted address gives its registered name, anything else the
// first IPv4 address of that name. Empty when nothing was found.
#include "net/Ipv4Text.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

std::string ResolveHostText(const std::string& Name);
inline bool IsDottedQuad(const std::string& Name)
{
    return IsDottedIpv4(Name);
}
// Only after IsDottedQuad: the four octets in network order (first octet first in memory);
// 0 for any other text.
inline std::uint32_t DottedQuadToAddress(const std::string& Name)
{
    return DottedIpv4Address(Name).value_or(0);
}

// The first IPv4 address of a name as dotted text; empty when the name has none.
std::string FirstIpv4AddressOf(const std::string& Name);

// FirstIpv4AddressOf inside a time budget: waits until Deadline at most (and no longer once
// *Stop is set); nullopt when the resolver has not answered by then. The resolver cannot be
// called off, so the lookup runs on a thread of its own that is abandoned at the deadline:
// it finishes by itself and touches nothing but the state it shares with this call.
std::optional<std::string> FirstIpv4AddressBy(const std::string& Name,
                                              std::chrono::steady_clock::time_point Deadline,
                                              const std::atomic<bool>* Stop = nullptr);
