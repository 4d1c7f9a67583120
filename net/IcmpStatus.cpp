#include "net/IcmpSocket.h"

namespace
{
// ICMP message types that report on a request.
constexpr int DestUnreachable = 3;
constexpr int SourceQuenchType = 4;
constexpr int TimeExceeded = 11;
constexpr int ParameterProblem = 12;
} // namespace

std::uint32_t IcmpErrorToStatus(int Type, int Code)
{
    switch (Type) {
    case DestUnreachable:
        switch (Code) {
        case 0:  // network
        case 6:  // network unknown
        case 9:  // network administratively prohibited
        case 11: // network for this type of service
            return IpStatus::DestNetUnreachable;
        case 2:
            return IpStatus::DestProtUnreachable;
        case 3:
            return IpStatus::DestPortUnreachable;
        case 4: // fragmentation needed but "don't fragment" set
            return IpStatus::PacketTooBig;
        case 5:
            return IpStatus::BadRoute;
        default: // host, host unknown, host or communication prohibited, ...
            return IpStatus::DestHostUnreachable;
        }
    case TimeExceeded:
        return Code == 1 ? IpStatus::TtlExpiredReassembly : IpStatus::TtlExpiredTransit;
    case ParameterProblem:
        return IpStatus::ParamProblem;
    case SourceQuenchType:
        return IpStatus::SourceQuench;
    default:
        return IpStatus::GeneralFailure;
    }
}

std::uint32_t Icmp6ErrorToStatus(int Type, int Code)
{
    // ICMPv6 error types (RFC 4443).
    constexpr int Unreachable = 1, TooBig = 2, Exceeded = 3, Parameter = 4;
    switch (Type) {
    case Unreachable:
        switch (Code) {
        case 0: // no route
            return IpStatus::DestNetUnreachable;
        case 4:
            return IpStatus::DestPortUnreachable;
        default: // prohibited, beyond the source's scope, address unreachable, ...
            return IpStatus::DestHostUnreachable;
        }
    case TooBig:
        return IpStatus::PacketTooBig;
    case Exceeded:
        return Code == 1 ? IpStatus::TtlExpiredReassembly : IpStatus::TtlExpiredTransit;
    case Parameter:
        return IpStatus::ParamProblem;
    default:
        return IpStatus::GeneralFailure;
    }
}
