#include "net/ProcessDetails.h"

#include <fstream>
#include <iterator>
#include <sstream>

std::optional<std::string> ReadProcessCommandLine(std::uint32_t Pid)
{
    if (Pid == 0)
        return std::nullopt;
    std::ifstream in("/proc/" + std::to_string(Pid) + "/cmdline", std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return text;
}

std::optional<int> UnprivilegedPortStart()
{
    std::ifstream in("/proc/sys/net/ipv4/ip_unprivileged_port_start");
    int start = 0;
    if (!(in >> start))
        return std::nullopt;
    return start;
}

bool MayBindPrivilegedPorts()
{
    // CAP_NET_BIND_SERVICE is bit 10 of the effective set.
    constexpr unsigned NetBindService = 10;
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("CapEff:", 0) != 0)
            continue;
        std::uint64_t mask = 0;
        std::istringstream hex(line.substr(7));
        if (!(hex >> std::hex >> mask))
            return false;
        return (mask >> NetBindService) & 1u;
    }
    return false;
}
