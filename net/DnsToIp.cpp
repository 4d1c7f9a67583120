#include "net/DnsToIp.h"

#include "net/Sockets.h"

std::string FirstIpv4AddressOf(const std::string& Name)
{
    const TLookupAnswer answer = LookupFirstAddress(Name, TAddressFamily::Ipv4);
    return answer.Error == TLookupError::None ? answer.Text : std::string();
}

std::string ResolveHostText(const std::string& Name)
{
    if (Name.empty())
        return {};
    if (!IsDottedQuad(Name))
        return FirstIpv4AddressOf(Name);
    return RegisteredNameOf(DottedQuadToAddress(Name));
}
