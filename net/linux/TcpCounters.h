#pragma once
// The kernel's counters of one TCP socket.
#include <cstdint>

// Bytes the peer has sent on the connection so far (handshakes included), as TCP received
// them in order. False when Fd is no TCP socket or the kernel does not count them.
bool TcpBytesReceived(int Fd, std::uint64_t& Bytes);
