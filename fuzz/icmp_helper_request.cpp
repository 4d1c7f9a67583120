// Fuzzes the ICMP helper's request reader, the one piece of the privileged helper that
// reads outside input. Properties: it never crashes, and a line it accepts is the exact
// spelling Quillo writes for the request it read (one spelling per request), so nothing
// ambiguous ever reaches the socket. The answer reader Quillo uses on the helper's output
// must not crash either.
#include "FuzzSupport.h"
#include "net/IcmpHelperRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string_view line(reinterpret_cast<const char*>(Data), Size);
    std::string error;
    if (const auto request = ParseIcmpHelperRequest(line, error)) {
        FUZZ_CHECK(FormatIcmpHelperRequest(*request) == line);
        std::string again;
        const auto reread = ParseIcmpHelperRequest(FormatIcmpHelperRequest(*request), again);
        FUZZ_CHECK(reread && *reread == *request);
        if (request->Kind == TIcmpHelperRequest::TKind::Echo) {
            FUZZ_CHECK(request->Timeout > 0 && request->Timeout <= IcmpHelperMaxTimeout);
            FUZZ_CHECK(request->Size <= IcmpHelperMaxSize && request->Ttl <= 255 && request->Tos <= 255);
            FUZZ_CHECK(request->Flags == 0 || request->Flags == 2);
        }
    } else {
        FUZZ_CHECK(!error.empty()); // a refusal always says why
    }
    (void)ParseIcmpHelperAnswer(line);
    return 0;
}
