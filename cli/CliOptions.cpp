#include "cli/CliOptions.h"

#include "net/Ipv4Text.h"
#include "net/PortHolder.h"
#include "net/Sockets.h"

#include <algorithm>

TResult<TCliArgs> ReadCliArgs(const std::vector<std::string>& Args, std::initializer_list<TCliOption> Options)
{
    TCliArgs read;
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& a = Args[i];
        if (a.size() < 3 || a.compare(0, 2, "--") != 0) {
            read.Positional.push_back(a);
            continue;
        }
        const auto equals = a.find('=');
        const std::string name = a.substr(0, equals);
        const auto option =
            std::find_if(Options.begin(), Options.end(), [&](const TCliOption& O) { return name == O.Name; });
        if (option == Options.end())
            return TFailure{"Unknown option " + CommandLineText(name) + "; see quillo-cli --help", 0};
        if (!option->TakesValue) {
            if (equals != std::string::npos)
                return TFailure{name + " takes no value", 0};
            read.Switches.insert(name);
            continue;
        }
        if (read.Values.count(name))
            return TFailure{name + " is given twice", 0};
        if (equals != std::string::npos)
            read.Values[name] = a.substr(equals + 1);
        else if (i + 1 < Args.size())
            read.Values[name] = Args[++i];
        else
            return TFailure{name + " needs a value", 0};
    }
    return read;
}

TResult<std::string> ReadCliAddress(const std::string& Option, const std::string& Text)
{
    std::uint8_t ipv6[16];
    if (IsDottedIpv4(Text) || (Text.find(':') != std::string::npos && ParseIpv6Text(Text, ipv6)))
        return Text;
    constexpr std::size_t Shown = 40;
    const std::string shown = CommandLineText(Text.substr(0, Shown)) + (Text.size() > Shown ? "..." : "");
    return TFailure{Option +
                        " takes an IPv4 address (four numbers from 0 to 255) or an IPv6 address, not \"" +
                        shown + "\"",
                    0};
}
