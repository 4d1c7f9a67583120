#pragma once
// The one validity rule for typed IPv4 addresses, and the small text utilities it is
// built from. Only U+0020 counts as a blank. Texts are UTF-8; the delimiters and the
// blank are ASCII, so working on bytes splits and trims exactly as on characters.
#include <cstdint>
#include <string>

// Four fields separated by three dots; each field, trimmed of blanks at both ends, is
// non-empty, ASCII digits only, and at most 255 (leading zeros allowed, read as decimal).
bool IsLegalIp(const std::string& Text);
bool IsLegalOctet(const std::string& Field);

// The part before / after the first Delimiter; the whole text when it does not occur.
std::string TextBefore(const std::string& Text, const std::string& Delimiter);
std::string TextAfter(const std::string& Text, const std::string& Delimiter);
std::string TrimLeadingSpaces(const std::string& Text);
std::string TrimTrailingSpaces(const std::string& Text);
std::string TrimSpaces(const std::string& Text);
// Returns the text before the first Delimiter of Rest; Rest becomes what follows it,
// or empty when the delimiter does not occur.
std::string SplitFirst(std::string& Rest, const std::string& Delimiter);
// As SplitFirst, with both the returned head and the new Rest trimmed of blanks.
std::string SplitFirstTrimmed(std::string& Rest, const std::string& Delimiter);

// The strict integer conversion: optional leading blanks, an optional sign, then decimal
// digits or a hexadecimal form ("$", "x", "X", "0x", "0X"). False on an empty text, any
// other character, or a value outside the signed 32-bit range (no wrap-around).
bool TryStrToInt(const std::string& Text, std::int32_t& Value);
