// The JSON writer: text from the system stays a valid string, the layout is stable.
#include "report/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(JsonQuoted, EscapesWhatWouldBreakTheDocument)
{
    struct TCase {
        std::string In;
        std::string Out;
    };
    const TCase cases[] = {
        {"plain", R"("plain")"},
        {"say \"hi\"\\", R"("say \"hi\"\\")"},
        {"a\r\nb\tc", R"("a\r\nb\tc")"},
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
        {"\x1b[1;31mred\x7f", R"("\u001b[1;31mred\u007f")"},
        {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},
        // A stray continuation byte, a byte that starts nothing, a sequence cut short.
        {"a\x80z", "\"a\xef\xbf\xbdz\""},
        {"\xff", "\"\xef\xbf\xbd\""},
        {"\xe2\x82", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        {"\xe2\x80\xa8", R"("\u2028")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonQuoted(c.In), c.Out) << c.In;
}

TEST(JsonWriter, WritesNestedDocumentsPrettyAndCompact)
{
    for (const bool pretty : {true, false}) {
        TJsonWriter w(pretty);
        w.BeginObject().Member("verb", "ports").Member("count", 2).Member("ok", true);
        w.Key("ports").BeginArray().Integer(22).Unsigned(65535).EndArray();
        w.Key("empty").BeginArray().EndArray();
        w.Key("none").BeginObject().EndObject();
        w.Key("gone").Null();
        w.EndObject();
        ASSERT_TRUE(w.Complete());
        if (pretty)
            EXPECT_EQ(w.Text(), "{\n  \"verb\": \"ports\",\n  \"count\": 2,\n  \"ok\": true,\n"
                                "  \"ports\": [\n    22,\n    65535\n  ],\n  \"empty\": [],\n"
                                "  \"none\": {},\n  \"gone\": null\n}\n");
        else
            EXPECT_EQ(w.Text(), "{\"verb\":\"ports\",\"count\":2,\"ok\":true,\"ports\":[22,65535],"
                                "\"empty\":[],\"none\":{},\"gone\":null}\n");
    }
}

TEST(JsonWriter, NumbersReadBackAndNonFiniteBecomeNull)
{
    TJsonWriter w(false);
    w.BeginArray()
        .Real(0.5)
        .Real(12.25)
        .Real(1e-7)
        .Real(-3)
        .Real(std::nan(""))
        .Real(std::numeric_limits<double>::infinity())
        .Integer(std::numeric_limits<std::int64_t>::min())
        .Unsigned(std::numeric_limits<std::uint64_t>::max())
        .EndArray();
    EXPECT_EQ(w.Text(), "[0.5,12.25,1e-07,-3,null,null,-9223372036854775808,18446744073709551615]\n");
}
