#pragma once
// What the port holder answer asks of the platform beyond the endpoint table: a process's
// command line and who may bind the low ports. The platform fills it
// (linux/ProcessDetails.cpp and windows/ProcessDetails.cpp beside this header).
#include "net/Result.h"

#include <cstdint>
#include <optional>
#include <string>

// A process's arguments as the system keeps them, each followed by a NUL; empty for a
// process without arguments. When it cannot be read, the failure says why in a phrase
// ("the process has ended", or the system's own text) with the system's code.
TResult<std::string> ReadProcessCommandLine(std::uint32_t Pid);

// The lowest port an unprivileged process may bind in this network namespace; nullopt
// when the system does not say.
std::optional<int> UnprivilegedPortStart();

// Whether this process may bind ports below that start all the same.
bool MayBindPrivilegedPorts();
