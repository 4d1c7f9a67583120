#include "net/Utf8Text.h"

namespace
{

void AppendReplacement(std::string& Out)
{
    Out += "\xEF\xBF\xBD";
}

} // namespace

std::string WellFormedUtf8(std::string_view Bytes, bool NulAsReplacement)
{
    std::string out;
    out.reserve(Bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
    const std::size_t n = Bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b == 0 && NulAsReplacement) {
            AppendReplacement(out);
            ++i;
            continue;
        }
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        // Length and the allowed range of the second byte (no overlongs, no surrogates,
        // nothing above U+10FFFF).
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF)
            len = 2;
        else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        }
        if (len == 0) {
            AppendReplacement(out);
            ++i;
            continue;
        }
        // The longest valid beginning of a sequence is replaced by one U+FFFD.
        std::size_t k = 1;
        while (k < len && i + k < n) {
            const unsigned char c = p[i + k];
            const unsigned char min = k == 1 ? lo : 0x80;
            const unsigned char max = k == 1 ? hi : 0xBF;
            if (c < min || c > max)
                break;
            ++k;
        }
        if (k == len)
            out.append(reinterpret_cast<const char*>(p + i), len);
        else
            AppendReplacement(out);
        i += k;
    }
    return out;
}
