#include "net/HostInfo.h"
// Placeholder bodies: the real ones arrive with the host identity work.
bool InternetConnected() { return false; }
bool GetLocalHostInfo(std::string&, std::string&, std::string&) { return false; }
