#pragma once
// UTF-8, the core's text, to and from the UTF-16 of Windows' wide calls; and the
// Winsock start-up every socket call of this folder makes sure of first.
#include <string>
#include <string_view>

std::wstring WideFromUtf8(std::string_view Text);
std::string Utf8FromWide(std::wstring_view Text);
// Text in the given code page (the console's OEM page, say) to UTF-8; a byte sequence the
// page cannot read becomes U+FFFD.
std::string Utf8FromCodePage(std::string_view Bytes, unsigned CodePage);
// The system's message for an error code, in UTF-8, without the trailing line break.
std::string SystemErrorText(unsigned long Code);

// Starts Winsock once for the process (shut down again at its end). False when it
// cannot be started.
bool WinsockReady();
