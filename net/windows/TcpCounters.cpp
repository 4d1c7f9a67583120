#include "net/TcpCounters.h"

#include <winsock2.h>

#include <mstcpip.h>

bool TcpBytesReceived(std::intptr_t Socket, std::uint64_t& Bytes)
{
    // The connection's statistics record (Windows 10 1703 and later).
    DWORD version = 0;
    TCP_INFO_v0 info{};
    DWORD returned = 0;
    if (::WSAIoctl(static_cast<SOCKET>(Socket), SIO_TCP_INFO, &version, sizeof version, &info, sizeof info,
                   &returned, nullptr, nullptr) != 0 ||
        returned < sizeof info)
        return false;
    Bytes = info.BytesIn;
    return true;
}
