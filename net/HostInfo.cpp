#include "net/HostInfo.h"

#include "net/DnsToIp.h"
#include "net/linux/ConnectionState.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

bool InternetConnected()
{
    for (const auto& name : SystemDefaultRouteInterfaces())
        if (InterfaceUpAndNotLoopback(name))
            return true;
    return false;
}

namespace {

bool IsLoopbackText(const std::string& Address) { return Address.rfind("127.", 0) == 0; }

} // namespace

bool GetLocalHostInfo(std::string& HostName, std::string& LocalAddress, std::string& ErrorText)
{
    LocalAddress.clear();
    char buffer[256] = {};
    // One byte short of the buffer: a truncated name is not always NUL-terminated.
    if (gethostname(buffer, sizeof buffer - 1) != 0) {
        ErrorText = "The computer name cannot be read: " + std::generic_category().message(errno);
        return false;
    }
    HostName = buffer;

    // Many systems map their own name to 127.0.1.1 or 127.0.0.1, which says nothing about
    // where the machine sits on the network; the interfaces say more then.
    const std::string named = FirstIpv4AddressOf(HostName);
    if (!named.empty() && !IsLoopbackText(named)) {
        LocalAddress = named;
        return true;
    }
    LocalAddress = PrimaryInterfaceAddress();
    if (LocalAddress.empty())
        LocalAddress = named.empty() ? "127.0.0.1" : named;
    return true;
}
