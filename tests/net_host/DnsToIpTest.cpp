#include "net/DnsToIp.h"
#include "support/Isolated.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sstream>

namespace
{

struct TDottedCase {
    const char* Text;
    bool Dotted;
    unsigned char Bytes[4]; // the address in memory order, when dotted
};

const TDottedCase DottedCases[] = {
    {"192.168.1.10", true, {0xC0, 0xA8, 0x01, 0x0A}},
    {"001.002.003.004", true, {1, 2, 3, 4}}, // leading zeros are fine
    {"000255.0.0.010", true, {255, 0, 0, 10}},
    {"0.0.0.0", true, {0, 0, 0, 0}},
    {"255.255.255.255", true, {255, 255, 255, 255}},
    {"", false, {}},
    {"1.2.3", false, {}},
    {"1.2.3.4.5", false, {}},
    {"1.2.3.256", false, {}},
    {"256.1.1.1", false, {}},
    {"1.2.3.99999999999999999999", false, {}}, // a long segment must not wrap round
    {" 1.2.3.4", false, {}},                   // no blanks, no signs
    {"1.2.3.4 ", false, {}},
    {"+1.2.3.4", false, {}},
    {"1..2.3", false, {}},
    {".1.2.3", false, {}},
    {"1.2.3.", false, {}},
    {"1.2.3.4.", false, {}},
    {"1.2.3.x", false, {}},
};

} // namespace

TEST(DnsToIp, DottedQuadTextAndItsAddress)
{
    for (const auto& c : DottedCases) {
        SCOPED_TRACE(std::string("\"") + c.Text + "\"");
        EXPECT_EQ(IsDottedQuad(c.Text), c.Dotted);
        if (c.Dotted) {
            const std::uint32_t address = DottedQuadToAddress(c.Text);
            EXPECT_EQ(std::memcmp(&address, c.Bytes, 4), 0);
        }
    }
    // An embedded NUL is part of the text, not its end.
    EXPECT_FALSE(IsDottedQuad(std::string("1.2.3.4\0", 8)));
    EXPECT_EQ(DottedQuadToAddress("not dotted"), 0u);
}

// Lookups run where our own /etc/hosts answers and the name server on loopback knows no
// name, so that no query leaves the machine and the answers do not depend on it.
TEST(DnsToIp, ResolveHostTextLooksUpNamesAndAddresses)
{
    struct TCase {
        std::string Name;
        std::string Result;
    };
    const std::vector<TCase> cases = {
        {"", ""},
        {"127.0.0.1", "localhost"},       // a dotted address gives its name
        {"127.000.000.001", "localhost"}, // ... written with leading zeros too
        {"10.0.0.30", "quillo-a"},        // the official name, not an alias
        {"10.9.9.9", ""},                 // no name registered: nothing, not the address
        {"localhost", "127.0.0.1"},       // a name gives its address
        {"quillo-alias", "10.0.0.30"},
        {"multi", "10.0.0.21"},   // only the first of several addresses
        {"127.0.1", "127.0.0.1"}, // not a dotted quad: looked up as a name
        {"127.0.0.1.5", ""},
        {"127.0.0.256", ""},
        {" 127.0.0.1", ""},
        {"127.0.0.1.", ""},
        {"no-such-host.invalid", ""},
        {std::string("localhost\0.invalid", 18), ""}, // not the shorter name before the NUL
    };
    TIsolation isolation;
    isolation.Hosts = "127.0.0.1 localhost\n"
                      "10.0.0.21 multi\n"
                      "10.0.0.22 multi\n"
                      "10.0.0.30 quillo-a quillo-alias\n";
    isolation.Commands = {"ip link set lo up"};
    std::string why;
    const auto answers = RunIsolated(
        isolation,
        [&] {
            std::string lines;
            for (const auto& c : cases)
                lines += ResolveHostText(c.Name) + "\n";
            return lines;
        },
        why);
    if (!answers)
        GTEST_SKIP() << why;
    std::istringstream lines(*answers);
    for (const auto& c : cases) {
        std::string result;
        std::getline(lines, result);
        EXPECT_EQ(result, c.Result) << "for \"" << c.Name << "\"";
    }
}
