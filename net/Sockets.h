#pragma once
// The system's resolver and TCP sockets reduced to what the probes and lookups use, in
// plain values. The platform's implementation lives in its own folder (linux/Sockets.cpp
// beside this header); this header uses no platform header.
#include <cstdint>
#include <string>

enum class TAddressFamily { Any, Ipv4, Ipv6 };

// The resolver's outcomes that callers tell apart.
enum class TLookupError {
    None,
    NoName,   // the name is not known
    TryAgain, // a temporary failure
    NoData,   // the name is known but has no address of the kind asked for
    Failed    // anything else
};

struct TLookupAnswer {
    TLookupError Error = TLookupError::Failed;
    std::string Text;                             // the address as text
    TAddressFamily Family = TAddressFamily::Ipv4; // Ipv4 or Ipv6
    std::uint32_t Ipv4 = 0;                       // with Ipv4: the address, network byte order
};

// The first address the resolver gives for Name, of Family unless that is Any. A name
// holding a NUL is not looked up (NoName).
TLookupAnswer LookupFirstAddress(const std::string& Name, TAddressFamily Family);

// The registered name of an IPv4 address (network byte order); empty when it has none
// (the address's own text never stands in for a name).
std::string RegisteredNameOf(std::uint32_t Address);

// An IPv6 address in text form to its 16 bytes; false for any other text.
bool ParseIpv6Text(const std::string& Text, std::uint8_t (&Address)[16]);
// The RFC 5952 text form of 16 bytes.
std::string Ipv6AddressText(const std::uint8_t (&Address)[16]);

// A socket of the system: a descriptor, or the platform's handle.
using TSocketHandle = std::intptr_t;
inline constexpr TSocketHandle NoSocketHandle = -1;

// A resolved TCP endpoint, kept as the system's own address record.
struct TSocketEndpoint {
    TAddressFamily Family = TAddressFamily::Any;
    alignas(8) std::uint8_t Bytes[128] = {};
    std::uint32_t Length = 0;
};

// Resolves Node and Port for a TCP socket of Family (Any: the resolver's first answer).
// A null Node is the wildcard address when Passive, else the loopback address. Returns 0
// or the resolver's code.
int ResolveTcpEndpoint(const char* Node, const std::string& Port, TAddressFamily Family, bool Passive,
                       TSocketEndpoint& Endpoint);
// Puts Port (host order) into the endpoint's address record.
void SetEndpointPort(TSocketEndpoint& Endpoint, std::uint16_t Port);
// Each returns 0 or the system's error code.
int OpenTcpSocket(TAddressFamily Family, TSocketHandle& Socket);
int BindSocket(TSocketHandle Socket, const TSocketEndpoint& Endpoint);
int ListenOnSocket(TSocketHandle Socket);
// The local port the socket holds, host order; 0 when it holds none.
std::uint16_t SocketLocalPort(TSocketHandle Socket);
void CloseSocketHandle(TSocketHandle Socket);

// Binds a UDP socket to Address (a numeric IPv4 or IPv6 address) and Port, and closes it
// again: 0, the resolver's code, or the system's error code.
int BindUdpSocket(const std::string& Address, std::uint16_t Port);

// What an error code of the calls above (or of the probes built on them) means to a caller
// that tells a port in use and a refusal apart from other failures.
enum class TSocketErrorKind { Other, AddressInUse, AccessDenied };
TSocketErrorKind SocketErrorKind(int Code);
// The system's or the resolver's text for such a code.
std::string SocketErrorText(int Code);

// The codes the probe gives for steps that never reach the system.
int NoNameErrorCode();        // an empty name
int BadSocketErrorCode();     // no socket at all
int NoDestinationErrorCode(); // listen without a bound address
