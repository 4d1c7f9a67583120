#include "net/CheckIpValidity.h"

#include <cstddef>

std::string TextBefore(const std::string& Text, const std::string& Delimiter)
{
    if (Delimiter.empty())
        return Text;
    const auto pos = Text.find(Delimiter);
    return pos == std::string::npos ? Text : Text.substr(0, pos);
}

std::string TextAfter(const std::string& Text, const std::string& Delimiter)
{
    if (Delimiter.empty())
        return Text;
    const auto pos = Text.find(Delimiter);
    return pos == std::string::npos ? Text : Text.substr(pos + Delimiter.size());
}

std::string TrimLeadingSpaces(const std::string& Text)
{
    const auto pos = Text.find_first_not_of(' ');
    return pos == std::string::npos ? std::string() : Text.substr(pos);
}

std::string TrimTrailingSpaces(const std::string& Text)
{
    const auto pos = Text.find_last_not_of(' ');
    return pos == std::string::npos ? std::string() : Text.substr(0, pos + 1);
}

std::string TrimSpaces(const std::string& Text) { return TrimTrailingSpaces(TrimLeadingSpaces(Text)); }

std::string SplitFirst(std::string& Rest, const std::string& Delimiter)
{
    const bool occurs = !Delimiter.empty() && Rest.find(Delimiter) != std::string::npos;
    std::string head = TextBefore(Rest, Delimiter);
    Rest = occurs ? TextAfter(Rest, Delimiter) : std::string();
    return head;
}

std::string SplitFirstTrimmed(std::string& Rest, const std::string& Delimiter)
{
    std::string head = TrimSpaces(SplitFirst(Rest, Delimiter));
    Rest = TrimSpaces(Rest);
    return head;
}

static int DigitValue(char C, bool Hex)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (Hex && C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (Hex && C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

bool TryStrToInt(const std::string& Text, std::int32_t& Value)
{
    std::size_t i = 0;
    while (i < Text.size() && Text[i] == ' ')
        ++i;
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
        return false;
    // Accumulated as a magnitude; the negative side reaches one further than the positive.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t magnitude = 0;
    for (; i < Text.size(); ++i) {
        const int d = DigitValue(Text[i], hex);
        if (d < 0)
            return false;
        magnitude = magnitude * (hex ? 16 : 10) + d;
        if (magnitude > limit)
            return false;
    }
    Value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

bool IsLegalOctet(const std::string& Field)
{
    std::int32_t value = -1;
    if (!TryStrToInt(Field, value))
        value = -1;
    if (value < 0 || value > 255)
        return false;
    for (const char c : Field)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool IsLegalIp(const std::string& Text)
{
    std::string rest = Text;
    for (int field = 0; field < 3; ++field)
        if (!IsLegalOctet(SplitFirstTrimmed(rest, ".")))
            return false;
    return IsLegalOctet(rest);
}
