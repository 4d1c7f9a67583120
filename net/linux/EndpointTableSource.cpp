#include "net/linux/EndpointTableSource.h"

#include "net/TcpTable.h"
#include "net/linux/ProcTcp.h"
#include "net/linux/SockDiag.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <pwd.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>

namespace
{

// The sockets of one protocol, both families: netlink, else the table files (a system
// without IPv6 has no second file).
bool ReadProtocolEntries(int Protocol, TEndpointSource Source, std::vector<TInetDiagEntry>& Entries)
{
    const std::size_t before = Entries.size();
    if (Source != TEndpointSource::ProcFiles) {
        if (DumpInetSockets(AF_INET, Protocol, Entries) && DumpInetSockets(AF_INET6, Protocol, Entries))
            return true;
        Entries.resize(before);
        if (Source == TEndpointSource::Netlink)
            return false;
    }
    const std::string base = Protocol == IPPROTO_UDP ? "/proc/net/udp" : "/proc/net/tcp";
    if (!ReadProcNetTcp(base, AF_INET, Entries))
        return false;
    ReadProcNetTcp(base + "6", AF_INET6, Entries);
    return true;
}

std::string UserName(std::uint32_t Uid)
{
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(Uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(Uid);
}

TOwnerVisibility ReadOwnerVisibility()
{
    TOwnerVisibility v;
    // Root looks into every process, hidepid or not.
    if (::geteuid() == 0)
        return v;
    v.NotRoot = true;
    std::ifstream mounts("/proc/mounts");
    const std::string text((std::istreambuf_iterator<char>(mounts)), std::istreambuf_iterator<char>());
    v.HiddenProcesses = MountsHideProcesses(text);
    return v;
}

} // namespace

bool MountsHideProcesses(const std::string& MountsText)
{
    std::istringstream lines(MountsText);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type, options;
        if (!(fields >> device >> mountPoint >> type >> options) || mountPoint != "/proc" || type != "proc")
            continue;
        std::istringstream each(options);
        std::string option;
        bool hidden = false;
        // The last hidepid given is the one in force.
        while (std::getline(each, option, ','))
            if (option.rfind("hidepid=", 0) == 0) {
                const std::string value = option.substr(8);
                hidden = value != "0" && value != "off";
            }
        return hidden;
    }
    return false;
}

bool ReadEndpointTable(TEndpointTable& Table)
{
    return ReadEndpointTable(Table, TEndpointSource::Auto);
}

bool ReadEndpointTable(TEndpointTable& Table, TEndpointSource Source)
{
    Table = {};
    std::vector<TInetDiagEntry> tcp;
    std::vector<TInetDiagEntry> udp;
    const bool tcpRead = ReadProtocolEntries(IPPROTO_TCP, Source, tcp);
    const bool udpRead = ReadProtocolEntries(IPPROTO_UDP, Source, udp);
    if (!tcpRead && !udpRead)
        return false;

    // One walk over every process's descriptors finds the owners of both protocols.
    std::unordered_map<std::uint64_t, std::uint32_t> owners;
    owners.reserve(tcp.size() + udp.size());
    for (const auto* list : {&tcp, &udp})
        for (const auto& e : *list)
            if (e.Inode != 0)
                owners.emplace(e.Inode, 0);
    ReadSocketOwners("/proc", owners);
    Table.Owners = ReadOwnerVisibility();

    std::unordered_map<std::uint32_t, std::string> programs;
    std::unordered_map<std::uint32_t, std::string> users;
    Table.Endpoints.reserve(tcp.size() + udp.size());
    auto add = [&](const TInetDiagEntry& e, TEndpointProtocol Protocol) {
        TEndpoint& r = Table.Endpoints.emplace_back();
        r.Protocol = Protocol;
        r.Family = e.Family == AF_INET6 ? TEndpointFamily::Ipv6 : TEndpointFamily::Ipv4;
        std::memcpy(r.LocalAddress, e.Local, 16);
        std::memcpy(r.RemoteAddress, e.Remote, 16);
        r.LocalPort = ntohs(e.LocalPort);
        r.RemotePort = ntohs(e.RemotePort);
        if (Protocol == TEndpointProtocol::Tcp)
            r.State = TcpStateFromKernel(e.State);
        else // the kernel's UDP socket is "established" once connected, "closed" otherwise
            r.State = e.State == 1 ? UdpStateConnected : UdpStateListening;
        r.Inode = e.Inode;
        r.V6Only = e.V6Only;
        r.Uid = e.Uid;
        if (auto it = owners.find(e.Inode); e.Inode != 0 && it != owners.end())
            r.Pid = it->second;
        if (r.Pid != 0) {
            auto [it, added] = programs.try_emplace(r.Pid);
            if (added)
                it->second = ReadProgramName("/proc", r.Pid);
            r.Program = it->second;
        }
        // A TIME_WAIT endpoint belongs to no user any more.
        if (e.Inode != 0) {
            auto [it, added] = users.try_emplace(r.Uid);
            if (added)
                it->second = UserName(r.Uid);
            r.User = it->second;
        }
    };
    for (const auto& e : tcp)
        add(e, TEndpointProtocol::Tcp);
    for (const auto& e : udp)
        add(e, TEndpointProtocol::Udp);
    return true;
}
