#pragma once
// One reader of a verb's own arguments, so that every verb takes its options alike:
// "--name VALUE" or "--name=VALUE" for an option with a value (the next word is its value,
// whatever it looks like), "--name" for a switch, and every word that does not start with
// "--" is a positional word. An unknown option, a missing value and an option given twice
// are refused, each with its own text.
#include "net/Result.h"

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

struct TCliOption {
    const char* Name; // "--from"
    bool TakesValue;
};

struct TCliArgs {
    std::vector<std::string> Positional;
    std::map<std::string, std::string> Values;
    std::set<std::string> Switches;

    bool Has(const std::string& Name) const { return Values.count(Name) || Switches.count(Name); }
    // The option's value, or nullptr when it was not given.
    const std::string* Value(const std::string& Name) const
    {
        const auto it = Values.find(Name);
        return it == Values.end() ? nullptr : &it->second;
    }
};

TResult<TCliArgs> ReadCliArgs(const std::vector<std::string>& Args,
                              std::initializer_list<TCliOption> Options);

// The one rule for an address a verb binds to or asks about: a dotted IPv4 address (four
// decimal fields, each at most 255) or an IPv6 address, written as such; never a name and
// never empty. The failure's text names the option.
TResult<std::string> ReadCliAddress(const std::string& Option, const std::string& Text);
