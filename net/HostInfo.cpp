#include "net/HostInfo.h"

#include "net/ConnectionState.h"
#include "net/DnsToIp.h"
#include "net/HostIdentity.h"

bool InternetConnected()
{
    for (const auto& name : SystemDefaultRouteInterfaces())
        if (InterfaceUpAndNotLoopback(name))
            return true;
    return false;
}

namespace
{

// How long the computer name's own lookup may take, ms.
constexpr std::chrono::milliseconds HostNameLookupBudget{2000};

bool IsLoopbackText(const std::string& Address)
{
    return Address.rfind("127.", 0) == 0;
}

} // namespace

bool GetLocalHostInfo(std::string& HostName, std::string& LocalAddress, std::string& ErrorText)
{
    LocalAddress.clear();
    auto name = ComputerName();
    if (!name) {
        ErrorText = name.Failure().Text;
        return false;
    }
    HostName = std::move(name).Value();

    // Many systems map their own name to 127.0.1.1 or 127.0.0.1, which says nothing about
    // where the machine sits on the network; the interfaces say more then.
    // The name is looked up within its own budget: a resolver that does not answer leaves
    // the interfaces to say where the machine sits.
    const std::string named =
        FirstIpv4AddressBy(HostName, std::chrono::steady_clock::now() + HostNameLookupBudget).value_or("");
    if (!named.empty() && !IsLoopbackText(named)) {
        LocalAddress = named;
        return true;
    }
    LocalAddress = PrimaryInterfaceAddress();
    if (LocalAddress.empty())
        LocalAddress = named.empty() ? "127.0.0.1" : named;
    return true;
}
