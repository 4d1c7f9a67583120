#pragma once
// The Linux source of the TCP table: the kernel's netlink socket table, or the table files
// under a proc file system root where netlink is refused; owners and names always from
// that root.
#include "net/TcpTableSource.h"

#include <string>

// Where the endpoints come from: netlink, the table files, or netlink with the files where
// netlink is refused.
enum class TTcpTableSource { Auto, Netlink, ProcFiles };

// Fills Table from the running system's /proc. False (Table empty) when it cannot be read.
bool ReadTcpTable(TTcpTable& Table, TTcpTableSource Source);
// The table files of another proc file system root (a test points it elsewhere).
bool ReadTcpTable(TTcpTable& Table, const std::string& ProcRoot);
