#pragma once
// The Linux source of the TCP table where netlink is refused: endpoints from
// /proc/net/tcp and /proc/net/tcp6; and, for both sources, their owners from the socket
// links under /proc/<pid>/fd and program names from /proc/<pid>/exe, comm and cmdline.
#include "net/TcpTable.h"
#include "net/linux/SockDiag.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Appends the entries of a table file (ProcRoot + "/net/tcp" for AF_INET, "/net/tcp6" for
// AF_INET6; the UDP files "/net/udp", "/net/udp6" have the same layout) in the form the
// netlink dump gives them. The file carries no v6-only flag: it
// stays false. False (nothing appended) when the file cannot be read or is not such a
// table; an empty table is true with no entries.
bool ReadProcNetTcp(const std::string& Path, int Family, std::vector<TInetDiagEntry>& Entries);

// The row state for the kernel's TCP state number.
std::uint32_t TcpStateFromKernel(std::uint32_t State);

// Walks every process's open files once and sets the owner of each inode already in
// Owners (value 0 when not found) to the lowest pid holding it. False when the process
// list itself cannot be read.
bool ReadSocketOwners(const std::string& ProcRoot, std::unordered_map<std::uint64_t, std::uint32_t>& Owners);

// The file name of the process's executable without directory, else its comm text;
// empty when neither can be read (the process has ended).
std::string ReadProgramName(const std::string& ProcRoot, std::uint32_t Pid);
// The other names a user knows the process by: its short name (comm) and the file name of
// its first argument; an empty text for one that cannot be read.
void ReadOtherProgramNames(const std::string& ProcRoot, std::uint32_t Pid, std::string& Comm,
                           std::string& ArgName);

// About how many entries the TCP table holds now (the kernel's socket counts), to make
// room for them at once; 0 when the counts cannot be read.
std::size_t ExpectedTcpEntries(const std::string& ProcRoot);

// The system's default for IPV6_V6ONLY on new sockets (net.ipv6.bindv6only).
bool ReadBindV6OnlyDefault(const std::string& ProcRoot);
