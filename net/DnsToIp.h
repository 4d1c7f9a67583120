#pragma once
// The "DNS > IP" lookup: a dotted address gives its registered name, anything else the
// first IPv4 address of that name. Empty when nothing was found.
#include <cstdint>
#include <string>

std::string ResolveHostText(const std::string& Name);
bool IsDottedQuad(const std::string& Name);
// Only after IsDottedQuad: the four octets in network order (first octet first in memory).
std::uint32_t DottedQuadToAddress(const std::string& Name);
