// The endpoint table from the IP helper's extended TCP and UDP tables (owner pids), the
// process snapshot for the programs and each owner's access token for its user.
#include "net/EndpointTable.h"

#include "net/windows/SystemTables.h"
#include "net/windows/WideText.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>
#include <sddl.h>

#include <cstring>
#include <unordered_map>
#include <vector>

namespace
{

// The IP helper's TCP states are the core's (TTcpState) number for number.
constexpr std::uint32_t TimeWaitState = MIB_TCP_STATE_TIME_WAIT;

bool ReadTcp(ULONG Family, std::vector<unsigned char>& Buffer)
{
    return ReadSizedTable(
        [Family](void* Data, unsigned long* Size) {
            return ::GetExtendedTcpTable(Data, Size, FALSE, Family, TCP_TABLE_OWNER_PID_ALL, 0);
        },
        Buffer);
}

bool ReadUdp(ULONG Family, std::vector<unsigned char>& Buffer)
{
    return ReadSizedTable(
        [Family](void* Data, unsigned long* Size) {
            return ::GetExtendedUdpTable(Data, Size, FALSE, Family, UDP_TABLE_OWNER_PID, 0);
        },
        Buffer);
}

// The port as the tables keep it: network byte order in the low 16 bits.
std::uint16_t TablePort(DWORD Port)
{
    return ntohs(static_cast<u_short>(Port & 0xFFFF));
}

void SetIpv4(std::uint8_t (&Address)[16], DWORD Value)
{
    std::memcpy(Address, &Value, 4); // already in network byte order
}

// The account a process runs as: its name, the SID's text when the name cannot be looked
// up, "?" when the process cannot be looked into.
std::string ProcessUser(std::uint32_t Pid)
{
    std::string user = "?";
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, Pid);
    if (!process)
        return user;
    HANDLE token = nullptr;
    if (::OpenProcessToken(process, TOKEN_QUERY, &token)) {
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<unsigned char> buffer(size);
        if (size && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
            wchar_t name[256];
            wchar_t domain[256];
            DWORD nameLength = 256;
            DWORD domainLength = 256;
            SID_NAME_USE use;
            LPWSTR sidText = nullptr;
            if (::LookupAccountSidW(nullptr, sid, name, &nameLength, domain, &domainLength, &use)) {
                user = Utf8FromWide(std::wstring(name, nameLength));
            } else if (::ConvertSidToStringSidW(sid, &sidText)) {
                user = Utf8FromWide(sidText);
                ::LocalFree(sidText);
            }
        }
        ::CloseHandle(token);
    }
    ::CloseHandle(process);
    return user;
}

} // namespace

bool ReadEndpointTable(TEndpointTable& Table)
{
    Table = {};
    std::vector<unsigned char> buffer;
    std::vector<TEndpoint>& out = Table.Endpoints;
    // A system without IPv6 has no tables for it; without the IPv4 TCP table there is none.
    if (!ReadTcp(AF_INET, buffer))
        return false;
    const auto* tcp4 = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
    for (DWORD i = 0; i < tcp4->dwNumEntries; ++i) {
        const auto& r = tcp4->table[i];
        TEndpoint e;
        SetIpv4(e.LocalAddress, r.dwLocalAddr);
        SetIpv4(e.RemoteAddress, r.dwRemoteAddr);
        e.LocalPort = TablePort(r.dwLocalPort);
        e.RemotePort = TablePort(r.dwRemotePort);
        e.State = r.dwState;
        e.Pid = r.dwOwningPid;
        out.push_back(e);
    }
    if (ReadTcp(AF_INET6, buffer)) {
        const auto* tcp6 = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(buffer.data());
        for (DWORD i = 0; i < tcp6->dwNumEntries; ++i) {
            const auto& r = tcp6->table[i];
            TEndpoint e;
            e.Family = TEndpointFamily::Ipv6;
            e.V6Only = true; // the system lists a dual-stack socket's IPv4 side in the IPv4 table
            std::memcpy(e.LocalAddress, r.ucLocalAddr, 16);
            std::memcpy(e.RemoteAddress, r.ucRemoteAddr, 16);
            e.LocalPort = TablePort(r.dwLocalPort);
            e.RemotePort = TablePort(r.dwRemotePort);
            e.State = r.dwState;
            e.Pid = r.dwOwningPid;
            out.push_back(e);
        }
    }
    // The UDP tables hold bound sockets only: the system keeps no peer for a UDP socket.
    if (ReadUdp(AF_INET, buffer)) {
        const auto* udp4 = reinterpret_cast<const MIB_UDPTABLE_OWNER_PID*>(buffer.data());
        for (DWORD i = 0; i < udp4->dwNumEntries; ++i) {
            const auto& r = udp4->table[i];
            TEndpoint e;
            e.Protocol = TEndpointProtocol::Udp;
            SetIpv4(e.LocalAddress, r.dwLocalAddr);
            e.LocalPort = TablePort(r.dwLocalPort);
            e.State = UdpStateListening;
            e.Pid = r.dwOwningPid;
            out.push_back(e);
        }
    }
    if (ReadUdp(AF_INET6, buffer)) {
        const auto* udp6 = reinterpret_cast<const MIB_UDP6TABLE_OWNER_PID*>(buffer.data());
        for (DWORD i = 0; i < udp6->dwNumEntries; ++i) {
            const auto& r = udp6->table[i];
            TEndpoint e;
            e.Protocol = TEndpointProtocol::Udp;
            e.Family = TEndpointFamily::Ipv6;
            e.V6Only = true; // the system lists a dual-stack socket's IPv4 side in the IPv4 table
            std::memcpy(e.LocalAddress, r.ucLocalAddr, 16);
            e.LocalPort = TablePort(r.dwLocalPort);
            e.State = UdpStateListening;
            e.Pid = r.dwOwningPid;
            out.push_back(e);
        }
    }

    // Windows has no socket inodes: each row a socket holds gets a key of its own (its place
    // in this read); a connection in TIME_WAIT is held by no socket and keeps 0, as on Linux.
    std::unordered_map<std::uint32_t, std::string> names;
    ReadProcessFileNames(names); // without a snapshot the programs stay unknown
    std::unordered_map<std::uint32_t, std::string> users;
    std::uint64_t key = 0;
    for (TEndpoint& e : out) {
        ++key;
        if (e.Protocol == TEndpointProtocol::Tcp && e.State == TimeWaitState) {
            e.Pid = 0;
            continue;
        }
        e.Inode = key;
        if (e.Pid == 0) {
            e.User.assign(1, '?'); // (an assignment of "?" trips a false -Wrestrict of GCC 12)
            continue;
        }
        if (const auto it = names.find(e.Pid); it != names.end())
            e.Program = it->second;
        auto [user, added] = users.try_emplace(e.Pid);
        if (added)
            user->second = ProcessUser(e.Pid);
        e.User = user->second;
    }
    // Any process may read every row and every owner's pid and program: nothing is hidden.
    return true;
}
