#include "report/Windows1252.h"

#include "report/Utf8.h"

namespace
{
// Windows-1252 bytes 0x80..0x9F; 0 where the code page leaves the byte undefined.
const char16_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

int Windows1252Byte(char32_t Ch)
{
    if (Ch < 0x80 || (Ch >= 0xA0 && Ch <= 0xFF))
        return int(Ch);
    for (int i = 0; i < 32; ++i)
        if (Cp1252High[i] != 0 && Cp1252High[i] == Ch)
            return 0x80 + i;
    return -1;
}

std::string EncodeWindows1252WithReferences(std::string_view Text)
{
    std::string out;
    out.reserve(Text.size());
    for (const char32_t cp : Utf8ToCodePoints(Text)) {
        if ((cp >= 0x20 && cp < 0x7F) || cp == '\t' || cp == '\r' || cp == '\n') {
            out += char(cp);
        } else if (cp < 0xA0) {
            // NUL and the other control characters: a reference to one would be read as
            // nothing, as a Windows-1252 letter (128 to 159) or not at all.
            out += "&#65533;";
        } else {
            out += "&#" + std::to_string(unsigned(cp)) + ';';
        }
    }
    return out;
}
