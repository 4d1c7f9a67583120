#pragma once
// IPv4 addresses and numbers as users type them: the one check of a dotted address, the one
// dotted formatter, and the integer readers the fields use. The readers differ on purpose
// (which signs, blanks and bases they take, what a bad text gives); each is named for its
// rule and they stand side by side so that a change to one is made knowingly.
// Texts are UTF-8; only ASCII digits, signs, dots and U+0020 blanks have a meaning, so any
// other byte makes a field unreadable.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Four fields of ASCII digits separated by three dots, each at most 255 (leading zeros
// allowed, read as decimal); no blanks, nothing else.
bool IsDottedIpv4(std::string_view Text);

// The address of a text IsDottedIpv4 accepts, in network byte order (first field first in
// memory); nothing for any other text.
std::optional<std::uint32_t> DottedIpv4Address(std::string_view Text);

// "a.b.c.d" of an address in network byte order (first byte first).
std::string DottedIpv4Text(std::uint32_t Address);

// The integer readers:
//
// StrictInt32: optional leading blanks, an optional sign, then decimal digits or a
// hexadecimal form ("$", "x", "X", "0x", "0X"); nothing on an empty text, any other
// character or a value outside the signed 32-bit range.
std::optional<std::int32_t> StrictInt32(std::string_view Text);
// LegalOctet: a field of a typed address: StrictInt32 of the field, which must be ASCII
// digits only (no blank, sign or base) and at most 255.
std::optional<std::uint8_t> LegalOctet(std::string_view Field);
// ProbeOctet: a field of an address a probe sends to: StrictInt32 taken modulo 256 ("300"
// gives 44, "-1" gives 255, "$10" gives 16).
std::optional<std::uint8_t> ProbeOctet(std::string_view Field);
// DecimalInt32OrZero: optional leading blanks, an optional sign, decimal digits, inside
// the signed 32-bit range; any other text gives 0.
std::int32_t DecimalInt32OrZero(std::string_view Text);
// DecimalInt64: an optional sign and decimal digits (no blanks), inside the signed 64-bit
// range; nothing otherwise.
std::optional<std::int64_t> DecimalInt64(std::string_view Text);
// PortTextToInt: the port fields' rule: leading blanks, an optional sign, decimal digits or
// hex digits after "$" or "0x", nothing after the last digit. Decimal stays within signed
// 32 bits; hex may use all 32 bits and wraps to a negative value (where StrictInt32 refuses).
bool PortTextToInt(std::string_view Text, std::int32_t& Value);

// What an address field shows after a text is written into it: blanks and control
// characters cut from both ends, three dots split off four parts (the last takes the
// rest), each part read by DecimalInt32OrZero and shown as its low eight bits. So
// "1.2.3.4\n" shows 1.2.3.4, "1. 2.3.4" shows 1.2.3.4 and "error" shows 0.0.0.0.
std::string AddressFieldText(const std::string& Text);

// A typed address as the four fields hold it when each part is typed into its own field:
// the parts without the blanks around them. " 127 . 0.0.1" gives "127.0.0.1".
std::string AddressFieldsText(const std::string& Typed);
