#pragma once
// Runs a piece of code in a child process with its own network, mount and host-name
// namespaces, so that name lookups and interface set-ups stay inside it: the child gets
// its own /etc/hosts, a resolver pointed at a loopback address where the child itself
// answers "no such name" to every question, a host
// name of our choice and the interfaces that the set-up commands make.
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TIsolation {
    bool OwnNetwork = true;              // false: the machine's own interfaces and routes
    std::optional<std::string> HostName; // unset: the machine's name
    std::optional<std::string> Hosts;    // the child's /etc/hosts; unset: the machine's
    std::vector<std::string> Commands;   // run with the shell inside the child, in order
    // The resolver's server takes every question and never answers, and the resolver waits
    // 30 s for it: a lookup without a budget of its own then takes that long.
    bool SilentResolver = false;
};

// The text that Body returned in the child; nullopt when the child could not be set up,
// with the reason in Why (namespaces not permitted, a command failing).
std::optional<std::string> RunIsolated(const TIsolation& Isolation, const std::function<std::string()>& Body,
                                       std::string& Why);

// A machine called quillo-box whose name points at loopback (127.0.1.1), with the address
// 10.0.0.5/24 on a veth pair and a default route through 10.0.0.1: connected, as the
// address refresh sees it.
TIsolation ConnectedBox();
