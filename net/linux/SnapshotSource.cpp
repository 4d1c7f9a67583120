// The support snapshot's platform reads on Linux: getifaddrs with /sys/class/net for the
// interfaces, /proc/net/route and /proc/net/ipv6_route for the routes, os-release and
// uname for the system.
#include "net/SnapshotSource.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <map>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sstream>
#include <sys/utsname.h>
#include <system_error>
#include <unistd.h>

namespace
{

// The first line of a small file under /sys, without its line break; empty when unreadable.
std::string FirstLine(const std::string& Path)
{
    std::ifstream in(Path);
    std::string line;
    if (!in || !std::getline(in, line))
        return {};
    return line;
}

int PrefixOf(const sockaddr* Mask, int Family)
{
    if (!Mask)
        return 0;
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
    if (Family == AF_INET) {
        bytes = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(Mask)->sin_addr);
        size = 4;
    } else {
        bytes =
            reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in6*>(Mask)->sin6_addr);
        size = 16;
    }
    int prefix = 0;
    for (std::size_t i = 0; i < size; ++i)
        prefix += __builtin_popcount(bytes[i]);
    return prefix;
}

std::string AddressText(int Family, const void* Address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (!inet_ntop(Family, Address, text, sizeof text))
        return {};
    return text;
}

// 32 hex digits of /proc/net/ipv6_route as an address's text; empty when malformed.
std::string Ipv6HexText(const std::string& Hex)
{
    if (Hex.size() != 32)
        return {};
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i) {
        unsigned value = 0;
        if (std::sscanf(Hex.c_str() + 2 * i, "%2x", &value) != 1)
            return {};
        bytes[i] = static_cast<unsigned char>(value);
    }
    return AddressText(AF_INET6, bytes);
}

} // namespace

TResult<std::vector<TSnapshotInterface>> ReadSnapshotInterfaces()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        const int error = errno;
        return TFailure{"The interfaces cannot be read: " + std::generic_category().message(error), error};
    }
    std::map<std::string, TSnapshotInterface> byName;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name)
            continue;
        TSnapshotInterface& i = byName[a->ifa_name];
        i.Name = a->ifa_name;
        i.Up = (a->ifa_flags & IFF_UP) != 0;
        i.Loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        if (!a->ifa_addr)
            continue;
        const int family = a->ifa_addr->sa_family;
        if (family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
            if (link->sll_halen == 6) {
                char mac[18];
                std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", link->sll_addr[0],
                              link->sll_addr[1], link->sll_addr[2], link->sll_addr[3], link->sll_addr[4],
                              link->sll_addr[5]);
                i.Mac = mac;
            }
        } else if (family == AF_INET) {
            i.Ipv4.push_back(
                {AddressText(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr),
                 PrefixOf(a->ifa_netmask, AF_INET)});
        } else if (family == AF_INET6) {
            i.Ipv6.push_back(
                {AddressText(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr),
                 PrefixOf(a->ifa_netmask, AF_INET6)});
        }
    }
    freeifaddrs(list);
    std::vector<TSnapshotInterface> result;
    for (auto& [name, i] : byName) {
        i.Index = static_cast<int>(if_nametoindex(name.c_str()));
        const std::string sys = "/sys/class/net/" + name + "/";
        i.Mtu = std::atoi(FirstLine(sys + "mtu").c_str());
        // Reading carrier of an interface that is down fails: no carrier then.
        i.Carrier = i.Up && FirstLine(sys + "carrier") == "1";
        if (i.Mac == "00:00:00:00:00:00")
            i.Mac.clear();
        result.push_back(std::move(i));
    }
    std::sort(result.begin(), result.end(),
              [](const TSnapshotInterface& a, const TSnapshotInterface& b) { return a.Index < b.Index; });
    return result;
}

std::vector<TSnapshotRoute> ReadSnapshotRoutes()
{
    std::vector<TSnapshotRoute> routes;
    {
        // Iface Destination Gateway Flags RefCnt Use Metric Mask ...: addresses as the
        // kernel stores them (network order read as a host number).
        std::ifstream in("/proc/net/route");
        std::string line;
        std::getline(in, line);
        for (int n = 0; n < 100000 && std::getline(in, line); ++n) {
            std::istringstream fields(line);
            std::string name, dest, gateway, flags, refs, use, metric, mask;
            if (!(fields >> name >> dest >> gateway >> flags >> refs >> use >> metric >> mask))
                continue;
            const auto hex = [](const std::string& t) {
                return static_cast<std::uint32_t>(std::stoul(t, nullptr, 16));
            };
            try {
                const std::uint32_t d = hex(dest), g = hex(gateway), m = hex(mask);
                TSnapshotRoute r;
                r.Destination = AddressText(AF_INET, &d);
                r.Prefix = __builtin_popcount(m);
                r.Gateway = g ? AddressText(AF_INET, &g) : std::string();
                r.Interface = name;
                r.Metric = static_cast<std::uint32_t>(std::stoul(metric));
                routes.push_back(std::move(r));
            } catch (const std::exception&) {
                continue;
            }
        }
    }
    {
        // dest prefix source prefix gateway metric refs use flags name; the local table's
        // and the kernel's own entries (lo, multicast) are left out as "ip -6 route" does.
        std::ifstream in("/proc/net/ipv6_route");
        std::string line;
        for (int n = 0; n < 100000 && std::getline(in, line); ++n) {
            std::istringstream fields(line);
            std::string dest, destPrefix, src, srcPrefix, gateway, metric, refs, use, flags, name;
            if (!(fields >> dest >> destPrefix >> src >> srcPrefix >> gateway >> metric >> refs >> use >>
                  flags >> name))
                continue;
            try {
                const unsigned long f = std::stoul(flags, nullptr, 16);
                constexpr unsigned long RtfUp = 0x1, RtfGateway = 0x2, RtfReject = 0x200,
                                        RtfLocal = 0x80000000;
                if (!(f & RtfUp) || (f & RtfLocal) || ((f & RtfReject) && name == "lo"))
                    continue;
                TSnapshotRoute r;
                r.Ipv6 = true;
                r.Destination = Ipv6HexText(dest);
                r.Prefix = static_cast<int>(std::stoul(destPrefix, nullptr, 16));
                if (r.Destination.empty() || r.Prefix > 128 || r.Destination.rfind("ff", 0) == 0)
                    continue;
                r.Gateway = (f & RtfGateway) ? Ipv6HexText(gateway) : std::string();
                r.Interface = name;
                r.Metric = static_cast<std::uint32_t>(std::stoul(metric, nullptr, 16));
                routes.push_back(std::move(r));
            } catch (const std::exception&) {
                continue;
            }
        }
    }
    return routes;
}

std::string OperatingSystemName()
{
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(path);
        std::string line;
        for (int n = 0; n < 1000 && std::getline(in, line); ++n) {
            if (line.rfind("PRETTY_NAME=", 0) != 0)
                continue;
            std::string value = line.substr(12);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

std::string KernelText()
{
    utsname name{};
    if (uname(&name) != 0)
        return {};
    return std::string(name.sysname) + " " + name.release + " " + name.machine;
}

std::string CurrentUserName()
{
    const uid_t uid = geteuid();
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(uid);
}

std::string InterfaceNameOf(int Index)
{
    char name[IF_NAMESIZE] = {};
    if (Index <= 0 || !if_indextoname(static_cast<unsigned>(Index), name))
        return {};
    return name;
}
