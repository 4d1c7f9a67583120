#include "net/RangeTargets.h"

#include "net/Ipv4Text.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace
{
std::string TooMany(std::uint64_t Count, std::string_view What)
{
    return std::string(What) + " holds " + std::to_string(Count) + " addresses; one sweep takes at most " +
           std::to_string(MaxSweepAddresses) + " (a /16)";
}

std::optional<std::uint32_t> HostOrderAddress(std::string_view Text)
{
    const auto address = DottedIpv4Address(Text);
    if (!address)
        return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(&*address);
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

TSweepTargets Span(std::uint32_t First, std::uint32_t Last)
{
    TSweepTargets targets;
    targets.reserve(std::size_t{Last - First} + 1);
    for (std::uint64_t a = First; a <= Last; ++a)
        targets.push_back(static_cast<std::uint32_t>(a));
    return targets;
}

// The first and last address of a block; a failure's text says what is wrong with it.
TResult<std::pair<std::uint32_t, std::uint32_t>> CidrBounds(std::string_view Text)
{
    const auto slash = Text.find('/');
    const std::string quoted = "\"" + std::string(Text) + "\"";
    const auto address = HostOrderAddress(Text.substr(0, slash));
    if (slash == std::string_view::npos || !address)
        return TFailure{quoted + " is no CIDR block (as 10.0.0.0/16)", 0};
    const std::string_view bits = Text.substr(slash + 1);
    int length = -1;
    const auto [end, error] = std::from_chars(bits.data(), bits.data() + bits.size(), length);
    // Decimal digits without a leading zero (/08 is as unclear as /016), 0 to 32.
    if (bits.empty() || (bits.size() > 1 && bits[0] == '0') || error != std::errc() ||
        end != bits.data() + bits.size() || length < 0 || length > 32)
        return TFailure{quoted + ": the prefix length must be a number from 0 to 32", 0};
    const std::uint32_t hostMask = length == 32 ? 0 : 0xFFFFFFFFu >> length;
    // Too large first: a block suggested for host bits set is then one that can be swept.
    const std::uint64_t count = std::uint64_t{hostMask} + 1;
    if (count > MaxSweepAddresses)
        return TFailure{TooMany(count, quoted), 0};
    if (*address & hostMask)
        return TFailure{quoted + " has host bits set; the block is " + SweepTargetText(*address & ~hostMask) +
                            "/" + std::to_string(length),
                        0};
    // A block of more than two addresses sweeps its hosts: its first address names the
    // network and its last is the broadcast address, which an echo request may not go to.
    if (length < 31)
        return std::pair{*address + 1, (*address | hostMask) - 1};
    return std::pair{*address, *address | hostMask};
}
} // namespace

std::uint32_t SweepTargetNetworkOrder(std::uint32_t Address)
{
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(Address >> 24), static_cast<unsigned char>(Address >> 16),
        static_cast<unsigned char>(Address >> 8), static_cast<unsigned char>(Address)};
    std::uint32_t network = 0;
    std::memcpy(&network, bytes, sizeof network);
    return network;
}

std::string SweepTargetText(std::uint32_t Address)
{
    return DottedIpv4Text(SweepTargetNetworkOrder(Address));
}

TResult<TSweepTargets> ReadCidrTargets(std::string_view Text)
{
    const auto bounds = CidrBounds(Text);
    if (!bounds)
        return bounds.Failure();
    return Span(bounds.Value().first, bounds.Value().second);
}

TResult<TSweepTargets> ReadSpanTargets(std::string_view First, std::string_view Last)
{
    const auto first = HostOrderAddress(First);
    if (!first)
        return TFailure{"The start \"" + std::string(First) + "\" is no IPv4 address", 0};
    const auto last = HostOrderAddress(Last);
    if (!last)
        return TFailure{"The end \"" + std::string(Last) + "\" is no IPv4 address", 0};
    if (*first > *last)
        return TFailure{"The start " + std::string(First) + " comes after the end " + std::string(Last), 0};
    const std::uint64_t count = std::uint64_t{*last} - *first + 1;
    if (count > MaxSweepAddresses)
        return TFailure{TooMany(count, std::string(First) + "-" + std::string(Last)), 0};
    return Span(*first, *last);
}

TResult<TSweepTargets> ReadSpanTargets(std::string_view Text)
{
    const auto dash = Text.find('-');
    if (dash == std::string_view::npos)
        return TFailure{"\"" + std::string(Text) + "\" is no range (as 10.0.3.7-10.0.9.200)", 0};
    return ReadSpanTargets(Text.substr(0, dash), Text.substr(dash + 1));
}

TResult<TSweepTargets> ReadListTargets(std::string_view Text, const std::string& Name)
{
    TSweepTargets targets;
    std::size_t lineNumber = 0;
    while (!Text.empty()) {
        ++lineNumber;
        const auto newline = Text.find('\n');
        std::string_view line = Text.substr(0, newline);
        Text = newline == std::string_view::npos ? std::string_view() : Text.substr(newline + 1);
        line = line.substr(0, line.find('#'));
        const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
        while (!line.empty() && isBlank(line.front()))
            line.remove_prefix(1);
        while (!line.empty() && isBlank(line.back()))
            line.remove_suffix(1);
        if (line.empty())
            continue;
        const std::string where = Name + " line " + std::to_string(lineNumber) + ": ";
        if (line.find('/') != std::string_view::npos) {
            const auto bounds = CidrBounds(line);
            if (!bounds)
                return TFailure{where + bounds.Failure().Text, 0};
            for (std::uint64_t a = bounds.Value().first; a <= bounds.Value().second; ++a)
                targets.push_back(static_cast<std::uint32_t>(a));
        } else if (const auto address = HostOrderAddress(line)) {
            targets.push_back(*address);
        } else {
            return TFailure{where + "\"" + std::string(line) + "\" is no IPv4 address or CIDR block", 0};
        }
        // Repeats count once: thin them out whenever the list could have grown past the limit.
        if (targets.size() > 2 * MaxSweepAddresses) {
            std::sort(targets.begin(), targets.end());
            targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
            if (targets.size() > MaxSweepAddresses)
                return TFailure{where + TooMany(targets.size(), "the list up to here"), 0};
        }
    }
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    if (targets.size() > MaxSweepAddresses)
        return TFailure{TooMany(targets.size(), Name), 0};
    if (targets.empty())
        return TFailure{Name + " names no address", 0};
    return targets;
}
