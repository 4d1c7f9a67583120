#include "net/PublicAddress.h"

#include <cerrno>
#include <iconv.h>

std::optional<std::string> CharsetToUtf8(const std::string& Body, const std::string& Charset)
{
    iconv_t converter = iconv_open("UTF-8", Charset.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out(Body.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(Body.data());
    std::size_t inLeft = Body.size();
    std::size_t used = 0;
    while (inLeft > 0) {
        char* outAt = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t done = iconv(converter, &in, &inLeft, &outAt, &outLeft);
        used = out.size() - outLeft;
        if (done != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG || outLeft < 3) {
            out.resize(out.size() * 2);
            continue;
        }
        out.replace(used, 3, "\xEF\xBF\xBD");
        used += 3;
        ++in;
        --inLeft;
    }
    iconv_close(converter);
    out.resize(used);
    return out;
}
