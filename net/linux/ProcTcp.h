#pragma once
// The Linux source of the TCP table: endpoints from /proc/net/tcp, their owners from the
// socket links under /proc/<pid>/fd, program names from /proc/<pid>/exe or comm.
#include "net/TcpTable.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct TProcTcpEntry {
    MIB_TCPROW_OWNER_PID Row;
    std::uint64_t Inode; // 0 for an endpoint no socket holds (TIME_WAIT)
};

// Parses the table file (ProcRoot + "/net/tcp"). False when it cannot be read or is not
// such a table; an empty table is true with no entries.
bool ReadProcNetTcp(const std::string& Path, std::vector<TProcTcpEntry>& Entries);

// Walks every process's open files once and sets the owner of each inode already in
// Owners (value 0 when not found) to the lowest pid holding it. False when the process
// list itself cannot be read.
bool ReadSocketOwners(const std::string& ProcRoot, std::unordered_map<std::uint64_t, std::uint32_t>& Owners);

// The file name of the process's executable without directory, else its comm text;
// empty when neither can be read (the process has ended).
std::string ReadProgramName(const std::string& ProcRoot, std::uint32_t Pid);
