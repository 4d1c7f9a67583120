// Fuzzes the ICMP helper's request reader, the one piece of the privileged helper that
// reads outside input. Properties: it never crashes, and a line it accepts is the exact
// spelling Quillo writes for the request it read (one spelling per request), so nothing
// ambiguous ever reaches the socket. The answer reader Quillo uses on the helper's output
// must not crash either.
#include "net/linux/IcmpHelperRequest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string_view line(reinterpret_cast<const char*>(Data), Size);
    std::string error;
    if (const auto request = ParseIcmpHelperRequest(line, error)) {
        if (FormatIcmpHelperRequest(*request) != line)
            std::abort();
        std::string again;
        const auto reread = ParseIcmpHelperRequest(FormatIcmpHelperRequest(*request), again);
        if (!reread || !(*reread == *request))
            std::abort();
        if (request->Kind == TIcmpHelperRequest::TKind::Echo &&
            (request->Timeout == 0 || request->Timeout > IcmpHelperMaxTimeout || request->Size > IcmpHelperMaxSize ||
             request->Ttl > 255 || request->Tos > 255 || (request->Flags != 0 && request->Flags != 2)))
            std::abort();
    } else if (error.empty()) {
        std::abort(); // a refusal always says why
    }
    (void)ParseIcmpHelperAnswer(line);
    return 0;
}
