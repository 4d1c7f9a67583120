#pragma once
// What the support snapshot reads from the platform: interfaces, routes, the operating
// system and the user. The platform's implementation lives in its own folder
// (linux/SnapshotSource.cpp beside this header).
#include "net/Result.h"
#include "net/Snapshot.h"

#include <string>
#include <vector>

// Every interface with its state, MAC address, MTU and addresses, by index.
TResult<std::vector<TSnapshotInterface>> ReadSnapshotInterfaces();
// Every route of the main table, IPv4 then IPv6.
std::vector<TSnapshotRoute> ReadSnapshotRoutes();
// The operating system's own name for itself; empty when it gives none.
std::string OperatingSystemName();
// The kernel's name, release and machine ("Linux 6.1.0-18-amd64 x86_64").
std::string KernelText();
// The name of the user this process runs as, or the number when it has none.
std::string CurrentUserName();
// An interface's name from its index; empty when there is none.
std::string InterfaceNameOf(int Index);
