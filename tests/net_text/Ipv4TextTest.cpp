#include "net/Ipv4Text.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{

using TGot = std::optional<std::int64_t>;
constexpr std::nullopt_t None = std::nullopt; // the reader gives nothing

template <class T> TGot Got(const std::optional<T>& Value)
{
    return Value ? TGot(static_cast<std::int64_t>(*Value)) : None;
}

} // namespace

// The integer readers side by side: the same text through each rule, so that a row shows
// where they part ways (blanks, signs, bases, range, what a bad text gives).
TEST(Ipv4Text, IntegerRulesSideBySide)
{
    struct TRow {
        const char* Text;
        TGot Strict;         // StrictInt32
        TGot Legal;          // LegalOctet
        TGot Probe;          // ProbeOctet
        std::int32_t OrZero; // DecimalInt32OrZero
        TGot Int64;          // DecimalInt64
        TGot Port;           // PortTextToInt
    };
    const TRow rows[] = {
        {"0", 0, 0, 0, 0, 0, 0},
        {"255", 255, 255, 255, 255, 255, 255},
        {"256", 256, None, 0, 256, 256, 256},
        {"300", 300, None, 44, 300, 300, 300},
        {"010", 10, 10, 10, 10, 10, 10},
        {"-1", -1, None, 255, -1, -1, -1},
        {"+7", 7, None, 7, 7, 7, 7},
        {" 7", 7, None, 7, 7, None, 7},
        {"7 ", None, None, None, 0, None, None},
        {"$10", 16, None, 16, 0, None, 16},
        {"0x1F", 31, None, 31, 0, None, 31},
        {"X1f", 31, None, 31, 0, None, None},
        {"", None, None, None, 0, None, None},
        {" ", None, None, None, 0, None, None},
        {"-", None, None, None, 0, None, None},
        {"1.5", None, None, None, 0, None, None},
        {"2147483647", 2147483647, None, 255, 2147483647, 2147483647, 2147483647},
        {"2147483648", None, None, None, 0, 2147483648LL, None},
        {"-2147483648", -2147483648LL, None, 0, INT32_MIN, -2147483648LL, INT32_MIN},
        {"-2147483649", None, None, None, 0, -2147483649LL, None},
        {"9223372036854775807", None, None, None, 0, INT64_MAX, None},
        {"9223372036854775808", None, None, None, 0, None, None},
        {"-9223372036854775808", None, None, None, 0, INT64_MIN, None},
        {"$FFFFFFFF", None, None, None, 0, None, -1},  // the port fields' hex wraps to signed
        {"\xd9\xa1", None, None, None, 0, None, None}, // ARABIC-INDIC DIGIT ONE is no digit here
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string("text \"") + r.Text + "\"");
        EXPECT_EQ(Got(StrictInt32(r.Text)), r.Strict);
        EXPECT_EQ(Got(LegalOctet(r.Text)), r.Legal);
        EXPECT_EQ(Got(ProbeOctet(r.Text)), r.Probe);
        EXPECT_EQ(DecimalInt32OrZero(r.Text), r.OrZero);
        EXPECT_EQ(Got(DecimalInt64(r.Text)), r.Int64);
        std::int32_t port = 12345;
        EXPECT_EQ(PortTextToInt(r.Text, port) ? TGot(port) : None, r.Port);
    }
}

// The one dotted check and its address; the formatter writes back what the check reads
// (leading zeros dropped).
TEST(Ipv4Text, DottedAddressCheckValueAndText)
{
    struct TRow {
        std::string Text;
        const char* Written; // nullptr: not a dotted address
    };
    const TRow rows[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"0.0.0.0", "0.0.0.0"},
        {"255.255.255.255", "255.255.255.255"},
        {"010.001.000.0009", "10.1.0.9"},
        {"256.1.1.1", nullptr},
        {"1.2.3", nullptr},
        {"1.2.3.4.5", nullptr},
        {"1..2.3", nullptr},
        {".1.2.3", nullptr},
        {"1.2.3.", nullptr},
        {" 1.2.3.4", nullptr},
        {"1.2.3.4 ", nullptr},
        {"1. 2.3.4", nullptr},
        {"+1.2.3.4", nullptr},
        {"0x1.2.3.4", nullptr},
        {"", nullptr},
        {std::string("1.2.3.4\0", 8), nullptr},
        {"1.2.3.99999999999999999999", nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE("text \"" + r.Text + "\"");
        EXPECT_EQ(IsDottedIpv4(r.Text), r.Written != nullptr);
        const auto address = DottedIpv4Address(r.Text);
        ASSERT_EQ(address.has_value(), r.Written != nullptr);
        if (address) {
            EXPECT_EQ(DottedIpv4Text(*address), r.Written);
        }
    }
    // Network byte order: the first field is the first byte in memory.
    const auto address = DottedIpv4Address("192.168.0.10");
    ASSERT_TRUE(address);
    unsigned char bytes[4];
    std::memcpy(bytes, &*address, 4);
    EXPECT_EQ(bytes[0], 192);
    EXPECT_EQ(bytes[3], 10);
}
