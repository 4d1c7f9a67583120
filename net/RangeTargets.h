#pragma once
// The addresses of a wide sweep as a user gives them: a CIDR block ("10.0.0.0/16"), a start
// and an end address anywhere ("10.0.3.7-10.0.9.200"), or a list (one address or block a
// line). Every form gives the addresses ascending, each once, at most MaxSweepAddresses of
// them; anything else is refused with a text that says what and where.
#include "net/Result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A /16: the most one sweep takes.
inline constexpr std::size_t MaxSweepAddresses = 65536;

// Addresses in host byte order (so that they sort as addresses do), ascending.
using TSweepTargets = std::vector<std::uint32_t>;

// An address of TSweepTargets in network byte order (first field first in memory), and as text.
std::uint32_t SweepTargetNetworkOrder(std::uint32_t Address);
std::string SweepTargetText(std::uint32_t Address);

// "A.B.C.D/N": the block's hosts (all of a /31 or /32; of a larger block all but its first
// and last address, the network's name and its broadcast address). A block with host bits
// set is refused (the text names the block meant), so a slip never sweeps another block.
TResult<TSweepTargets> ReadCidrTargets(std::string_view Text);
// From First to Last, both included; First after Last is refused.
TResult<TSweepTargets> ReadSpanTargets(std::string_view First, std::string_view Last);
// "FIRST-LAST" as one text.
TResult<TSweepTargets> ReadSpanTargets(std::string_view Text);
// A list's whole text: one address or CIDR block a line; blanks around it, blank lines and
// everything from '#' on are ignored. A bad line is refused with Name and its line number.
TResult<TSweepTargets> ReadListTargets(std::string_view Text, const std::string& Name);
