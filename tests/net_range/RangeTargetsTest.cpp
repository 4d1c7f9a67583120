// The range verb's address forms: CIDR blocks, start-end spans and list files, with what
// each refuses and why.
#include "net/RangeTargets.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> Texts(const TSweepTargets& Targets)
{
    std::vector<std::string> texts;
    for (const std::uint32_t a : Targets)
        texts.push_back(SweepTargetText(a));
    return texts;
}

struct TCase {
    const char* Form; // "cidr", "span" or "list"
    std::string Input;
    std::size_t Count;        // addresses when accepted
    std::string FirstAndLast; // "first last" when accepted
    std::string Refusal;      // a part of the text when refused
};

TResult<TSweepTargets> Read(const TCase& Case)
{
    const std::string form = Case.Form;
    if (form == "cidr")
        return ReadCidrTargets(Case.Input);
    if (form == "span")
        return ReadSpanTargets(Case.Input);
    return ReadListTargets(Case.Input, "hosts.txt");
}
} // namespace

TEST(RangeTargets, FormsAndRefusals)
{
    const std::vector<TCase> cases = {
        // Blocks: hosts only, except /31 and /32.
        {"cidr", "10.0.0.0/16", 65534, "10.0.0.1 10.0.255.254", ""},
        {"cidr", "10.0.3.0/24", 254, "10.0.3.1 10.0.3.254", ""},
        {"cidr", "10.0.3.8/30", 2, "10.0.3.9 10.0.3.10", ""},
        {"cidr", "10.0.3.8/31", 2, "10.0.3.8 10.0.3.9", ""},
        {"cidr", "10.0.3.7/32", 1, "10.0.3.7 10.0.3.7", ""},
        {"cidr", "255.255.255.254/31", 2, "255.255.255.254 255.255.255.255", ""},
        {"cidr", "10.0.0.5/16", 0, "", "has host bits set; the block is 10.0.0.0/16"},
        {"cidr", "10.0.0.0/15", 0, "", "holds 131072 addresses; one sweep takes at most 65536"},
        {"cidr", "0.0.0.0/0", 0, "", "holds 4294967296 addresses"},
        {"cidr", "10.0.0.0/33", 0, "", "the prefix length must be a number from 0 to 32"},
        {"cidr", "10.0.0.0/", 0, "", "the prefix length"},
        {"cidr", "10.0.0.0/+8", 0, "", "the prefix length"},
        {"cidr", "10.0.0.0/016", 0, "", "the prefix length"},
        {"cidr", "10.0.0.0/08", 0, "", "the prefix length"},
        // Too large comes first: no block is suggested that would be refused in turn.
        {"cidr", "10.50.0.0/0", 0, "", "holds 4294967296 addresses"},
        {"cidr", "10.0.0/16", 0, "", "is no CIDR block"},
        {"cidr", "10.0.0.0 /16", 0, "", "is no CIDR block"},
        // Spans: anywhere, both ends included.
        {"span", "10.0.3.7-10.0.9.200", 1730, "10.0.3.7 10.0.9.200", ""},
        {"span", "10.0.255.255-10.1.0.0", 2, "10.0.255.255 10.1.0.0", ""},
        {"span", "10.0.0.0-10.0.255.255", 65536, "10.0.0.0 10.0.255.255", ""},
        {"span", "10.0.0.0-10.1.0.0", 0, "", "holds 65537 addresses"},
        {"span", "10.0.9.200-10.0.3.7", 0, "", "The start 10.0.9.200 comes after the end 10.0.3.7"},
        {"span", "10.0.3.7-", 0, "", "The end \"\" is no IPv4 address"},
        {"span", "10.0.3.256-10.0.3.9", 0, "", "The start \"10.0.3.256\" is no IPv4 address"},
        {"span", "10.0.3.7", 0, "", "is no range"},
        // Lists: comments, blanks, repeats, blocks and addresses mixed; bad lines by number.
        {"list", "# office\n10.0.3.7\n\n  10.0.3.9\t# printer\r\n10.0.3.7\n10.0.4.0/30\n", 4,
         "10.0.3.7 10.0.4.2", ""},
        {"list", "10.0.0.0/16\n10.0.0.0/16\n", 65534, "10.0.0.1 10.0.255.254", ""},
        {"list", "10.0.3.7\n10.0.3.x\n", 0, "",
         "hosts.txt line 2: \"10.0.3.x\" is no IPv4 address or CIDR block"},
        {"list", "\n\n10.0.3.5/24\n", 0, "", "hosts.txt line 3: \"10.0.3.5/24\" has host bits set"},
        {"list", "10.0.0.0/16\n10.1.0.0/16\n10.2.0.0/16\n", 0, "", "holds"},
        {"list", "# nothing\n\n", 0, "", "hosts.txt names no address"},
        {"list", "10.0.3.7-10.0.3.9\n", 0, "", "line 1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Form) + " " + c.Input);
        const auto targets = Read(c);
        if (!c.Refusal.empty()) {
            ASSERT_FALSE(targets);
            EXPECT_NE(targets.Failure().Text.find(c.Refusal), std::string::npos) << targets.Failure().Text;
            continue;
        }
        ASSERT_TRUE(targets) << targets.Failure().Text;
        const TSweepTargets& t = targets.Value();
        ASSERT_EQ(t.size(), c.Count);
        EXPECT_EQ(SweepTargetText(t.front()) + " " + SweepTargetText(t.back()), c.FirstAndLast);
        for (std::size_t i = 1; i < t.size(); ++i)
            ASSERT_LT(t[i - 1], t[i]) << "ascending, each once, at " << i;
    }
}

TEST(RangeTargets, ListKeepsEveryAddressItNames)
{
    const auto targets = ReadListTargets("10.0.3.200\n10.0.3.7\n10.0.2.0/31\n", "-");
    ASSERT_TRUE(targets);
    EXPECT_EQ(Texts(targets.Value()),
              (std::vector<std::string>{"10.0.2.0", "10.0.2.1", "10.0.3.7", "10.0.3.200"}));
}
