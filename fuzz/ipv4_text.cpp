// The IPv4 validity rule and the text utilities it is built from, against a plain
// restatement of the rule and against each other; the dotted check, its address and the
// formatter; the integer readers against each other.
#include "FuzzSupport.h"
#include "net/CheckIpValidity.h"
#include "net/Ipv4Text.h"

#include <algorithm>
#include <vector>

namespace
{
// Four dot-separated fields; each, without blanks at its ends, 1+ ASCII digits, value <= 255.
bool ReferenceLegalIp(const std::string& Text)
{
    std::vector<std::string> fields(1);
    for (char c : Text)
        if (c == '.')
            fields.emplace_back();
        else
            fields.back() += c;
    if (fields.size() != 4)
        return false;
    for (std::string f : fields) {
        const auto first = f.find_first_not_of(' ');
        if (first == std::string::npos)
            return false;
        f = f.substr(first, f.find_last_not_of(' ') - first + 1);
        unsigned value = 0;
        for (char c : f) {
            if (c < '0' || c > '9')
                return false;
            value = std::min(1000u, value * 10 + unsigned(c - '0'));
        }
        if (value > 255)
            return false;
    }
    return true;
}

// Optional blanks, a sign, then decimal digits or $/x/X/0x/0X and hex digits; 32-bit range.
bool ReferenceStrToInt(const std::string& Text, std::int32_t& Value)
{
    std::size_t i = Text.find_first_not_of(' ');
    if (i == std::string::npos)
        return false;
    bool negative = false;
    if (Text[i] == '+' || Text[i] == '-')
        negative = Text[i++] == '-';
    int base = 10;
    if (i < Text.size() && (Text[i] == '$' || Text[i] == 'x' || Text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < Text.size() && Text[i] == '0' && (Text[i + 1] == 'x' || Text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= Text.size())
        return false;
    long long v = 0;
    for (; i < Text.size(); ++i) {
        const char c = Text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = std::min(v * base + d, 1LL << 40);
    }
    if (negative)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    Value = std::int32_t(v);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TFuzzInput in(Data, Size);
    const std::string delimiter(in.Piece(3));
    const std::string text(in.Rest());

    FUZZ_CHECK(IsLegalIp(text) == ReferenceLegalIp(text));

    std::int32_t value = 0, reference = 0;
    const bool ok = TryStrToInt(text, value);
    FUZZ_CHECK(ok == ReferenceStrToInt(text, reference));
    FUZZ_CHECK(!ok || value == reference);

    // The strict dotted check: a legal typed address without blanks; the formatter writes
    // an address that reads back to the same address, and writes a text without leading
    // zeros unchanged.
    const auto address = DottedIpv4Address(text);
    FUZZ_CHECK(address.has_value() == IsDottedIpv4(text));
    if (address) {
        FUZZ_CHECK(IsLegalIp(text) && text.find(' ') == std::string::npos);
        const std::string written = DottedIpv4Text(*address);
        FUZZ_CHECK(DottedIpv4Address(written) == address);
        FUZZ_CHECK(written.size() <= text.size());
    } else {
        FUZZ_CHECK(!IsLegalIp(text) || text.find(' ') != std::string::npos);
    }

    // The readers agree where their rules overlap: a legal octet and the probe's field are
    // the strict integer; the lenient decimal reader is the 64-bit one inside 32 bits.
    const auto strict = StrictInt32(text);
    FUZZ_CHECK(strict.has_value() == ok && (!ok || *strict == value));
    if (const auto octet = LegalOctet(text))
        FUZZ_CHECK(strict && *strict == *octet);
    const auto probe = ProbeOctet(text);
    FUZZ_CHECK(probe.has_value() == ok && (!ok || *probe == (static_cast<std::uint32_t>(value) & 0xffu)));
    if (const auto wide = DecimalInt64(text); wide && *wide >= INT32_MIN && *wide <= INT32_MAX)
        FUZZ_CHECK(DecimalInt32OrZero(text) == *wide);

    // Trimming removes blanks at the ends only, and only blanks.
    const std::string trimmed = TrimSpaces(text);
    FUZZ_CHECK(trimmed.empty() || (trimmed.front() != ' ' && trimmed.back() != ' '));
    FUZZ_CHECK(text.find(trimmed) != std::string::npos);
    FUZZ_CHECK(TrimLeadingSpaces(TrimTrailingSpaces(text)) == trimmed);

    // Splitting keeps every byte: head, delimiter and rest give the text back.
    if (!delimiter.empty()) {
        std::string rest = text;
        const std::string head = SplitFirst(rest, delimiter);
        FUZZ_CHECK(head == TextBefore(text, delimiter));
        if (text.find(delimiter) == std::string::npos) {
            FUZZ_CHECK(head == text && rest.empty());
            FUZZ_CHECK(TextAfter(text, delimiter) == text);
        } else {
            FUZZ_CHECK(head + delimiter + rest == text);
            FUZZ_CHECK(head.find(delimiter) == std::string::npos);
            FUZZ_CHECK(rest == TextAfter(text, delimiter));
        }
        std::string restTrimmed = text;
        FUZZ_CHECK(SplitFirstTrimmed(restTrimmed, delimiter) == TrimSpaces(head));
        FUZZ_CHECK(restTrimmed == TrimSpaces(rest));
    }
    return 0;
}
