// quillo-cli info: the address refresh of the window (computer name, local address and
// public address), as the top strip and the two address fields show them.
#include "cli/CliVerbs.h"
#include "net/HostInfo.h"
#include "net/PublicAddress.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A part of an address text as the address field reads it: a signed decimal integer,
// anything else 0.
long PartValue(const std::string& Part)
{
    if (Part.empty())
        return 0;
    char* end = nullptr;
    const long value = std::strtol(Part.c_str(), &end, 10);
    const bool digitsOnly = Part.find_first_not_of("+-0123456789") == std::string::npos;
    if (!digitsOnly || *end != '\0' || value > 2147483647L || value < -2147483648L)
        return 0;
    return value;
}

// The address field's reading of a text: blanks and control characters cut from both
// ends, three dots split off four parts (the last takes the rest), each part's low eight
// bits. So "1.2.3.4\n" shows 1.2.3.4 and "error" shows 0.0.0.0.
std::string AddressFieldText(const std::string& Text)
{
    std::size_t first = 0;
    std::size_t last = Text.size();
    while (first < last && static_cast<unsigned char>(Text[first]) <= 0x20)
        ++first;
    while (last > first && static_cast<unsigned char>(Text[last - 1]) <= 0x20)
        --last;
    std::string rest = Text.substr(first, last - first);
    std::string shown;
    for (int field = 0; field < 4; ++field) {
        std::string part;
        const auto dot = rest.find('.');
        if (field < 3 && dot != std::string::npos) {
            part = rest.substr(0, dot);
            rest.erase(0, dot + 1);
        } else {
            part = rest;
            rest.clear();
        }
        shown += (field ? "." : "") + std::to_string(static_cast<unsigned long>(PartValue(part)) & 0xFF);
    }
    return shown;
}

int RunInfo(const std::vector<std::string>& Args, TCliOutput& Out)
{
    if (!Args.empty())
        return CliRefuse("Usage: quillo-cli info");
    // Without a connection the window changes nothing and says nothing; here the user is
    // told why nothing follows.
    if (!InternetConnected()) {
        std::fprintf(stderr, "No Internet connection: no IPv4 default route through an interface that is up\n");
        return 1;
    }
    std::string hostName, localAddress, errorText;
    if (!GetLocalHostInfo(hostName, localAddress, errorText)) {
        std::fprintf(stderr, "%s\n", errorText.empty() ? "The computer name cannot be read" : errorText.c_str());
        return 1;
    }
    Out.AppendLogLine("ComputerName " + hostName);
    Out.AppendLogLine("Local Ip " + AddressFieldText(localAddress));
    Out.AppendLogLine("Internet Ip " + AddressFieldText(GetPublicAddress(PublicAddressUrl())));
    return 0;
}

} // namespace

QUILLO_CLI_VERB("info", "info", "computer name, local address and public address", &RunInfo);
