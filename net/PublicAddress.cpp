#include "net/PublicAddress.h"
// Placeholder bodies: the real ones arrive with the public address work.
std::string PublicAddressUrl() { return {}; }
std::string GetPublicAddress(const std::string&) { return "error"; }
