#include "net/FieldText.h"

#include "net/CheckIpValidity.h"

bool PortTextToInt(const std::string& Text, std::int32_t& Value)
{
    std::size_t i = 0;
    const std::size_t n = Text.size();
    while (i < n && Text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (Text[i] == '+' || Text[i] == '-')) {
        negative = Text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < n && Text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && Text[i] == '0' && (Text[i + 1] == 'x' || Text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == n)
        return false;
    const std::uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t v = 0;
    for (; i < n; ++i) {
        const char c = Text[i];
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            return false;
        v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        if (v > limit)
            return false;
    }
    auto word = static_cast<std::uint32_t>(v);
    if (negative)
        word = 0u - word;
    Value = static_cast<std::int32_t>(word);
    return true;
}

std::int32_t AddressPartValue(const std::string& Part)
{
    std::size_t i = 0;
    while (i < Part.size() && Part[i] == ' ')
        ++i;
    bool negative = false;
    if (i < Part.size() && (Part[i] == '+' || Part[i] == '-')) {
        negative = Part[i] == '-';
        ++i;
    }
    if (i == Part.size())
        return 0;
    std::int64_t value = 0;
    for (; i < Part.size(); ++i) {
        const char c = Part[i];
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
        if (value > std::int64_t(INT32_MAX) + 1)
            return 0;
    }
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return 0;
    return static_cast<std::int32_t>(value);
}

std::string AddressFieldText(const std::string& Text)
{
    std::size_t first = 0;
    std::size_t last = Text.size();
    while (first < last && static_cast<unsigned char>(Text[first]) <= 0x20)
        ++first;
    while (last > first && static_cast<unsigned char>(Text[last - 1]) <= 0x20)
        --last;
    std::string rest = Text.substr(first, last - first);
    std::string shown;
    for (int field = 0; field < 4; ++field) {
        std::string part;
        const auto dot = rest.find('.');
        if (field < 3 && dot != std::string::npos) {
            part = rest.substr(0, dot);
            rest.erase(0, dot + 1);
        } else {
            part = rest;
            rest.clear();
        }
        shown += (field ? "." : "") + std::to_string(static_cast<std::uint32_t>(AddressPartValue(part)) & 0xFFu);
    }
    return shown;
}

std::string AddressFieldsText(const std::string& Typed)
{
    std::string rest = Typed;
    std::string text;
    for (int i = 0; i < 3; ++i)
        text += SplitFirstTrimmed(rest, ".") + ".";
    return text + rest;
}
