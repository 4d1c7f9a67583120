#include "net/Ipv4Text.h"

#include "net/CheckIpValidity.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace
{

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

int DigitValue(char C, bool Hex)
{
    if (IsDigit(C))
        return C - '0';
    if (Hex && C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (Hex && C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

std::size_t SkipBlanks(std::string_view Text)
{
    std::size_t i = 0;
    while (i < Text.size() && Text[i] == ' ')
        ++i;
    return i;
}

} // namespace

bool IsDottedIpv4(std::string_view Text)
{
    return DottedIpv4Address(Text).has_value();
}

std::optional<std::uint32_t> DottedIpv4Address(std::string_view Text)
{
    std::uint8_t bytes[4] = {};
    int field = 0;
    unsigned value = 0;
    bool digits = false;
    for (const char c : Text) {
        if (IsDigit(c)) {
            value = value * 10 + static_cast<unsigned>(c - '0');
            if (value > 255)
                return std::nullopt;
            digits = true;
        } else if (c == '.' && digits && field < 3) {
            bytes[field++] = static_cast<std::uint8_t>(value);
            value = 0;
            digits = false;
        } else {
            return std::nullopt;
        }
    }
    if (field != 3 || !digits)
        return std::nullopt;
    bytes[3] = static_cast<std::uint8_t>(value);
    std::uint32_t address = 0;
    std::memcpy(&address, bytes, sizeof address);
    return address;
}

std::string DottedIpv4Text(std::uint32_t Address)
{
    unsigned char bytes[4];
    std::memcpy(bytes, &Address, sizeof bytes);
    char buffer[16];
    char* p = buffer;
    for (int i = 0; i < 4; ++i) {
        if (i)
            *p++ = '.';
        p = std::to_chars(p, buffer + sizeof buffer, static_cast<unsigned>(bytes[i])).ptr;
    }
    return std::string(buffer, p);
}

std::optional<std::int32_t> StrictInt32(std::string_view Text)
{
    std::size_t i = SkipBlanks(Text);
    bool negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
        negative = Text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < Text.size() && (Text[i] == '$' || Text[i] == 'x' || Text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < Text.size() && Text[i] == '0' && (Text[i + 1] == 'x' || Text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= Text.size())
        return std::nullopt;
    // Accumulated as a magnitude; the negative side reaches one further than the positive.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t magnitude = 0;
    for (; i < Text.size(); ++i) {
        const int d = DigitValue(Text[i], hex);
        if (d < 0)
            return std::nullopt;
        magnitude = magnitude * (hex ? 16 : 10) + d;
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::optional<std::uint8_t> LegalOctet(std::string_view Field)
{
    const auto value = StrictInt32(Field);
    if (!value || *value < 0 || *value > 255)
        return std::nullopt;
    for (const char c : Field)
        if (!IsDigit(c))
            return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

std::optional<std::uint8_t> ProbeOctet(std::string_view Field)
{
    const auto value = StrictInt32(Field);
    if (!value)
        return std::nullopt;
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(*value) & 0xffu);
}

std::int32_t DecimalInt32OrZero(std::string_view Text)
{
    std::size_t i = SkipBlanks(Text);
    bool negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
        negative = Text[i] == '-';
        ++i;
    }
    if (i == Text.size())
        return 0;
    std::int64_t value = 0;
    for (; i < Text.size(); ++i) {
        if (!IsDigit(Text[i]))
            return 0;
        value = value * 10 + (Text[i] - '0');
        if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            return 0;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int64_t> DecimalInt64(std::string_view Text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
        negative = Text[i] == '-';
        ++i;
    }
    if (i == Text.size())
        return std::nullopt;
    // Accumulated negatively so that the most negative value fits too.
    std::int64_t value = 0;
    constexpr std::int64_t low = std::numeric_limits<std::int64_t>::min();
    for (; i < Text.size(); ++i) {
        if (!IsDigit(Text[i]))
            return std::nullopt;
        const int digit = Text[i] - '0';
        if (value < (low + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == low)
            return std::nullopt;
        value = -value;
    }
    return value;
}

bool PortTextToInt(std::string_view Text, std::int32_t& Value)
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
        shown +=
            (field ? "." : "") + std::to_string(static_cast<std::uint32_t>(DecimalInt32OrZero(part)) & 0xFFu);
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
