#pragma once
// How the window's entry fields read a text, for quillo-cli to read its arguments the
// same way.
#include <cstdint>
#include <string>

// The port fields' integer rule: leading blanks, an optional sign, decimal digits or hex
// digits after "$" or "0x", nothing after the last digit. Decimal stays within signed
// 32 bits; hex may use all 32 bits and wraps to a negative value.
bool PortTextToInt(const std::string& Text, std::int32_t& Value);

// One part of an address field: leading blanks, an optional sign, decimal digits and
// nothing after them, within signed 32 bits; anything else counts as 0.
std::int32_t AddressPartValue(const std::string& Part);

// What an address field shows after a text is written into it: blanks and control
// characters cut from both ends, three dots split off four parts (the last takes the
// rest), each part's low eight bits. So "1.2.3.4\n" shows 1.2.3.4, "1. 2.3.4" shows
// 1.2.3.4 and "error" shows 0.0.0.0.
std::string AddressFieldText(const std::string& Text);

// A typed address as the four fields hold it when each part is typed into its own field:
// the parts without the blanks around them. " 127 . 0.0.1" gives "127.0.0.1".
std::string AddressFieldsText(const std::string& Typed);
