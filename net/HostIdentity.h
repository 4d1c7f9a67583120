#pragma once
// Who this machine says it is. The platform's implementation lives in its own folder
// (linux/HostIdentity.cpp beside this header).
#include "net/Result.h"

#include <string>

// The computer's name, or the failure "The computer name cannot be read: <reason>" with
// the system's error code.
TResult<std::string> ComputerName();
