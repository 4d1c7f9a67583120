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

std::string GetPublicAddress(const std::string& URL, const std::atomic<bool>& Stop)
{
    std::string why;
    return GetPublicAddress(URL, Stop, why);
}

std::string RefusedRedirectText(const std::string& Location)
{
    return "a redirect to " + UrlWithoutSecrets(Location) +
           " was refused: redirects are followed to https only";
}

std::string RefusedAddressText(const std::string& Address)
{
    return "a redirect from a public address to " + Address +
           " was refused: it is a loopback, private or link-local address";
}

std::string UrlWithoutSecrets(const std::string& Url)
{
    // The query and the fragment go first: either may hold an '@' or a '/'.
    std::string url = Url.substr(0, Url.find_first_of("?#"));
    const std::size_t slashes = url.find("//");
    if (slashes == std::string::npos)
        return url; // a relative path: no authority, so no user information
    // A scheme holds no '/', so "//" after one begins the authority; the authority ends at
    // the path, and its user information, if any, ends at its last '@'.
    const std::size_t authority = slashes + 2;
    const std::size_t path = url.find('/', authority);
    const std::size_t at = url.rfind('@', path == std::string::npos ? std::string::npos : path);
    if (at != std::string::npos && at >= authority)
        url.erase(authority, at + 1 - authority);
    return url;
}

bool IsLocalOrPrivateAddress(const std::string& Address)
{
    std::string text;
    for (const char c : Address)
        text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text.find(':') != std::string::npos) {
        const std::size_t mapped = text.rfind("::ffff:", 0) == 0 ? 7 : std::string::npos;
        if (mapped != std::string::npos && text.find('.') != std::string::npos)
            return IsLocalOrPrivateAddress(text.substr(mapped));
        if (text == "::" || text == "::1")
            return true;
        // fc00::/7 (unique local) and fe80::/10 (link-local) by their first group.
        const std::string group = text.substr(0, text.find(':'));
        if (group.size() != 4)
            return false;
        return group[0] == 'f' && (group[1] == 'c' || group[1] == 'd' ||
                                   (group[1] == 'e' && (group[2] >= '8' && group[2] <= 'b')));
    }
    unsigned int part[4];
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        std::size_t digits = 0;
        unsigned int value = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && digits < 3) {
            value = value * 10 + static_cast<unsigned int>(text[at++] - '0');
            ++digits;
        }
        if (digits == 0 || value > 255 || (i < 3 && (at >= text.size() || text[at++] != '.')))
            return true;
        part[i] = value;
    }
    if (at != text.size())
        return true;
    const unsigned int a = part[0];
    const unsigned int b = part[1];
    return a == 0 || a == 10 || a == 127 || (a == 100 && b >= 64 && b <= 127) || (a == 169 && b == 254) ||
           (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) || a >= 224;
}

std::string PublicAddressAnswer(long Status, const char* ContentType, const std::string& Body)
{
    if (Status < 200 || Status > 299)
        return "error";
    return DecodeBody(Body, CharsetOf(ContentType));
}
