// The public address fetch's handling of a finished answer: status, declared charset and
// body. Only a 2xx answer gives its body; a body comes back as valid UTF-8 whenever its
// charset is one we can read, and unchanged when it is UTF-8 or undeclared.
#include "FuzzSupport.h"
#include "net/PublicAddress.h"

#include <iconv.h>

namespace
{
bool ValidUtf8(std::string_view S)
{
    const auto* p = reinterpret_cast<const unsigned char*>(S.data());
    for (std::size_t i = 0; i < S.size();) {
        const unsigned char b = p[i];
        const std::size_t len = b < 0x80                 ? 1
                                : b >= 0xC2 && b <= 0xDF ? 2
                                : b >= 0xE0 && b <= 0xEF ? 3
                                : b >= 0xF0 && b <= 0xF4 ? 4
                                                         : 0;
        if (len == 0 || i + len > S.size())
            return false;
        std::uint32_t cp = len == 1 ? b : b & (0xFF >> (len + 1));
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        static const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::size_t CodePoints(std::string_view S)
{
    std::size_t n = 0;
    for (unsigned char c : S)
        n += (c & 0xC0) != 0x80;
    return n;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TFuzzInput in(Data, Size);
    static const char* const charsets[] = {"",       "utf-8",     "UTF-8",  "iso-8859-1", "windows-1252",
                                           "utf-16", "shift_jis", "koi8-r", "us-ascii",   "no-such-set"};
    const std::uint8_t pick = in.Byte();
    const long statuses[] = {200, 204, 299, 300, 301, 199, 404, 500, -1, 0};
    const long status = statuses[in.Byte() % std::size(statuses)];
    std::string contentType;
    if (pick % 16 == 15)
        contentType = std::string(in.Piece(40)).c_str(); // any header text at all, as a C string
    else
        contentType = "text/plain; charset=\"" + std::string(charsets[pick % std::size(charsets)]) + "\"";
    const std::string body(in.Rest());

    const std::string answer = PublicAddressAnswer(status, contentType.c_str(), body);
    FUZZ_CHECK(PublicAddressAnswer(status, nullptr, body) ==
               (status >= 200 && status <= 299 ? body : "error"));
    if (status < 200 || status > 299) {
        FUZZ_CHECK(answer == "error");
        return 0;
    }
    // The charset as the answer names it: after "charset=", up to ";", blank or tab, unquoted.
    std::string lower = contentType;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string charset;
    if (const auto at = lower.find("charset="); at != std::string::npos) {
        charset = lower.substr(at + 8);
        charset = charset.substr(0, charset.find_first_of("; \t"));
        if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
            charset = charset.substr(1, charset.size() - 2);
    }
    if (charset.empty() || charset == "utf-8" || charset == "utf8" || charset == "us-ascii") {
        FUZZ_CHECK(answer == body);
        return 0;
    }
    iconv_t probe = iconv_open("UTF-8", charset.c_str());
    if (probe == reinterpret_cast<iconv_t>(-1)) {
        FUZZ_CHECK(answer == body); // a set we cannot read: the bytes as they came
        return 0;
    }
    iconv_close(probe);
    FUZZ_CHECK(ValidUtf8(answer));
    // Single-byte sets: one character per byte, nothing dropped.
    if (charset == "iso-8859-1" || charset == "koi8-r")
        FUZZ_CHECK(CodePoints(answer) == body.size());
    return 0;
}
