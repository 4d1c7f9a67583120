// CSV records as RFC 4180 has them, and the aligned columns of the HTML and printed tables.
#include "report/TableText.h"

#include <gtest/gtest.h>

TEST(TableText, CsvQuotesOnlyFieldsThatNeedItAndDoublesTheirQuotes)
{
    const struct {
        std::vector<std::string> Fields;
        const char* Record;
    } cases[] = {
        {{"TCP", "127.0.0.1", "8080"}, "TCP,127.0.0.1,8080\r\n"},
        {{"a,b"}, "\"a,b\"\r\n"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
        {{"\""}, "\"\"\"\"\r\n"},
        {{"two\nlines", "cr\rhere", "crlf\r\n"}, "\"two\nlines\",\"cr\rhere\",\"crlf\r\n\"\r\n"},
        {{"", "", ""}, ",,\r\n"},
        {{" padded ", "tab\there", "caf\xC3\xA9"}, " padded ,tab\there,caf\xC3\xA9\r\n"},
        {{}, "\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvRecord(c.Fields), c.Record);
    EXPECT_EQ(CsvDocument({{"a", "b"}, {"c,d", "e"}}), "a,b\r\n\"c,d\",e\r\n");
}

TEST(TableText, AlignedColumnsPadToTheWidestCellInCodePoints)
{
    const std::vector<std::string> lines =
        AlignedColumns({{"Proto", "Program", "Port"}, {"UDP", "caf\xC3\xA9", "53"}, {"TCP", "x", "8080"}});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Proto  Program  Port");
    EXPECT_EQ(lines[1], "UDP    caf\xC3\xA9     53");
    EXPECT_EQ(lines[2], "TCP    x        8080");
}
