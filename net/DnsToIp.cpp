#include "net/DnsToIp.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

bool IsDottedQuad(const std::string& Name)
{
    int dots = 0;
    int value = 0; // of the current segment, held at 256 once above 255
    bool digits = false;
    for (char c : Name) {
        if (c >= '0' && c <= '9') {
            value = std::min(value * 10 + (c - '0'), 256);
            digits = true;
        } else if (c == '.') {
            if (!digits || value > 255)
                return false;
            ++dots;
            value = 0;
            digits = false;
        } else {
            return false;
        }
    }
    return dots == 3 && digits && value <= 255;
}

std::uint32_t DottedQuadToAddress(const std::string& Name)
{
    if (!IsDottedQuad(Name))
        return 0;
    unsigned char bytes[4] = {};
    int octet = 0;
    int value = 0;
    for (char c : Name) {
        if (c == '.') {
            bytes[octet++] = static_cast<unsigned char>(value);
            value = 0;
        } else {
            value = std::min(value * 10 + (c - '0'), 255);
        }
    }
    bytes[octet] = static_cast<unsigned char>(value);
    std::uint32_t address;
    std::memcpy(&address, bytes, sizeof address);
    return address;
}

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
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
        return {};
    return host;
}
