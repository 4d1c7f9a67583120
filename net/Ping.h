#pragma once
// The range scan's probe: one ICMP echo request without data, answered within 300 ms or not.
#include <cstdint>
#include <string>

// True when an echo reply to the request came back within 300 ms. False when no ICMP
// socket can be had, the address text is not four integer fields, or nothing answered.
// Blocking, keeps no state; may run on any thread.
bool PingIp(const std::string& Address);

// The probe's address conversion: four fields split at ".", each converted strictly
// (TryStrToInt) and taken modulo 256 ("300" gives 44, "010" is ten). The result is in
// network byte order, the first field in the first byte. False when a field is no integer.
bool ProbeAddressFromText(const std::string& Text, std::uint32_t& Address);

// True for an address of 0.0.0.0/8 ("this network"), network byte order. No host answers
// there: Linux takes such a destination for the machine itself and answers from loopback,
// so every probe counts it as a destination it refuses.
bool IsThisNetworkAddress(std::uint32_t Address);
