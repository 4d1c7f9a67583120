// A child's output, cut into reads at points the input chooses: the lines that come out
// are the lines of the whole output read in one piece, and every line is valid UTF-8.
#include "FuzzSupport.h"
#include "net/ConsoleCommand.h"

#include <vector>

namespace
{
// Strict UTF-8 (no overlongs, surrogates or code points above U+10FFFF), no NUL.
bool ValidText(std::string_view S)
{
    const auto* p = reinterpret_cast<const unsigned char*>(S.data());
    for (std::size_t i = 0; i < S.size();) {
        const unsigned char b = p[i];
        if (b == 0)
            return false;
        std::size_t len = b < 0x80                 ? 1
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TFuzzInput in(Data, Size);
    std::vector<std::size_t> cuts;
    for (std::uint8_t n = in.Byte() % 16; n > 0; --n)
        cuts.push_back(in.Number(4096));
    const std::string_view output = in.Rest();

    std::vector<std::string> whole;
    TConsoleLineSplitter one;
    one.Feed(output, whole);
    one.Finish(whole);

    std::vector<std::string> pieces;
    TConsoleLineSplitter many;
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
        cut = std::min(cut, output.size() - at);
        many.Feed(output.substr(at, cut), pieces);
        at += cut;
    }
    many.Feed(output.substr(at), pieces);
    many.Finish(pieces);
    FUZZ_CHECK(pieces == whole);

    // One line per line break, plus a last one without a break; each decoded.
    std::size_t breaks = 0;
    for (char c : output)
        breaks += c == '\n';
    const bool tail = !output.empty() && output.back() != '\n';
    FUZZ_CHECK(whole.size() == breaks + (tail ? 1 : 0));
    for (const auto& line : whole) {
        FUZZ_CHECK(ValidText(line));
        FUZZ_CHECK(DecodeConsoleText(line) == line);
    }
    // Valid text without NUL passes unchanged.
    if (ValidText(output))
        FUZZ_CHECK(DecodeConsoleText(output) == output);
    return 0;
}
