#pragma once
// Is this machine online, and what are its network name and local IPv4 address.
#include <string>

// True when an IPv4 default route exists through an interface that is up and not loopback.
bool InternetConnected();

// On success HostName is the machine's name and LocalAddress the dotted text of its
// local IPv4 address; on failure ErrorText says why (it may stay empty).
bool GetLocalHostInfo(std::string& HostName, std::string& LocalAddress, std::string& ErrorText);
