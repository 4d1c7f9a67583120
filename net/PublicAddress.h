#pragma once
// The public address fetch: one HTTPS GET of "/" to an address-echo service.
#include <string>

// The service's URL: QUILLO_PUBLIC_ADDRESS_URL when set, else our built-in constant.
std::string PublicAddressUrl();

// The response body of a 2xx answer, unchanged; "error" on any failure; empty when the
// tenth redirect ends the call. Never throws. QUILLO_CA_FILE adds a CA bundle.
std::string GetPublicAddress(const std::string& URL);
