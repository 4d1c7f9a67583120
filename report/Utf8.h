#pragma once
// UTF-8 as the reports read it. A byte that starts no valid sequence (a stray
// continuation byte, an overlong form, an encoded surrogate, a value above U+10FFFF, a
// sequence cut short) reads as one U+FFFD and the next byte is read afresh, so nothing
// after a bad byte is lost.
#include <string>
#include <string_view>

std::u32string Utf8ToCodePoints(std::string_view Text);
std::u16string Utf8ToUtf16(std::string_view Text);
void AppendUtf8(std::string& Out, char32_t CodePoint);
// The first Units UTF-16 units of Text, as UTF-8; a pair cut in half leaves U+FFFD.
std::string Utf8LeftUtf16(std::string_view Text, size_t Units);
