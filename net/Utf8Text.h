#pragma once
// Bytes as well-formed UTF-8: the longest valid beginning of a broken sequence (a stray
// continuation byte, a cut-short or overlong form, a surrogate, a value past U+10FFFF, the
// old five- and six-byte forms) becomes one U+FFFD, so nothing after it is lost; with
// NulAsReplacement a NUL byte becomes U+FFFD too, so nothing ends the text early.
#include <string>
#include <string_view>

std::string WellFormedUtf8(std::string_view Bytes, bool NulAsReplacement);
