#pragma once
// What a platform provides for the TCP table: one read of the system's endpoints with the
// owning processes and their names. The platform's implementation lives in its own folder
// (linux/TcpTableSource.cpp beside this header); ReadTcpTable is the way in for everyone else.
#include "net/TcpTable.h"

// Fills Table (rows, IPv6 rows, snapshot) from the system, sorted as TTcpTable promises.
// False (Table empty) when the table cannot be read.
bool ReadSystemTcpTable(TTcpTable& Table);

// Sorts each kind of row by local address, local port, remote address, remote port; a
// source calls it last.
void SortTcpTable(TTcpTable& Table);
