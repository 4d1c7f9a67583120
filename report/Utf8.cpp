#include "report/Utf8.h"

namespace
{
constexpr char32_t Replacement = 0xFFFD;

// Decodes the sequence at Text[I]; advances I past it, or by one byte when it is invalid.
char32_t Next(std::string_view Text, size_t& I)
{
    const auto byte = [&](size_t K) { return static_cast<unsigned char>(Text[K]); };
    const unsigned lead = byte(I);
    if (lead < 0x80) {
        ++I;
        return lead;
    }
    int more = 0;
    char32_t cp = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        cp = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        cp = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        cp = lead & 0x07;
        least = 0x10000;
    } else {
        ++I;
        return Replacement;
    }
    if (Text.size() - I <= size_t(more)) {
        ++I;
        return Replacement;
    }
    for (int k = 1; k <= more; ++k) {
        const unsigned b = byte(I + size_t(k));
        if ((b & 0xC0) != 0x80) {
            ++I;
            return Replacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++I;
        return Replacement;
    }
    I += size_t(more) + 1;
    return cp;
}
} // namespace

std::u32string Utf8ToCodePoints(std::string_view Text)
{
    std::u32string out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size();)
        out += Next(Text, i);
    return out;
}

std::u16string Utf8ToUtf16(std::string_view Text)
{
    std::u16string out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size();) {
        const char32_t cp = Next(Text, i);
        if (cp >= 0x10000) {
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

void AppendUtf8(std::string& Out, char32_t Cp)
{
    if (Cp < 0x80) {
        Out += char(Cp);
    } else if (Cp < 0x800) {
        Out += char(0xC0 | (Cp >> 6));
        Out += char(0x80 | (Cp & 0x3F));
    } else if (Cp < 0x10000) {
        if (Cp >= 0xD800 && Cp <= 0xDFFF)
            Cp = Replacement;
        Out += char(0xE0 | (Cp >> 12));
        Out += char(0x80 | ((Cp >> 6) & 0x3F));
        Out += char(0x80 | (Cp & 0x3F));
    } else if (Cp <= 0x10FFFF) {
        Out += char(0xF0 | (Cp >> 18));
        Out += char(0x80 | ((Cp >> 12) & 0x3F));
        Out += char(0x80 | ((Cp >> 6) & 0x3F));
        Out += char(0x80 | (Cp & 0x3F));
    } else {
        AppendUtf8(Out, Replacement);
    }
}

std::string Utf8LeftUtf16(std::string_view Text, size_t Units)
{
    std::string out;
    size_t used = 0;
    for (size_t i = 0; i < Text.size() && used < Units;) {
        const char32_t cp = Next(Text, i);
        const size_t width = cp >= 0x10000 ? 2 : 1;
        if (used + width > Units) {
            AppendUtf8(out, Replacement); // the high half alone stands for nothing
            break;
        }
        AppendUtf8(out, cp);
        used += width;
    }
    return out;
}
