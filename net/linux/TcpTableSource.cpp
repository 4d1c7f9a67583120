#include "net/linux/TcpTableSource.h"

#include "net/TwoThreads.h"
#include "net/linux/ProcTcp.h"
#include "net/linux/SockDiag.h"

#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{

bool IsZero(const std::uint8_t* Bytes, std::size_t Count)
{
    for (std::size_t i = 0; i < Count; ++i)
        if (Bytes[i] != 0)
            return false;
    return true;
}

// ::ffff:a.b.c.d, the form an IPv6 socket gives an IPv4 peer.
bool IsV4Mapped(const std::uint8_t* Address)
{
    return IsZero(Address, 10) && Address[10] == 0xFF && Address[11] == 0xFF;
}

// The IPv4 word of an address that carries one (mapped), else 0.0.0.0.
std::uint32_t V4Word(const std::uint8_t* Address, bool Mapped)
{
    std::uint32_t word = 0;
    if (Mapped)
        std::memcpy(&word, Address + 12, 4);
    return word;
}

// The table files carry no v6-only flag. A dual-stack socket on [::] holds its port for
// IPv4 too, so an IPv4 endpoint on the same local port shows it is v6-only; with none, the
// system's default for new sockets is the best guess.
void InferV6Only(std::vector<TInetDiagEntry>& Entries, bool Default)
{
    std::unordered_set<std::uint16_t> v4Ports;
    for (const auto& e : Entries)
        if (e.Family == AF_INET)
            v4Ports.insert(e.LocalPort);
    for (auto& e : Entries)
        if (e.Family == AF_INET6 && IsZero(e.Local, 16))
            e.V6Only = Default || v4Ports.count(e.LocalPort) != 0;
}

bool ReadEntries(TTcpTableSource Source, const std::string& ProcRoot, std::vector<TInetDiagEntry>& Entries)
{
    if (Source != TTcpTableSource::ProcFiles) {
        Entries.clear();
        const std::size_t expected = ExpectedTcpEntries(ProcRoot);
        Entries.reserve(expected);
        // Each family's dump walks the kernel's whole table of TCP sockets: the two run side
        // by side, each on a netlink socket of its own, and the IPv6 entries follow the IPv4.
        std::vector<TInetDiagEntry> v6;
        bool v4Read = false, v6Read = false;
        BothAtOnce([&] { v4Read = DumpInetSockets(AF_INET, IPPROTO_TCP, Entries); },
                   [&] {
                       v6.reserve(expected);
                       v6Read = DumpInetSockets(AF_INET6, IPPROTO_TCP, v6);
                   });
        if (v4Read && v6Read) {
            Entries.insert(Entries.end(), v6.begin(), v6.end());
            return true;
        }
        if (Source == TTcpTableSource::Netlink)
            return false;
    }
    // Netlink refused: the table files. A system without IPv6 has no tcp6 file.
    Entries.clear();
    if (!ReadProcNetTcp(ProcRoot + "/net/tcp", AF_INET, Entries))
        return false;
    ReadProcNetTcp(ProcRoot + "/net/tcp6", AF_INET6, Entries);
    InferV6Only(Entries, ReadBindV6OnlyDefault(ProcRoot));
    return true;
}

bool ReadTable(TTcpTable& Table, TTcpTableSource Source, const std::string& ProcRoot)
{
    Table.Rows.clear();
    Table.Rows6.clear();
    Table.Snapshot = {};
    std::vector<TInetDiagEntry> entries;
    if (!ReadEntries(Source, ProcRoot, entries))
        return false;

    // The owners are read once for the whole table: one walk over every process's files.
    std::unordered_map<std::uint64_t, std::uint32_t> owners;
    owners.reserve(entries.size());
    for (const auto& e : entries)
        if (e.Inode != 0)
            owners.emplace(e.Inode, 0);
    Table.Snapshot.Readable = ReadSocketOwners(ProcRoot, owners);
    auto ownerOf = [&](std::uint64_t Inode) -> std::uint32_t {
        if (Inode == 0)
            return 0;
        auto it = owners.find(Inode);
        return it == owners.end() ? 0 : it->second;
    };

    Table.Rows.reserve(entries.size());
    for (const auto& e : entries) {
        const std::uint32_t state = TcpStateFromKernel(e.State);
        const std::uint32_t pid = ownerOf(e.Inode);
        if (e.Family == AF_INET) {
            MIB_TCPROW_OWNER_PID r{state, 0, e.LocalPort, 0, e.RemotePort, pid};
            std::memcpy(&r.dwLocalAddr, e.Local, 4);
            std::memcpy(&r.dwRemoteAddr, e.Remote, 4);
            Table.Rows.push_back(r);
            continue;
        }
        // An IPv6 socket that carries IPv4 (a mapped address, or a dual-stack listener on
        // [::], which takes IPv4 connections) is an IPv4 endpoint.
        const bool mapped = IsV4Mapped(e.Local);
        if (mapped || (IsZero(e.Local, 16) && !e.V6Only)) {
            Table.Rows.push_back({state, V4Word(e.Local, mapped), e.LocalPort,
                                  V4Word(e.Remote, IsV4Mapped(e.Remote)), e.RemotePort, pid});
            continue;
        }
        TTcp6Row r{};
        r.dwState = state;
        std::memcpy(r.ucLocalAddr, e.Local, 16);
        r.dwLocalPort = e.LocalPort;
        std::memcpy(r.ucRemoteAddr, e.Remote, 16);
        r.dwRemotePort = e.RemotePort;
        r.dwOwningPid = pid;
        Table.Rows6.push_back(r);
    }
    if (Table.Snapshot.Readable) {
        auto addName = [&](std::uint32_t Pid) {
            if (Pid == 0 || Table.Snapshot.Names.count(Pid))
                return;
            std::string name = ReadProgramName(ProcRoot, Pid);
            if (!name.empty())
                Table.Snapshot.Names.emplace(Pid, std::move(name));
        };
        for (const auto& r : Table.Rows)
            addName(r.dwOwningPid);
        for (const auto& r : Table.Rows6)
            addName(r.dwOwningPid);
    }
    if (Table.Snapshot.Readable)
        Table.Snapshot.OtherNames = [ProcRoot](std::uint32_t Pid, std::string& ShortName,
                                               std::string& ArgName) {
            ReadOtherProgramNames(ProcRoot, Pid, ShortName, ArgName);
        };
    SortTcpTable(Table);
    return true;
}

} // namespace

bool ReadSystemTcpTable(TTcpTable& Table)
{
    return ReadTable(Table, TTcpTableSource::Auto, "/proc");
}

bool ReadTcpTable(TTcpTable& Table, TTcpTableSource Source)
{
    return ReadTable(Table, Source, "/proc");
}

bool ReadTcpTable(TTcpTable& Table, const std::string& ProcRoot)
{
    return ReadTable(Table, TTcpTableSource::ProcFiles, ProcRoot);
}
