#include "net/Ping.h"

#include "net/CheckIpValidity.h"
#include "net/IcmpSocket.h"
#include "net/Ipv4Text.h"

#include <chrono>
#include <cstring>

bool ProbeAddressFromText(const std::string& Text, std::uint32_t& Address)
{
    std::uint8_t bytes[4];
    std::string rest = Text;
    for (int i = 0; i < 4; ++i) {
        const std::string field = i < 3 ? SplitFirst(rest, ".") : rest;
        const auto octet = ProbeOctet(field);
        if (!octet)
            return false;
        bytes[i] = *octet;
    }
    std::memcpy(&Address, bytes, sizeof Address);
    return true;
}

bool IsThisNetworkAddress(std::uint32_t Address)
{
    std::uint8_t first = 0;
    std::memcpy(&first, &Address, 1); // the first field is the first byte
    return first == 0;
}

bool PingIp(const std::string& Address)
{
    constexpr auto timeout = std::chrono::milliseconds(300);
    TIcmpSocket socket;
    if (!socket.Open())
        return false;
    std::uint32_t destination = 0;
    if (!ProbeAddressFromText(Address, destination) || IsThisNetworkAddress(destination))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    constexpr std::uint16_t sequence = 1;
    TIcmpSendOptions options;
    options.WaitMs = static_cast<std::uint32_t>(timeout.count());
    if (socket.SendEcho(destination, sequence, nullptr, 0, options) != IpStatus::Success)
        return false;
    while (auto answer = socket.Receive(deadline)) {
        if (answer->Sequence != sequence)
            continue;
        return answer->Status == IpStatus::Success && answer->Received <= deadline;
    }
    return false;
}
