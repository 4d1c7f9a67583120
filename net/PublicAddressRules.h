#pragma once
// What every platform's public address fetch does the same way: the request's headers in
// this order, how long the peer may be silent and the whole call may take, how many
// redirects are followed, how much of an answer is kept.
#include <chrono>
#include <cstddef>

namespace PublicAddressRules
{
constexpr const char* UserAgent = "Mozilla/4.0 (compatible; Quillo)";
constexpr const char* AcceptHeader =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
// The peer may be slow but not silent: the call fails when no byte has come from it for
// SilenceLimit at any point (name lookup, connect, TLS handshake, answer), and it never
// takes longer than CallLimit, whatever trickles in.
constexpr auto SilenceLimit = std::chrono::milliseconds(3000);
constexpr auto CallLimit = std::chrono::milliseconds(10000);
constexpr long MaxRedirects = 9;             // the tenth redirect response ends the call
constexpr std::size_t MaxBody = 1024 * 1024; // bytes; an address fits many times over
} // namespace PublicAddressRules
