#include "net/TcpTable.h"

#include "net/linux/ProcTcp.h"
#include "net/linux/SockDiag.h"

#include <algorithm>
#include <arpa/inet.h>
#include <charconv>
#include <cstring>
#include <netinet/in.h>
#include <tuple>
#include <unordered_set>

namespace {

auto SortKey(const MIB_TCPROW_OWNER_PID& R)
{
    return std::make_tuple(ntohl(R.dwLocalAddr), TcpRowPort(R.dwLocalPort), ntohl(R.dwRemoteAddr),
                           TcpRowPort(R.dwRemotePort));
}

std::string PortText(std::uint32_t Field)
{
    char buf[8];
    auto end = std::to_chars(buf, buf + sizeof buf, TcpRowPort(Field)).ptr;
    return std::string(buf, end);
}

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
        if (DumpInetSockets(AF_INET, IPPROTO_TCP, Entries) && DumpInetSockets(AF_INET6, IPPROTO_TCP, Entries))
            return true;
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

bool Less6(const TTcp6Row& A, const TTcp6Row& B)
{
    if (int c = std::memcmp(A.ucLocalAddr, B.ucLocalAddr, 16))
        return c < 0;
    if (TcpRowPort(A.dwLocalPort) != TcpRowPort(B.dwLocalPort))
        return TcpRowPort(A.dwLocalPort) < TcpRowPort(B.dwLocalPort);
    if (int c = std::memcmp(A.ucRemoteAddr, B.ucRemoteAddr, 16))
        return c < 0;
    return TcpRowPort(A.dwRemotePort) < TcpRowPort(B.dwRemotePort);
}

bool ReadTable(TTcpTable& Table, TTcpTableSource Source, const std::string& ProcRoot)
{
    Table.Rows.clear();
    Table.Rows6.clear();
    Table.Snapshot = {};
    Table.Snapshot.ProcRoot = ProcRoot;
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
    std::stable_sort(Table.Rows.begin(), Table.Rows.end(),
                     [](const auto& A, const auto& B) { return SortKey(A) < SortKey(B); });
    std::stable_sort(Table.Rows6.begin(), Table.Rows6.end(), &Less6);
    return true;
}

} // namespace

bool ReadTcpTable(TTcpTable& Table, TTcpTableSource Source) { return ReadTable(Table, Source, "/proc"); }

bool ReadTcpTable(TTcpTable& Table, const std::string& ProcRoot)
{
    return ReadTable(Table, TTcpTableSource::ProcFiles, ProcRoot);
}

void ProcessNameFromPid(const TProcessSnapshot& Snapshot, std::uint32_t Pid, std::string& Name)
{
    if (!Snapshot.Readable) {
        Name = UnreadableSnapshotName;
        return;
    }
    // A pid without an entry gets the placeholder, never the previous row's name.
    auto it = Snapshot.Names.find(Pid);
    Name = it == Snapshot.Names.end() ? std::string(UnknownOwnerName) : it->second;
}

std::uint16_t TcpRowPort(std::uint32_t Field) { return ntohs(static_cast<std::uint16_t>(Field & 0xFFFFu)); }

std::string TcpRow6AddressText(const std::uint8_t (&Address)[16])
{
    // inet_ntop writes the RFC 5952 form: lower case, no leading zeros, the longest run of
    // two or more zero groups (the first of equal runs) as "::", ::ffff:a.b.c.d for mapped.
    char buf[INET6_ADDRSTRLEN];
    if (!::inet_ntop(AF_INET6, Address, buf, sizeof buf))
        return {};
    return buf;
}

std::string TcpRowAddressText(std::uint32_t Address)
{
    // The octet first in network order is first in memory.
    const auto* b = reinterpret_cast<const unsigned char*>(&Address);
    char buf[16];
    char* p = buf;
    for (int i = 0; i < 4; ++i) {
        if (i)
            *p++ = '.';
        p = std::to_chars(p, buf + sizeof buf, static_cast<unsigned>(b[i])).ptr;
    }
    return std::string(buf, p);
}

std::vector<TcpPortRow> ListAllTcpPorts()
{
    TTcpTable table;
    if (!ReadTcpTable(table))
        return {};
    return ListAllTcpPorts(table);
}

std::vector<TcpPortRow> ListAllTcpPorts(const TTcpTable& Table)
{
    std::vector<TcpPortRow> rows;
    rows.reserve(Table.Rows.size() + Table.Rows6.size());
    std::string name;
    for (const auto& r : Table.Rows) {
        ProcessNameFromPid(Table.Snapshot, r.dwOwningPid, name);
        rows.push_back({name, TcpRowAddressText(r.dwLocalAddr), PortText(r.dwLocalPort),
                        TcpRowAddressText(r.dwRemoteAddr), PortText(r.dwRemotePort)});
    }
    for (const auto& r : Table.Rows6) {
        ProcessNameFromPid(Table.Snapshot, r.dwOwningPid, name);
        rows.push_back({name, TcpRow6AddressText(r.ucLocalAddr), PortText(r.dwLocalPort),
                        TcpRow6AddressText(r.ucRemoteAddr), PortText(r.dwRemotePort)});
    }
    return rows;
}

bool SameProgramName(const std::string& A, const std::string& B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(A[i]);
        unsigned char b = static_cast<unsigned char>(B[i]);
        // Only A-Z fold; every other byte (UTF-8 of non-ASCII letters too) must match.
        if (a >= 'A' && a <= 'Z')
            a = static_cast<unsigned char>(a + 32);
        if (b >= 'A' && b <= 'Z')
            b = static_cast<unsigned char>(b + 32);
        if (a != b)
            return false;
    }
    return true;
}

std::string FindProgramPorts(const std::string& ProgramName)
{
    TTcpTable table;
    if (!ReadTcpTable(table))
        return {};
    return FindProgramPorts(table, ProgramName);
}

std::string FindProgramPorts(const TTcpTable& Table, const std::string& ProgramName)
{
    // Whether a process answers to the name by its other names, read once per process.
    std::unordered_map<std::uint32_t, bool> byOtherName;
    auto belongs = [&](std::uint32_t Pid, const std::string& Shown) {
        if (SameProgramName(Shown, ProgramName))
            return true;
        if (Pid == 0 || !Table.Snapshot.Readable || !Table.Snapshot.Names.count(Pid))
            return false;
        auto [it, added] = byOtherName.emplace(Pid, false);
        if (added) {
            std::string comm, argName;
            ReadOtherProgramNames(Table.Snapshot.ProcRoot, Pid, comm, argName);
            it->second = (!comm.empty() && SameProgramName(comm, ProgramName)) ||
                         (!argName.empty() && SameProgramName(argName, ProgramName));
        }
        return it->second;
    };
    std::string text;
    std::string name;
    auto line = [&](std::uint32_t LocalPort, std::uint32_t RemotePort) {
        text += "Loc " + PortText(LocalPort) + " - Rem " + PortText(RemotePort) + "\r\n";
    };
    for (const auto& r : Table.Rows) {
        ProcessNameFromPid(Table.Snapshot, r.dwOwningPid, name);
        if (belongs(r.dwOwningPid, name))
            line(r.dwLocalPort, r.dwRemotePort);
    }
    for (const auto& r : Table.Rows6) {
        ProcessNameFromPid(Table.Snapshot, r.dwOwningPid, name);
        if (belongs(r.dwOwningPid, name))
            line(r.dwLocalPort, r.dwRemotePort);
    }
    return text;
}
