#include "net/TcpCounters.h"

#include <cstddef>
#include <linux/tcp.h> // the kernel's record: the C library's copy lacks the byte counters
#include <netinet/in.h>
#include <sys/socket.h>

bool TcpBytesReceived(std::intptr_t Socket, std::uint64_t& Bytes)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(static_cast<int>(Socket), IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return false;
    // Older kernels fill a shorter record without this counter.
    if (length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return false;
    Bytes = info.tcpi_bytes_received;
    return true;
}
