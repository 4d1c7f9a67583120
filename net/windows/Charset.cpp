#include "net/PublicAddress.h"

#include "net/windows/WideText.h"

#include <windows.h>

namespace
{
// The character sets an answer may name, by the code page Windows reads them with.
struct TCharset {
    const char* Name;
    unsigned CodePage;
};
constexpr TCharset Charsets[] = {
    {"iso-8859-1", 28591},  {"latin1", 28591},      {"iso-8859-2", 28592},  {"iso-8859-5", 28595},
    {"iso-8859-7", 28597},  {"iso-8859-15", 28605}, {"windows-1250", 1250}, {"windows-1251", 1251},
    {"windows-1252", 1252}, {"windows-1253", 1253}, {"cp1252", 1252},       {"koi8-r", 20866},
    {"koi8-u", 21866},      {"shift_jis", 932},     {"euc-jp", 20932},      {"gb2312", 936},
    {"gbk", 936},           {"big5", 950},          {"euc-kr", 51949},      {"utf-16le", 1200},
    {"utf-16be", 1201},     {"ibm437", 437},        {"cp437", 437},         {"cp850", 850},
};
} // namespace

std::optional<std::string> CharsetToUtf8(const std::string& Body, const std::string& Charset)
{
    for (const auto& c : Charsets) {
        if (Charset != c.Name)
            continue;
        if (c.CodePage == 1200 || c.CodePage == 1201) {
            // Two bytes a unit; a byte left over is one the set cannot read.
            std::wstring wide(Body.size() / 2, L'\0');
            for (std::size_t i = 0; i < wide.size(); ++i) {
                const auto a = static_cast<unsigned char>(Body[2 * i]);
                const auto b = static_cast<unsigned char>(Body[2 * i + 1]);
                wide[i] = static_cast<wchar_t>(c.CodePage == 1200 ? (b << 8 | a) : (a << 8 | b));
            }
            std::string text = Utf8FromWide(wide);
            if (Body.size() % 2)
                text += "\xEF\xBF\xBD";
            return text;
        }
        return Utf8FromCodePage(Body, c.CodePage);
    }
    return std::nullopt;
}
