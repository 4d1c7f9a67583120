// The RTF report's bytes for logs without a window: quillo-cli's list of lines.
#include "report/RtfWriter.h"
#include "TestLog.h"

#include <gtest/gtest.h>

// The whole document of a two-line list, byte for byte: font and colour tables, tab
// stops in twentieths of a point, escapes for the RTF specials, Windows-1252 bytes as
// \'hh, everything else one \uN? per UTF-16 unit, and bytes that are no UTF-8 as U+FFFD.
TEST(RtfWriter, LineListDocumentByteForByte)
{
    TLineListLogSource log(
        {{"a\\{b}\tc", false}, {"caf\xC3\xA9 \xE2\x82\xAC \xCE\xA9 \xF0\x9F\x98\x80 \xFF!", true}});
    log.SetTabStops({250, 300.5});
    const std::string expected =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n"
        "{\\fonttbl{\\f0\\fnil\\fcharset0 Arial Narrow;}}\r\n"
        "{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\r\n"
        "\\pard\\ql\\tx5000\\tx6010\\plain\\f0\\fs20\\cf1\\b a\\\\\\{b\\}\\tab c\\par\r\n"
        "\\pard\\ql\\tx5000\\tx6010\\plain\\f0\\fs20\\cf2\\b caf\\'e9 \\'80 \\u937? "
        "\\u-10179?\\u-8704? \\u-3?!\\par\r\n"
        "}\r\n";
    EXPECT_EQ(TRtfWriter::Write(log), expected);
}

// Per-line tab stops, as quillo-cli hands them over: a line without its own takes the
// log's, and the empty position after the last line is no paragraph.
TEST(RtfWriter, PerLineTabStops)
{
    TLineListLogSource log({{"h", false}, {"x\ty", false}, {"z", false}});
    log.SetTabStops({10});
    log.SetLineTabStops({{}, {250, 300}});
    const std::string rtf = TRtfWriter::Write(log);
    EXPECT_NE(rtf.find("\\pard\\ql\\tx200\\plain\\f0\\fs20\\cf1\\b h\\par"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\pard\\ql\\tx5000\\tx6000\\plain\\f0\\fs20\\cf1\\b x\\tab y\\par"),
              std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("\\pard\\ql\\tx200\\plain\\f0\\fs20\\cf1\\b z\\par\r\n}\r\n"), std::string::npos)
        << rtf;
}
