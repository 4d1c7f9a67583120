#include "net/TcpTableSource.h"

#include "net/windows/SystemTables.h"

// The IP helper names its row record as the core does; its own is renamed here, and only
// the core's is seen below.
#define MIB_TCPROW_OWNER_PID SystemTcpRowOwnerPid
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>
#undef MIB_TCPROW_OWNER_PID

#include <cstring>
#include <vector>

namespace
{

// One read of the extended table of Family with the owning pids; false when it fails.
bool ReadOwnerTable(ULONG Family, std::vector<unsigned char>& Buffer)
{
    return ReadSizedTable(
        [Family](void* Data, unsigned long* Size) {
            return ::GetExtendedTcpTable(Data, Size, FALSE, Family, TCP_TABLE_OWNER_PID_ALL, 0);
        },
        Buffer);
}

} // namespace

bool ReadSystemTcpTable(TTcpTable& Table)
{
    Table.Rows.clear();
    Table.Rows6.clear();
    Table.Snapshot = {};
    std::vector<unsigned char> buffer;
    if (!ReadOwnerTable(AF_INET, buffer))
        return false;
    const auto* table4 = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
    Table.Rows.reserve(table4->dwNumEntries);
    for (DWORD i = 0; i < table4->dwNumEntries; ++i) {
        const auto& r = table4->table[i];
        // The system's row has the core's six fields in the same order and meaning.
        Table.Rows.push_back(
            {r.dwState, r.dwLocalAddr, r.dwLocalPort, r.dwRemoteAddr, r.dwRemotePort, r.dwOwningPid});
    }
    // A system without IPv6 has no table for it.
    if (ReadOwnerTable(AF_INET6, buffer)) {
        const auto* table6 = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(buffer.data());
        for (DWORD i = 0; i < table6->dwNumEntries; ++i) {
            const auto& r = table6->table[i];
            TTcp6Row row{};
            row.dwState = r.dwState;
            std::memcpy(row.ucLocalAddr, r.ucLocalAddr, 16);
            row.dwLocalPort = r.dwLocalPort;
            std::memcpy(row.ucRemoteAddr, r.ucRemoteAddr, 16);
            row.dwRemotePort = r.dwRemotePort;
            row.dwOwningPid = r.dwOwningPid;
            Table.Rows6.push_back(row);
        }
    }
    Table.Snapshot.Readable = ReadProcessFileNames(Table.Snapshot.Names);
    if (Table.Snapshot.Readable) {
        // Only the owners of endpoints are kept; the system's idle process has no name.
        std::unordered_map<std::uint32_t, std::string> owners;
        auto keep = [&](std::uint32_t Pid) {
            auto it = Table.Snapshot.Names.find(Pid);
            if (Pid != 0 && it != Table.Snapshot.Names.end())
                owners.emplace(Pid, it->second);
        };
        for (const auto& r : Table.Rows)
            keep(r.dwOwningPid);
        for (const auto& r : Table.Rows6)
            keep(r.dwOwningPid);
        Table.Snapshot.Names = std::move(owners);
    }
    SortTcpTable(Table);
    return true;
}
