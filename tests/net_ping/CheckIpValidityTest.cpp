#include "net/CheckIpValidity.h"
#include "net/Ping.h"
#include "net/PingCommand.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(CheckIpValidity, IsLegalIpTable)
{
    struct TCase {
        std::string Text;
        bool Legal;
    };
    const TCase cases[] = {
        {"192.168.1.10", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"010.001.000.099", true},
        {"00000000000000000001.2.3.4", true}, // twenty digits, leading zeros
        {"1.2.3.00000000000000000001", true},
        {" 1 . 2 . 3 . 4 ", true}, // blanks at the ends of every field
        {"192.168.1", false},
        {"192.168.1.1.", false},
        {"192.168.1.1.5", false},
        {"192..1.1", false},
        {".1.2.3", false},
        {"256.1.1.1", false},
        {"1.2.3.256", false},
        {"4294967297.1.1.1", false}, // 2^32 + 1: no wrap-around to 1
        {"2147483648.1.1.1", false},
        {"+1.1.1.1", false},
        {"-0.1.1.1", false},
        {"$FF.1.1.1", false},
        {"0x1.1.1.1", false},
        {"1 2.1.1.1", false}, // a blank inside a field
        {"1.1.1.1\t", false}, // tabs are not blanks
        {"\t1.1.1.1", false},
        {"1.1.1.1\xc2\xa0", false}, // nor is a no-break space
        {"", false},
        {"   ", false},
        {"a.b.c.d", false},
        {"1,2,3,4", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLegalIp(c.Text), c.Legal) << '"' << c.Text << '"';
}

TEST(CheckIpValidity, IsLegalOctetAcceptsDigitsUpTo255Only)
{
    EXPECT_TRUE(IsLegalOctet("0"));
    EXPECT_TRUE(IsLegalOctet("255"));
    EXPECT_TRUE(IsLegalOctet("000255"));
    EXPECT_FALSE(IsLegalOctet("256"));
    EXPECT_FALSE(IsLegalOctet(""));
    EXPECT_FALSE(IsLegalOctet(" 1")); // the conversion takes the blank, the digit check does not
    EXPECT_FALSE(IsLegalOctet("x1"));
    EXPECT_FALSE(IsLegalOctet("99999999999999999999"));
}

TEST(CheckIpValidity, TextUtilities)
{
    EXPECT_EQ(TextBefore("a.b.c", "."), "a");
    EXPECT_EQ(TextAfter("a.b.c", "."), "b.c");
    EXPECT_EQ(TextBefore("abc", "."), "abc");
    EXPECT_EQ(TextAfter("abc", "."), "abc");
    EXPECT_EQ(TextAfter("a::b", "::"), "b"); // the whole delimiter is skipped
    EXPECT_EQ(TextBefore("abc", ""), "abc"); // an empty delimiter never occurs
    EXPECT_EQ(TextAfter("abc", ""), "abc");
    EXPECT_EQ(TrimLeadingSpaces("  a b  "), "a b  ");
    EXPECT_EQ(TrimTrailingSpaces("  a b  "), "  a b");
    EXPECT_EQ(TrimSpaces("  a b  "), "a b");
    EXPECT_EQ(TrimSpaces("    "), "");
    EXPECT_EQ(TrimSpaces("\ta\t"), "\ta\t");
    EXPECT_EQ(TrimSpaces(""), "");

    std::string rest = "a.b.c";
    EXPECT_EQ(SplitFirst(rest, "."), "a");
    EXPECT_EQ(rest, "b.c");
    rest = "abc";
    EXPECT_EQ(SplitFirst(rest, "."), "abc");
    EXPECT_EQ(rest, ""); // no delimiter: the rest is empty, unlike TextAfter
    rest = " a . b . c ";
    EXPECT_EQ(SplitFirstTrimmed(rest, "."), "a");
    EXPECT_EQ(rest, "b . c");
    rest = "";
    EXPECT_EQ(SplitFirstTrimmed(rest, "."), "");
    EXPECT_EQ(rest, "");
}

TEST(CheckIpValidity, StrictIntegerConversion)
{
    struct TCase {
        std::string Text;
        bool Ok;
        std::int32_t Value;
    };
    const TCase cases[] = {
        {"0", true, 0},
        {"010", true, 10},
        {"  42", true, 42},
        {"+7", true, 7},
        {"-7", true, -7},
        {"$FF", true, 255},
        {"x10", true, 16},
        {"0X1f", true, 31},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"4294967297", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"12 ", false, 0},
        {"1a", false, 0},
        {"0x", false, 0},
    };
    for (const auto& c : cases) {
        std::int32_t value = 12345;
        EXPECT_EQ(TryStrToInt(c.Text, value), c.Ok) << '"' << c.Text << '"';
        if (c.Ok) {
            EXPECT_EQ(value, c.Value) << '"' << c.Text << '"';
        }
    }
}

TEST(CheckIpValidity, ProbeAddressBytesInWireOrder)
{
    struct TCase {
        std::string Text;
        bool Ok;
        std::uint8_t Bytes[4];
    };
    const TCase cases[] = {
        {"10.0.0.1", true, {10, 0, 0, 1}},
        {"192.168.1.300", true, {192, 168, 1, 44}}, // modulo 256
        {"010.001.000.099", true, {10, 1, 0, 99}},  // decimal despite leading zeros
        {"$7F.0.0.x1", true, {127, 0, 0, 1}},
        {"127.0.0.x", false, {}}, // not an integer: false, never an exception
        {"127.0.0", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        std::uint32_t address = 0;
        ASSERT_EQ(ProbeAddressFromText(c.Text, address), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(std::memcmp(&address, c.Bytes, 4), 0) << c.Text;
        }
    }
}

TEST(PingCommand, RangeRequestReading)
{
    struct TCase {
        std::string First, Second;
        TRangeRequest::TVerdict Verdict;
        std::string ShortIp;
        int FirstValue, SecondValue;
    };
    const TCase cases[] = {
        {"192.168.1.20", "10.0.0.30", TRangeRequest::Ok, "192.168.1.", 20, 30},
        {"10.1.2.7", "10.1.2.7", TRangeRequest::Ok, "10.1.2.", 7, 7},
        {"10.1.2.0", "10.1.2.255", TRangeRequest::Ok, "10.1.2.", 0, 255},
        {"010.001.002.003", "1.1.1.004", TRangeRequest::Ok, "010.001.002.", 3, 4},
        {" 10 . 1 . 2 . 3 ", "1.1.1.9", TRangeRequest::Ok, "10.1.2.", 3, 9},
        // a long run of leading zeros still reads the whole last field
        {"1.2.3.0000000004", "1.2.3.0000000005", TRangeRequest::Ok, "1.2.3.", 4, 5},
        {"192.168.1.30", "192.168.1.20", TRangeRequest::WrongOrder, "192.168.1.", 30, 20},
        {"192.168.1", "192.168.1.20", TRangeRequest::FirstIllegal, "", 0, 0},
        {"192.168.1.1", "1.2.3.256", TRangeRequest::SecondIllegal, "", 0, 0},
        {"x", "y", TRangeRequest::FirstIllegal, "", 0, 0},
    };
    for (const auto& c : cases) {
        const TRangeRequest r = ReadRangeRequest(c.First, c.Second);
        EXPECT_EQ(r.Verdict, c.Verdict) << c.First << " " << c.Second;
        if (c.Verdict == TRangeRequest::Ok || c.Verdict == TRangeRequest::WrongOrder) {
            EXPECT_EQ(r.ShortIp, c.ShortIp) << c.First;
            EXPECT_EQ(r.First, c.FirstValue) << c.First;
            EXPECT_EQ(r.Second, c.SecondValue) << c.Second;
        }
    }
}
