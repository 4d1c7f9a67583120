#pragma once
// The public address fetch: one HTTPS GET of "/" to an address-echo service.
#include <atomic>
#include <optional>
#include <string>

// The service's URL: QUILLO_PUBLIC_ADDRESS_URL when set, else our built-in constant.
std::string PublicAddressUrl();

// The response body of a 2xx answer, unchanged; "error" on any failure; empty when the
// tenth redirect ends the call. Never throws. QUILLO_CA_FILE adds a CA bundle.
std::string GetPublicAddress(const std::string& URL);
// The same, ending within a tenth of a second with "error" once Stop is set (from any thread).
std::string GetPublicAddress(const std::string& URL, const std::atomic<bool>& Stop);

// What a finished transfer answers: for a 2xx Status the Body decoded to UTF-8 by the
// charset that ContentType (may be null) names, each byte the charset cannot read as
// U+FFFD; "error" for any other status.
std::string PublicAddressAnswer(long Status, const char* ContentType, const std::string& Body);

// The platform's conversion of Body from the named character set to UTF-8, each byte the
// set cannot read as U+FFFD; nothing when the platform does not know the set.
std::optional<std::string> CharsetToUtf8(const std::string& Body, const std::string& Charset);
