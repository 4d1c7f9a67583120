#include "net/TcpTable.h"

#include "net/Ipv4Text.h"
#include "net/Sockets.h"
#include "net/TcpTableSource.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <tuple>

namespace
{

// A field as the row holds it (network byte order in memory) to its host-order value.
std::uint32_t FromNetworkOrder(std::uint32_t Field)
{
    unsigned char b[4];
    std::memcpy(b, &Field, sizeof b);
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

auto SortKey(const MIB_TCPROW_OWNER_PID& R)
{
    return std::make_tuple(FromNetworkOrder(R.dwLocalAddr), TcpRowPort(R.dwLocalPort),
                           FromNetworkOrder(R.dwRemoteAddr), TcpRowPort(R.dwRemotePort));
}

std::string PortText(std::uint32_t Field)
{
    char buf[8];
    auto end = std::to_chars(buf, buf + sizeof buf, TcpRowPort(Field)).ptr;
    return std::string(buf, end);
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

} // namespace

bool ReadTcpTable(TTcpTable& Table)
{
    return ReadSystemTcpTable(Table);
}

void SortTcpTable(TTcpTable& Table)
{
    std::stable_sort(Table.Rows.begin(), Table.Rows.end(),
                     [](const auto& A, const auto& B) { return SortKey(A) < SortKey(B); });
    std::stable_sort(Table.Rows6.begin(), Table.Rows6.end(), &Less6);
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

std::uint16_t TcpRowPort(std::uint32_t Field)
{
    // The port's two bytes are the first two in memory, high byte first.
    const auto port = static_cast<std::uint16_t>(Field & 0xFFFFu);
    unsigned char b[2];
    std::memcpy(b, &port, sizeof b);
    return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

std::string TcpRow6AddressText(const std::uint8_t (&Address)[16])
{
    return Ipv6AddressText(Address);
}

std::string TcpRowAddressText(std::uint32_t Address)
{
    return DottedIpv4Text(Address);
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
    std::vector<TcpPortRow> rows(TcpPortRowCount(Table));
    for (std::size_t i = 0; i < rows.size(); ++i)
        TcpPortRowAt(Table, i, rows[i]);
    return rows;
}

std::size_t TcpPortRowCount(const TTcpTable& Table)
{
    return Table.Rows.size() + Table.Rows6.size();
}

void TcpPortRowAt(const TTcpTable& Table, std::size_t Index, TcpPortRow& Row)
{
    if (Index < Table.Rows.size()) {
        const auto& r = Table.Rows[Index];
        ProcessNameFromPid(Table.Snapshot, r.dwOwningPid, Row.Name);
        Row.LAdd = TcpRowAddressText(r.dwLocalAddr);
        Row.LPort = PortText(r.dwLocalPort);
        Row.RAdd = TcpRowAddressText(r.dwRemoteAddr);
        Row.RPort = PortText(r.dwRemotePort);
        return;
    }
    const auto& r = Table.Rows6[Index - Table.Rows.size()];
    ProcessNameFromPid(Table.Snapshot, r.dwOwningPid, Row.Name);
    Row.LAdd = TcpRow6AddressText(r.ucLocalAddr);
    Row.LPort = PortText(r.dwLocalPort);
    Row.RAdd = TcpRow6AddressText(r.ucRemoteAddr);
    Row.RPort = PortText(r.dwRemotePort);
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
    for (const std::size_t i : FindProgramRows(Table, ProgramName)) {
        const bool v4 = i < Table.Rows.size();
        const std::uint32_t local =
            v4 ? Table.Rows[i].dwLocalPort : Table.Rows6[i - Table.Rows.size()].dwLocalPort;
        const std::uint32_t remote =
            v4 ? Table.Rows[i].dwRemotePort : Table.Rows6[i - Table.Rows.size()].dwRemotePort;
        text += "Loc " + PortText(local) + " - Rem " + PortText(remote) + "\r\n";
    }
    return text;
}

std::vector<std::size_t> FindProgramRows(const TTcpTable& Table, const std::string& ProgramName)
{
    // Whether a process answers to the name by its other names, read once per process.
    std::unordered_map<std::uint32_t, bool> byOtherName;
    auto belongs = [&](std::uint32_t Pid, const std::string& Shown) {
        if (SameProgramName(Shown, ProgramName))
            return true;
        if (Pid == 0 || !Table.Snapshot.Readable || !Table.Snapshot.Names.count(Pid) ||
            !Table.Snapshot.OtherNames)
            return false;
        auto [it, added] = byOtherName.emplace(Pid, false);
        if (added) {
            std::string comm, argName;
            Table.Snapshot.OtherNames(Pid, comm, argName);
            it->second = (!comm.empty() && SameProgramName(comm, ProgramName)) ||
                         (!argName.empty() && SameProgramName(argName, ProgramName));
        }
        return it->second;
    };
    std::vector<std::size_t> rows;
    std::string name;
    for (std::size_t i = 0; i < Table.Rows.size(); ++i) {
        ProcessNameFromPid(Table.Snapshot, Table.Rows[i].dwOwningPid, name);
        if (belongs(Table.Rows[i].dwOwningPid, name))
            rows.push_back(i);
    }
    for (std::size_t i = 0; i < Table.Rows6.size(); ++i) {
        ProcessNameFromPid(Table.Snapshot, Table.Rows6[i].dwOwningPid, name);
        if (belongs(Table.Rows6[i].dwOwningPid, name))
            rows.push_back(Table.Rows.size() + i);
    }
    return rows;
}

void TcpEndpointAt(const TTcpTable& Table, std::size_t Index, TTcpEndpointRow& Row)
{
    // The same fields from either kind of row; only the address text differs.
    auto fill = [&](const auto& R, const auto& AddressText) {
        ProcessNameFromPid(Table.Snapshot, R.dwOwningPid, Row.Program);
        Row.Pid = R.dwOwningPid;
        Row.LocalPort = TcpRowPort(R.dwLocalPort);
        Row.RemotePort = TcpRowPort(R.dwRemotePort);
        Row.State = R.dwState;
        AddressText(R);
    };
    Row.Ipv6 = Index >= Table.Rows.size();
    if (!Row.Ipv6)
        fill(Table.Rows[Index], [&](const MIB_TCPROW_OWNER_PID& R) {
            Row.LocalAddress = TcpRowAddressText(R.dwLocalAddr);
            Row.RemoteAddress = TcpRowAddressText(R.dwRemoteAddr);
        });
    else
        fill(Table.Rows6[Index - Table.Rows.size()], [&](const TTcp6Row& R) {
            Row.LocalAddress = TcpRow6AddressText(R.ucLocalAddr);
            Row.RemoteAddress = TcpRow6AddressText(R.ucRemoteAddr);
        });
}

std::string TcpStateText(std::uint32_t State)
{
    switch (State) {
    case TcpStateClosed:
        return "CLOSED";
    case TcpStateListen:
        return "LISTEN";
    case TcpStateSynSent:
        return "SYN_SENT";
    case TcpStateSynRcvd:
        return "SYN_RECEIVED";
    case TcpStateEstab:
        return "ESTABLISHED";
    case TcpStateFinWait1:
        return "FIN_WAIT1";
    case TcpStateFinWait2:
        return "FIN_WAIT2";
    case TcpStateCloseWait:
        return "CLOSE_WAIT";
    case TcpStateClosing:
        return "CLOSING";
    case TcpStateLastAck:
        return "LAST_ACK";
    case TcpStateTimeWait:
        return "TIME_WAIT";
    default:
        return "DELETE_TCB";
    }
}
