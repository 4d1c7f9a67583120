#pragma once
// The Windows-1252 code page as the reports use it.
#include <string>
#include <string_view>

// Windows-1252 byte of Ch, or -1 when the code page has no place for it.
int Windows1252Byte(char32_t Ch);

// The bytes of UTF-8 Text for a document that declares no character set: printable
// ASCII, tab, CR and LF as they are; any other character as a numeric character
// reference, control characters (C0 but tab and the line ends, DEL, C1) and bytes that
// are no UTF-8 as "&#65533;". Pure ASCII, so valid Windows-1252 as well.
std::string EncodeWindows1252WithReferences(std::string_view Text);
