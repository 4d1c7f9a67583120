#pragma once
// The Linux state behind TIcmpSocket: the kernel socket (datagram or raw) or the line to the
// ICMP helper. Only code in this folder sees it; the helper program waits on its descriptor.
#include "net/IcmpSocket.h"

#include <vector>

class TIcmpHelperLink;

class TIcmpSocket::TImpl
{
  public:
    TImpl() = default;
    ~TImpl();
    TImpl(const TImpl&) = delete;
    TImpl& operator=(const TImpl&) = delete;

    bool Open(TIcmpKind Kind, TIcmpFamily Family);
    bool IsOpen() const { return FFd >= 0 || FHelper != nullptr; }
    bool IsRaw() const { return FRaw; }
    TIcmpPath Path() const;
    const std::string& OpenError() const { return FOpenError; }
    // What to wait on for Receive: the socket (-1 with the helper).
    int Descriptor() const { return FFd; }
    std::uint32_t SendEcho(std::uint32_t Destination, std::uint16_t Sequence, const std::uint8_t* Data,
                           std::size_t Size, const TIcmpSendOptions& Options);
    std::uint32_t SendEcho6(const TIcmp6Destination& Destination, std::uint16_t Sequence,
                            const std::uint8_t* Data, std::size_t Size, const TIcmpSendOptions& Options);
    std::optional<TIcmpAnswer> Receive(std::chrono::steady_clock::time_point Deadline);

  private:
    // The echo request's ICMP (or ICMPv6) message with its header, sent to To.
    std::uint32_t SendMessage(std::uint8_t Type, std::uint16_t Sequence, const std::uint8_t* Data,
                              std::size_t Size, const TIcmpSendOptions& Options, const void* To,
                              std::size_t ToSize);
    std::optional<TIcmpAnswer> ReadOne();
    std::optional<TIcmpAnswer> ReadError();
    bool ApplyOptions(const TIcmpSendOptions& Options);
    bool OpenKernel(TIcmpKind Kind);

    int FFd = -1;
    std::unique_ptr<TIcmpHelperLink> FHelper;
    std::string FOpenError;
    bool FRaw = false;
    bool FIpv6 = false;            // ICMPv6 over IPv6 (kernel sockets only)
    std::uint16_t FIdentifier = 0; // raw sockets only; the kernel sets it on datagram sockets
    TIcmpSendOptions FApplied{-1, 0, 0};
    std::vector<std::uint8_t> FReceiveBuffer; // one datagram, bytes
};

// The kernel socket's descriptor of an open socket, -1 when it goes through the helper.
int IcmpSocketDescriptor(const TIcmpSocket& Socket);
