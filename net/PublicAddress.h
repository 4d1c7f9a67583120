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
// The same; when the call ends with "error" because a redirect was refused, Why says which
// and why (RefusedRedirectText, RefusedAddressText), else it is left as it was.
// A redirect is followed only to https, and a fetch whose first answer came from a public
// address is never led on to a loopback, private or link-local one (a service on the local
// network may redirect within it).
std::string GetPublicAddress(const std::string& URL, const std::atomic<bool>& Stop, std::string& Why);

// The reasons of a refused redirect. Location is the target as the answer gave it; the
// text shows it without user information, query and fragment.
std::string RefusedRedirectText(const std::string& Location);
std::string RefusedAddressText(const std::string& Address);

// A URL as snapshots and reports show it: user name, password, query and fragment left out,
// so that no secret a URL carries is written down. "https://u:p@host:8443/a?k=v#f" gives
// "https://host:8443/a".
std::string UrlWithoutSecrets(const std::string& Url);

// The address (IPv4 dotted or IPv6 text) is one that stays on this machine or its local
// networks: unspecified, loopback, private, shared (100.64/10), link-local, multicast or
// broadcast; IPv6 ::, ::1, fc00::/7, fe80::/10 and IPv4-mapped ones by their IPv4 address.
// Text that is no address counts as local too.
bool IsLocalOrPrivateAddress(const std::string& Address);

// What a finished transfer answers: for a 2xx Status the Body decoded to UTF-8 by the
// charset that ContentType (may be null) names, each byte the charset cannot read as
// U+FFFD; "error" for any other status.
std::string PublicAddressAnswer(long Status, const char* ContentType, const std::string& Body);

// The platform's conversion of Body from the named character set to UTF-8, each byte the
// set cannot read as U+FFFD; nothing when the platform does not know the set.
std::optional<std::string> CharsetToUtf8(const std::string& Body, const std::string& Charset);
