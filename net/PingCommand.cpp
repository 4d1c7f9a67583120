#include "net/PingCommand.h"

#include "net/CheckIpValidity.h"
#include "net/PingComponent.h"

namespace PingText
{

std::string ResolvingHost(const std::string& Typed)
{
    return "Resolving host '" + Typed + "'";
}

std::string UnknownHost(const std::string& Typed)
{
    return "Unknown Host '" + Typed + "'";
}

std::string HostIs(const std::string& Typed, const std::string& DnsResult)
{
    return "Host '" + Typed + "' is " + DnsResult;
}

std::string Sending(const TPing& Ping)
{
    return "Sending " + std::to_string(Ping.Size()) + " bytes to " + Ping.HostName() + " (" + Ping.HostIP() +
           ")";
}

std::string Received(const TPing& Ping)
{
    return "Received " + std::to_string(Ping.Reply().DataSize) + " bytes from " + Ping.HostIP() + " in " +
           std::to_string(Ping.Reply().RoundTripTime) + " msecs";
}

std::string CannotPing(const TPing& Ping)
{
    return "Cannot ping host (" + Ping.HostIP() + ") : " + Ping.ErrorString() +
           ". Status = " + std::to_string(Ping.Reply().Status);
}

std::string RangeOk(const std::string& Address)
{
    return "Test Ip  " + Address + "  Ok";
}

} // namespace PingText

TRangeRequest ReadRangeRequest(const std::string& FirstText, const std::string& SecondText)
{
    TRangeRequest request;
    if (!IsLegalIp(FirstText)) {
        request.Verdict = TRangeRequest::FirstIllegal;
        return request;
    }
    if (!IsLegalIp(SecondText)) {
        request.Verdict = TRangeRequest::SecondIllegal;
        return request;
    }
    // Both texts are legal: four fields of at most 255 once trimmed. The whole last field
    // counts, however many leading zeros it has; the second address's first three fields
    // are not used.
    std::string rest = FirstText;
    for (int i = 0; i < 3; ++i)
        request.ShortIp += SplitFirstTrimmed(rest, ".") + ".";
    std::int32_t first = 0, second = 0;
    TryStrToInt(rest, first);
    rest = SecondText;
    for (int i = 0; i < 3; ++i)
        SplitFirstTrimmed(rest, ".");
    TryStrToInt(rest, second);
    request.First = first;
    request.Second = second;
    if (second < first)
        request.Verdict = TRangeRequest::WrongOrder;
    return request;
}
