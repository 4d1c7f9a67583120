#include "net/PublicAddress.h"

#include "net/Utf8Text.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

namespace
{

// An address-echo service that answers GET / with the caller's IPv4 address as plain text.
constexpr const char* DefaultPublicAddressUrl = "https://api.ipify.org";

std::string CharsetOf(const char* ContentType)
{
    if (!ContentType)
        return {};
    std::string type(ContentType);
    for (auto& c : type)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto at = type.find("charset=");
    if (at == std::string::npos)
        return {};
    std::string charset = type.substr(at + 8);
    charset = charset.substr(0, charset.find_first_of("; \t"));
    if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
        charset = charset.substr(1, charset.size() - 2);
    return charset;
}

// The body as UTF-8 text by its declared character set; each byte that the set cannot
// read becomes U+FFFD, so nothing is silently dropped.
std::string DecodeBody(const std::string& Body, const std::string& Charset)
{
    if (Charset.empty() || Charset == "utf-8" || Charset == "utf8" || Charset == "us-ascii")
        return Body;
    std::optional<std::string> decoded = CharsetToUtf8(Body, Charset);
    if (!decoded)
        return Body; // a set we cannot read: the bytes as they came
    // A set name the converter takes as a form of UTF-8 passes five- and six-byte forms
    // through unchanged: what comes out is made well-formed here.
    return WellFormedUtf8(*decoded, false);
}

} // namespace

std::string PublicAddressUrl()
{
    const char* url = std::getenv("QUILLO_PUBLIC_ADDRESS_URL");
    return url && *url ? url : DefaultPublicAddressUrl;
}

std::string GetPublicAddress(const std::string& URL)
{
    const std::atomic<bool> never{false};
    return GetPublicAddress(URL, never);
}

std::string PublicAddressAnswer(long Status, const char* ContentType, const std::string& Body)
{
    if (Status < 200 || Status > 299)
        return "error";
    return DecodeBody(Body, CharsetOf(ContentType));
}
