#pragma once
// What the port holder answer asks of the platform beyond the endpoint table: a process's
// command line and who may bind the low ports. The platform fills it
// (linux/ProcessDetails.cpp beside this header).
#include <cstdint>
#include <optional>
#include <string>

// A process's arguments as the kernel keeps them, each followed by a NUL; nullopt when the
// process is gone or cannot be looked into. Empty for a process without arguments.
std::optional<std::string> ReadProcessCommandLine(std::uint32_t Pid);

// The lowest port an unprivileged process may bind in this network namespace; nullopt
// when the system does not say.
std::optional<int> UnprivilegedPortStart();

// Whether this process may bind ports below that start all the same.
bool MayBindPrivilegedPorts();
