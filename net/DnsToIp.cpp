#include "net/DnsToIp.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

std::string FirstIpv4AddressOf(const std::string& Name)
{
    // The resolver reads up to the first NUL: a name holding one would be looked up as a
    // different, shorter name.
    if (Name.empty() || Name.find('\0') != std::string::npos)
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM; // one entry per address rather than one per socket type
    addrinfo* found = nullptr;
    if (getaddrinfo(Name.c_str(), nullptr, &hints, &found) != 0 || !found)
        return {};
    std::string text;
    char buffer[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    if (found->ai_addr && inet_ntop(AF_INET, &in->sin_addr, buffer, sizeof buffer))
        text = buffer;
    freeaddrinfo(found);
    return text;
}

std::string ResolveHostText(const std::string& Name)
{
    if (Name.empty())
        return {};
    if (!IsDottedQuad(Name))
        return FirstIpv4AddressOf(Name);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    const std::uint32_t bytes = DottedQuadToAddress(Name);
    std::memcpy(&address.sin_addr, &bytes, sizeof bytes);
    char host[NI_MAXHOST] = {};
    // Only a registered name will do: without NI_NAMEREQD the resolver would hand the
    // address text back.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host, sizeof host, nullptr,
                    0, NI_NAMEREQD) != 0)
        return {};
    return host;
}
