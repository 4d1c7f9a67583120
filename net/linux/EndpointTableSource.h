#pragma once
// The Linux source of the endpoint table: for each protocol the kernel's netlink socket
// table, or its table files under a proc file system root where netlink is refused (UDP's
// netlink handler is a module a system may lack); owners from one walk over the processes'
// descriptors, as for the TCP table.
#include "net/EndpointTable.h"

#include <string>

enum class TEndpointSource { Auto, Netlink, ProcFiles };

// Fills Table from the running system's /proc. False (Table empty) when it cannot be read.
bool ReadEndpointTable(TEndpointTable& Table, TEndpointSource Source);

// Whether the proc file system mounted at /proc in the mount table MountsText (the text of
// /proc/mounts) hides other users' processes (a hidepid option other than 0 or off).
bool MountsHideProcesses(const std::string& MountsText);
