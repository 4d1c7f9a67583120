#pragma once
// The port probe: can a TCP listening socket be set up on this local address and port
// right now? It sends nothing and waits on nothing but the resolver.
#include "net/Ipv4Text.h"
#include "net/Sockets.h"

#include <cstdint>
#include <string>

// A blocking TCP socket reduced to what the probe uses. Failed steps only record their
// error in LastError(); nothing throws.
class TBlockingTcpSocket
{
  public:
    TBlockingTcpSocket() = default;
    ~TBlockingTcpSocket();
    TBlockingTcpSocket(const TBlockingTcpSocket&) = delete;
    TBlockingTcpSocket& operator=(const TBlockingTcpSocket&) = delete;

    // Resolves Ip and Port (the family taken from the text), makes the socket and binds it.
    void Bind(const std::string& Ip, const std::string& Port);
    void Listen();
    void CloseSocket();

    // 0 after a successful step, else the system's or the resolver's error code.
    int LastError() const { return FLastError; }
    // Listen does nothing on a socket whose bind failed (the bind's error stays in LastError).
    bool Bound() const { return FBound; }
    bool Listening() const { return FListening; }
    // The local port the socket holds now, host order; 0 when it holds none.
    std::uint16_t LocalPort() const;

  private:
    TSocketHandle FSocket = NoSocketHandle;
    TAddressFamily FFamily = TAddressFamily::Any; // decided by the first bind
    int FLastError = 0;
    bool FBound = false;
    bool FListening = false;
};

// True when both bind and listen succeeded on Address (dotted IPv4, IPv6 or a name) and
// Port (host order); the socket is closed again before returning.
bool PortIsOpen(std::uint16_t Port, const std::string& Address);
// Why no listener can be set up on Address and Port right now: 0 when one can (it is
// closed again at once), else the errno of the failing step, or the resolver's code
// (negative) for an address it cannot take. Udp probes a bound datagram socket instead.
int ListenError(std::uint16_t Port, const std::string& Address, bool Udp = false);

// PortIsOpen for one probe after another, as a scan makes them: an address literal is
// resolved once while it stays the same, and a socket whose bind failed is kept for the
// next port (it holds nothing), so a probe of a port in use costs one system call. The
// verdicts are PortIsOpen's.
class TPortProbe
{
  public:
    TPortProbe() = default;
    ~TPortProbe();
    TPortProbe(const TPortProbe&) = delete;
    TPortProbe& operator=(const TPortProbe&) = delete;
    bool IsOpen(std::uint16_t Port, const std::string& Address) { return ListenError(Port, Address) == 0; }
    // ListenError's answer for a TCP listener: 0, or why none could be set up.
    int ListenError(std::uint16_t Port, const std::string& Address);

  private:
    std::string FAddressText;
    bool FHasAddress = false;
    int FResolveError = 0; // the resolver's answer for FAddressText
    TAddressFamily FFamily = TAddressFamily::Any;
    TSocketEndpoint FAddress;              // FAddressText resolved, its port the last probe's
    TSocketHandle FSpare = NoSocketHandle; // a socket never bound, or none
};

// Four dot-separated parts of decimal digits, each 0..255.
inline bool IsNumericIPv4(const std::string& Text)
{
    return IsDottedIpv4(Text);
}
