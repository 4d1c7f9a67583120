#pragma once
// The machine's TCP endpoints with the program that owns each. IPv4 endpoints (and IPv6
// sockets that carry IPv4: mapped addresses, dual-stack listeners on [::]) are the six-field
// rows; IPv6 endpoints are sibling rows of their own. Every operation reads the table and
// the process names once and keeps nothing between calls. The table comes from the
// platform's source (net/TcpTableSource.h).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// One endpoint: six 32-bit fields. Addresses are in network byte order; a port is in
// network byte order in the low 16 bits (the upper 16 bits are not part of it).
struct MIB_TCPROW_OWNER_PID {
    std::uint32_t dwState; // TTcpState
    std::uint32_t dwLocalAddr;
    std::uint32_t dwLocalPort;
    std::uint32_t dwRemoteAddr;
    std::uint32_t dwRemotePort;
    std::uint32_t dwOwningPid; // 0 when the owner is unknown
};
static_assert(sizeof(MIB_TCPROW_OWNER_PID) == 24);

// Connection states as the row carries them.
enum TTcpState : std::uint32_t {
    TcpStateClosed = 1,
    TcpStateListen = 2,
    TcpStateSynSent = 3,
    TcpStateSynRcvd = 4,
    TcpStateEstab = 5,
    TcpStateFinWait1 = 6,
    TcpStateFinWait2 = 7,
    TcpStateCloseWait = 8,
    TcpStateClosing = 9,
    TcpStateLastAck = 10,
    TcpStateTimeWait = 11,
    TcpStateDeleteTcb = 12,
};

// An IPv6 endpoint: the six fields with 16-byte addresses. Addresses are in network byte
// order; ports as in the IPv4 row.
struct TTcp6Row {
    std::uint32_t dwState; // TTcpState
    std::uint8_t ucLocalAddr[16];
    std::uint32_t dwLocalPort;
    std::uint8_t ucRemoteAddr[16];
    std::uint32_t dwRemotePort;
    std::uint32_t dwOwningPid; // 0 when the owner is unknown
};

// The other names a user knows a process by: its short name and the file name of its
// first argument; an empty text for one that cannot be read.
using TOtherProgramNames =
    std::function<void(std::uint32_t Pid, std::string& ShortName, std::string& ArgName)>;

// The names of the processes that own endpoints, taken at one moment.
struct TProcessSnapshot {
    bool Readable = false;                                // false: the process list could not be read at all
    std::unordered_map<std::uint32_t, std::string> Names; // pid -> program file name
    TOtherProgramNames OtherNames; // set by the source that took the snapshot; may be empty
};

// One read of the table: each kind of row sorted by local address, local port, remote
// address, remote port (all compared as numbers), and the snapshot taken with them.
struct TTcpTable {
    std::vector<MIB_TCPROW_OWNER_PID> Rows;
    std::vector<TTcp6Row> Rows6;
    TProcessSnapshot Snapshot;
};

// A name text for a row whose owner is not known: the endpoint has no owner (TIME_WAIT),
// belongs to a process we may not look into, or its process ended meanwhile.
inline constexpr const char* UnknownOwnerName = "(unknown)";
// Every row's name when the process list cannot be read.
inline constexpr const char* UnreadableSnapshotName = "Unknow";

// One row of the All Ports list: Name, LAdd, LPort, RAdd, RPort.
struct TcpPortRow {
    std::string Name;
    std::string LAdd;
    std::string LPort;
    std::string RAdd;
    std::string RPort;
};

// Fills Table from the system. False (Table empty) when the table cannot be read.
bool ReadTcpTable(TTcpTable& Table);

// Sets Name to the program owning Pid: "Unknow" for an unreadable snapshot, else the
// placeholder UnknownOwnerName when the snapshot has no name for Pid.
void ProcessNameFromPid(const TProcessSnapshot& Snapshot, std::uint32_t Pid, std::string& Name);

// Field conversions shared by every user of the table.
std::uint16_t TcpRowPort(std::uint32_t Field);                     // host order from the low 16 bits
std::string TcpRowAddressText(std::uint32_t Address);              // dotted text, first octet first
std::string TcpRow6AddressText(const std::uint8_t (&Address)[16]); // RFC 5952 text form

std::vector<TcpPortRow> ListAllTcpPorts();
std::vector<TcpPortRow> ListAllTcpPorts(const TTcpTable& Table);
// The same rows one at a time: the IPv4 rows, then the IPv6 rows; Index below the count.
std::size_t TcpPortRowCount(const TTcpTable& Table);
void TcpPortRowAt(const TTcpTable& Table, std::size_t Index, TcpPortRow& Row);

// One row as numbers and texts, for a front end that hands the table on as data.
struct TTcpEndpointRow {
    std::string Program;   // as the All Ports line names it
    std::uint32_t Pid = 0; // 0 when the owner is unknown
    bool Ipv6 = false;     // an IPv6 row (Rows6)
    std::string LocalAddress;
    std::uint16_t LocalPort = 0; // host order
    std::string RemoteAddress;
    std::uint16_t RemotePort = 0;
    std::uint32_t State = 0; // TTcpState
};
// Row Index of Table in the order of TcpPortRowAt.
void TcpEndpointAt(const TTcpTable& Table, std::size_t Index, TTcpEndpointRow& Row);
// "LISTEN", "ESTABLISHED", ... for a TTcpState.
std::string TcpStateText(std::uint32_t State);

// Program names equal when they differ only in the case of ASCII letters.
bool SameProgramName(const std::string& A, const std::string& B);
// "Loc <port> - Rem <port>" CR LF for each endpoint of ProgramName, in table order (the
// IPv4 rows, then the IPv6 rows). A row belongs to the program when ProgramName is its
// shown name, or the short name or first argument's file name of its process (a program
// started as python3 runs as python3.11; a symlink's name is what the user typed).
std::string FindProgramPorts(const std::string& ProgramName);
std::string FindProgramPorts(const TTcpTable& Table, const std::string& ProgramName);
// The rows of Table that FindProgramPorts lists, as indexes for TcpPortRowAt, in its order.
std::vector<std::size_t> FindProgramRows(const TTcpTable& Table, const std::string& ProgramName);
