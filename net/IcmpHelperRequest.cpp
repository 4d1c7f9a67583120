#include "net/IcmpHelperRequest.h"

#include "net/Ipv4Text.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// Splits at single blanks; an empty field (two blanks, a leading or trailing blank) is kept
// as empty so that the number check refuses it.
std::vector<std::string_view> Fields(std::string_view Line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = Line.find(' ', start);
        if (blank == std::string_view::npos) {
            fields.push_back(Line.substr(start));
            return fields;
        }
        fields.push_back(Line.substr(start, blank - start));
        start = blank + 1;
    }
}

// A decimal number without sign or leading zeros, at most Max.
bool Number(std::string_view Text, std::uint64_t Max, std::uint64_t& Value)
{
    if (Text.empty() || Text.size() > 19 || (Text.size() > 1 && Text[0] == '0'))
        return false;
    std::uint64_t v = 0; // 19 digits cannot overflow 64 bits
    for (const char c : Text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v > Max)
        return false;
    Value = v;
    return true;
}

bool Address(std::string_view Text, std::uint32_t& Value)
{
    std::uint8_t bytes[4];
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t dot = i < 3 ? Text.find('.', start) : Text.size();
        if (dot == std::string_view::npos)
            return false;
        std::uint64_t field = 0;
        if (!Number(Text.substr(start, dot - start), 255, field))
            return false;
        bytes[i] = static_cast<std::uint8_t>(field);
        start = dot + 1;
    }
    std::memcpy(&Value, bytes, sizeof Value);
    return true;
}

constexpr std::uint64_t MaxReceived = 0x7fffffffffffffffu; // ns, the steady clock's range

std::string_view Rest(std::string_view Line, std::size_t Skip)
{
    return Skip < Line.size() ? Line.substr(Skip) : std::string_view();
}

} // namespace

TIcmpHelperBudget::TIcmpHelperBudget(TClock::time_point Start)
    : FRequests(IcmpHelperBurst), FBytes(static_cast<double>(IcmpHelperByteBurst)), FLast(Start)
{
}

void TIcmpHelperBudget::Refill(TClock::time_point Now)
{
    if (Now <= FLast)
        return;
    const double seconds = std::chrono::duration<double>(Now - FLast).count();
    FRequests = std::min<double>(IcmpHelperBurst, FRequests + seconds * IcmpHelperRate);
    FBytes = std::min<double>(static_cast<double>(IcmpHelperByteBurst),
                              FBytes + seconds * static_cast<double>(IcmpHelperByteRate));
    FLast = Now;
}

TIcmpHelperBudget::TClock::time_point TIcmpHelperBudget::When(std::uint64_t Bytes, TClock::time_point Now)
{
    Refill(Now);
    // A request larger than the byte burst waits for a full budget and takes it all.
    const double bytes = std::min(static_cast<double>(Bytes), static_cast<double>(IcmpHelperByteBurst));
    const double requestsShort = std::max(0.0, 1.0 - FRequests) / IcmpHelperRate;                      // s
    const double bytesShort = std::max(0.0, bytes - FBytes) / static_cast<double>(IcmpHelperByteRate); // s
    const double wait = std::max(requestsShort, bytesShort);
    if (wait <= 1e-9) // s; what floating point leaves over is no wait
        return Now;
    // Rounded up to whole nanoseconds, so that the budget has refilled by then.
    return Now + std::chrono::nanoseconds(static_cast<std::int64_t>(wait * 1e9) + 1);
}

void TIcmpHelperBudget::Take(std::uint64_t Bytes, TClock::time_point Now)
{
    Refill(Now);
    const double bytes = std::min(static_cast<double>(Bytes), static_cast<double>(IcmpHelperByteBurst));
    FRequests = std::max(0.0, FRequests - 1);
    FBytes = std::max(0.0, FBytes - bytes);
}

std::string IcmpHelperAddressText(std::uint32_t Address)
{
    return DottedIpv4Text(Address);
}

std::optional<TIcmpHelperRequest> ParseIcmpHelperRequest(std::string_view Line, std::string& Error)
{
    if (Line.size() > IcmpHelperMaxLine) {
        Error = "line too long";
        return std::nullopt;
    }
    TIcmpHelperRequest request;
    if (Line == "quit") {
        request.Kind = TIcmpHelperRequest::TKind::Quit;
        return request;
    }
    const auto fields = Fields(Line);
    if (fields.empty() || fields[0] != "echo") {
        Error = "unknown request";
        return std::nullopt;
    }
    if (fields.size() != 8) {
        Error = "echo takes SEQ ADDRESS TIMEOUT SIZE TTL TOS FLAGS";
        return std::nullopt;
    }
    std::uint64_t sequence = 0, timeout = 0, size = 0, ttl = 0, tos = 0, flags = 0;
    if (!Number(fields[1], 65535, sequence)) {
        Error = "bad sequence";
        return std::nullopt;
    }
    if (!Address(fields[2], request.Destination)) {
        Error = "bad address";
        return std::nullopt;
    }
    if (!Number(fields[3], IcmpHelperMaxTimeout, timeout) || timeout == 0) {
        Error = "bad timeout";
        return std::nullopt;
    }
    if (!Number(fields[4], IcmpHelperMaxSize, size)) {
        Error = "bad size";
        return std::nullopt;
    }
    if (!Number(fields[5], 255, ttl) || !Number(fields[6], 255, tos)) {
        Error = "bad ttl or tos";
        return std::nullopt;
    }
    if (!Number(fields[7], 2, flags) || flags == 1) {
        Error = "bad flags";
        return std::nullopt;
    }
    request.Sequence = static_cast<std::uint16_t>(sequence);
    request.Timeout = static_cast<std::uint32_t>(timeout);
    request.Size = static_cast<std::uint32_t>(size);
    request.Ttl = static_cast<int>(ttl);
    request.Tos = static_cast<int>(tos);
    request.Flags = static_cast<int>(flags);
    return request;
}

std::string FormatIcmpHelperRequest(const TIcmpHelperRequest& Request)
{
    if (Request.Kind == TIcmpHelperRequest::TKind::Quit)
        return "quit";
    return "echo " + std::to_string(Request.Sequence) + " " + IcmpHelperAddressText(Request.Destination) +
           " " + std::to_string(Request.Timeout) + " " + std::to_string(Request.Size) + " " +
           std::to_string(Request.Ttl) + " " + std::to_string(Request.Tos) + " " +
           std::to_string(Request.Flags);
}

std::optional<TIcmpHelperAnswer> ParseIcmpHelperAnswer(std::string_view Line)
{
    TIcmpHelperAnswer answer;
    using K = TIcmpHelperAnswer::TKind;
    if (Line == "ready")
        return answer;
    for (const auto& [word, kind] : {std::pair{std::string_view("unavailable "), K::Unavailable},
                                     std::pair{std::string_view("refused "), K::Refused}}) {
        if (Line.substr(0, word.size()) == word) {
            answer.Kind = kind;
            answer.Text = std::string(Rest(Line, word.size()));
            return answer;
        }
    }
    const auto f = Fields(Line);
    std::uint64_t sequence = 0, status = 0, size = 0, received = 0;
    const auto seq = [&] { return f.size() > 1 && Number(f[1], 65535, sequence); };
    if ((f[0] == "sent" || f[0] == "timeout") && f.size() == 2 && seq())
        answer.Kind = f[0] == "sent" ? K::Sent : K::Timeout;
    else if (f[0] == "failed" && f.size() == 3 && seq() && Number(f[2], 0xffffffffu, status))
        answer.Kind = K::Failed;
    else if (f[0] == "reply" && f.size() == 5 && seq() && Address(f[2], answer.Source) &&
             Number(f[3], 0xffffffffu, size) && Number(f[4], MaxReceived, received))
        answer.Kind = K::Reply;
    else if (f[0] == "error" && f.size() == 5 && seq() && Number(f[2], 0xffffffffu, status) &&
             Address(f[3], answer.Source) && Number(f[4], MaxReceived, received))
        answer.Kind = K::Error;
    else
        return std::nullopt;
    answer.Sequence = static_cast<std::uint16_t>(sequence);
    answer.Status = static_cast<std::uint32_t>(status);
    answer.DataSize = static_cast<std::uint32_t>(size);
    answer.Received = static_cast<std::int64_t>(received);
    return answer;
}
