#include "net/TcpTable.h"

#include "net/linux/ProcTcp.h"

#include <algorithm>
#include <arpa/inet.h>
#include <charconv>
#include <tuple>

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

} // namespace

bool ReadTcpTable(TTcpTable& Table) { return ReadTcpTable(Table, "/proc"); }

bool ReadTcpTable(TTcpTable& Table, const std::string& ProcRoot)
{
    Table.Rows.clear();
    Table.Snapshot = {};
    std::vector<TProcTcpEntry> entries;
    if (!ReadProcNetTcp(ProcRoot + "/net/tcp", entries))
        return false;

    // The owners are read once for the whole table: one walk over every process's files.
    std::unordered_map<std::uint64_t, std::uint32_t> owners;
    owners.reserve(entries.size());
    for (const auto& e : entries)
        if (e.Inode != 0)
            owners.emplace(e.Inode, 0);
    Table.Snapshot.Readable = ReadSocketOwners(ProcRoot, owners);

    Table.Rows.reserve(entries.size());
    for (auto& e : entries) {
        if (e.Inode != 0) {
            auto it = owners.find(e.Inode);
            e.Row.dwOwningPid = it == owners.end() ? 0 : it->second;
        }
        Table.Rows.push_back(e.Row);
    }
    if (Table.Snapshot.Readable) {
        for (const auto& r : Table.Rows) {
            if (r.dwOwningPid == 0 || Table.Snapshot.Names.count(r.dwOwningPid))
                continue;
            std::string name = ReadProgramName(ProcRoot, r.dwOwningPid);
            if (!name.empty())
                Table.Snapshot.Names.emplace(r.dwOwningPid, std::move(name));
        }
    }
    std::stable_sort(Table.Rows.begin(), Table.Rows.end(),
                     [](const auto& A, const auto& B) { return SortKey(A) < SortKey(B); });
    return true;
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
    rows.reserve(Table.Rows.size());
    std::string name;
    for (const auto& r : Table.Rows) {
        ProcessNameFromPid(Table.Snapshot, r.dwOwningPid, name);
        rows.push_back({name, TcpRowAddressText(r.dwLocalAddr), PortText(r.dwLocalPort),
                        TcpRowAddressText(r.dwRemoteAddr), PortText(r.dwRemotePort)});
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
    std::string text;
    std::string name;
    for (const auto& r : Table.Rows) {
        ProcessNameFromPid(Table.Snapshot, r.dwOwningPid, name);
        if (!SameProgramName(name, ProgramName))
            continue;
        text += "Loc " + PortText(r.dwLocalPort) + " - Rem " + PortText(r.dwRemotePort) + "\r\n";
    }
    return text;
}
