#pragma once
// The kernel's counters of one TCP socket. The platform's implementation lives in its own
// folder (linux/TcpCounters.cpp beside this header).
#include <cstdint>

// Bytes the peer has sent on the connection so far (handshakes included), as TCP received
// them in order. Socket is the platform's handle of the socket (a descriptor on Linux).
// False when it is no TCP socket or the system does not count them.
bool TcpBytesReceived(std::intptr_t Socket, std::uint64_t& Bytes);
