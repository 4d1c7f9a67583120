#include "net/CheckIpValidity.h"

#include "net/Ipv4Text.h"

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

std::string TrimSpaces(const std::string& Text)
{
    return TrimTrailingSpaces(TrimLeadingSpaces(Text));
}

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

bool TryStrToInt(const std::string& Text, std::int32_t& Value)
{
    const auto value = StrictInt32(Text);
    if (value)
        Value = *value;
    return value.has_value();
}

bool IsLegalOctet(const std::string& Field)
{
    return LegalOctet(Field).has_value();
}

bool IsLegalIp(const std::string& Text)
{
    std::string rest = Text;
    for (int field = 0; field < 3; ++field)
        if (!IsLegalOctet(SplitFirstTrimmed(rest, ".")))
            return false;
    return IsLegalOctet(rest);
}
