// The HTML report: the converter's document, its escapes and the bytes it writes.
#include "TestLog.h"
#include "report/RichEditToHtml.h"
#include "report/Windows1252.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
using TItems = std::vector<std::string>;
const std::string Left = "<P STYLE=\"text-align: left;\">";

std::string Span(const std::string& Hex, int Points = 10, const std::string& Face = "Arial Narrow")
{
    return "<SPAN style=\"color: #" + Hex + "; font-size: " + std::to_string(Points) +
           "pt; font-family: " + Face + ";\">";
}
const std::string BlackBold = Span("000000") + "<B>";
const std::string RedBold = Span("FF0000") + "<B>";
const TColorValue Red = ColorValueFromRgb(255, 0, 0);
const TColorValue Black = ColorValueFromRgb(0, 0, 0);

const std::string DefaultHeaderItem =
    "<HTML>\r\n  <HEAD>\r\n    <TITLE></TITLE>\r\n  </HEAD>\r\n  <BODY>\r\n";

// The items a conversion makes between the span opening of the defaults and the closing tags.
TItems Body(TRichEditToHtml& Converter, const TLogSource& Log)
{
    TItems items;
    Converter.ConvertToHtmlStrings(Log, items);
    // header, paragraph, first span ... end section, end paragraph, "", footer (2)
    return TItems(items.begin() + 3, items.end() - 5);
}

// UTF-8 of one code point.
std::string U8(char32_t Cp)
{
    std::u32string s(1, Cp);
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

struct TTempDir {
    std::filesystem::path Path;
    TTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillo-report-XXXXXX").string();
        Path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TTempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
};
} // namespace

TEST(RichEditToHtml, EmptyListGivesTheFrameOnly)
{
    TRichEditToHtml converter;
    TItems items;
    converter.ConvertToHtmlStrings(TLineListLogSource({}), items);
    const TItems expected{DefaultHeaderItem, Left,     BlackBold, "</B></SPAN>", "</P>", "",
                          "  </BODY>",       "</HTML>"};
    EXPECT_EQ(items, expected);
}

TEST(RichEditToHtml, SpacesBecomeNbspAfterTheFirstOfARun)
{
    TTestLog log;
    log.Default = Attr(Black);
    log.Line("a   b");
    log.Line("   x");
    log.Line("  y");
    // A span change inside a run of spaces does not restart the count.
    log.Add({{"c ", Attr(Black)}, {" d", Attr(Red)}});
    TRichEditToHtml converter;
    EXPECT_EQ(Body(converter, log), (TItems{"a &nbsp;&nbsp;b", "<BR> &nbsp;&nbsp;x", "<BR> &nbsp;y",
                                            "<BR>c </B></SPAN>" + RedBold + "&nbsp;d"}));
}

TEST(RichEditToHtml, ColourChangeMidLineClosesEveryStyleTag)
{
    TTestLog log;
    const std::uint8_t all = LogBold | LogItalic | LogUnderline | LogStrikeOut;
    log.Default = Attr(Black, all);
    log.Add({{"ab", Attr(Black, all)}, {"cd", Attr(ColorValueFromRgb(0, 0, 255), 0)}});
    TRichEditToHtml converter;
    TItems items;
    converter.ConvertToHtmlStrings(log, items);
    EXPECT_EQ(items.at(2), Span("000000") + "<B><I><STRIKE><U>");
    EXPECT_EQ(items.at(3), "ab</U></STRIKE></I></B></SPAN>" + Span("0000FF") + "cd");
    EXPECT_EQ(items.at(4), "</SPAN>");
}

TEST(RichEditToHtml, WhatSplitsASpanAndWhatDoesNot)
{
    TLogCharAttributes otherSet = Attr(Black);
    otherSet.Charset = 177;
    TLogCharAttributes otherPitch = Attr(Black);
    otherPitch.Pitch = 1;
    const TLogCharAttributes lowerFace = Attr(Black, LogBold, 10, "arial narrow");
    const TLogCharAttributes unsized = Attr(Black, LogBold, 0);
    const TLogCharAttributes automatic = Attr(clWindowText);

    TTestLog log;
    log.Default = Attr(Black);
    log.Add({{"a", Attr(Black)}, {"b", otherSet}, {"c", otherPitch}});
    log.Add({{"d", lowerFace}});
    log.Add({{"e", unsized}});
    log.Add({{"f", automatic}});
    TRichEditToHtml converter;
    EXPECT_EQ(Body(converter, log),
              (TItems{"abc", "<BR></B></SPAN>" + Span("000000", 10, "arial narrow") + "<B>d",
                      "<BR></B></SPAN>" + Span("000000", 8) + "<B>e",
                      "<BR></B></SPAN>" + Span("000000") + "<B>f"}));
}

TEST(RichEditToHtml, SizeGoesThroughScreenPixelsAndBack)
{
    // 10 points reported at 120 dots per inch are 17 pixels; read back at 96 that is 12.75, written as 13.
    TTestLog log;
    log.ScreenPpi = 120;
    log.Default = Attr(Black);
    TRichEditToHtml converter;
    TItems items;
    converter.ConvertToHtmlStrings(log, items);
    EXPECT_EQ(items.at(2), Span("000000", 13) + "<B>");
}

TEST(RichEditToHtml, EmptyLinesAndTheTrailingBreak)
{
    TTestLog log;
    log.Default = Attr(Black);
    log.Line("a");
    log.Add({});
    log.Line("b");
    TRichEditToHtml converter;
    EXPECT_EQ(Body(converter, log), (TItems{"a", "<BR>", "<BR>b"}));

    // Without the final break the last line is the same item.
    log.Paragraphs.pop_back();
    EXPECT_EQ(Body(converter, log), (TItems{"a", "<BR>", "<BR>b"}));
}

TEST(RichEditToHtml, AlignmentAndBulletsOpenParagraphs)
{
    TTestLog log;
    log.Default = Attr(Black);
    log.Add({{"a", Attr(Black)}});
    log.Add({{"b", Attr(Black)}}, LogAlignCenter);
    log.Add({{"c", Attr(Black)}}, LogAlignRight, 1);
    log.Add({{"d", Attr(Black)}}, LogAlignRight, 1);
    log.Add({{"e", Attr(Black)}});
    TRichEditToHtml converter;
    const std::string close = "</B></SPAN>";
    EXPECT_EQ(Body(converter, log),
              (TItems{"a", "<BR>" + close + "</P><P STYLE=\"text-align: center;\">" + BlackBold + "b",
                      "<BR>" + close + "</P><LI STYLE=\"text-align: right;\">" + BlackBold + "c",
                      "<BR>" + close + "</LI><LI STYLE=\"text-align: right;\">" + BlackBold + "d",
                      "<BR>" + close + "</LI>" + Left + BlackBold + "e"}));
}

TEST(RichEditToHtml, TitleHeaderAndFooter)
{
    TTestLog log;
    log.Default = Attr(Black);
    log.Line("x");
    TRichEditToHtml converter;
    converter.SetTitle("Scan <1>");
    TItems items;
    converter.ConvertToHtmlStrings(log, items);
    EXPECT_EQ(items.front(),
              "<HTML>\r\n  <HEAD>\r\n    <TITLE>Scan <1></TITLE>\r\n  </HEAD>\r\n  <BODY>\r\n");

    // Every placeholder is replaced, case-sensitively.
    converter.SetHeader({"<#TITLE>|<#TITLE>", "<#title>"});
    converter.ConvertToHtmlStrings(log, items);
    EXPECT_EQ(items.front(), "Scan <1>|Scan <1>\r\n<#title>\r\n");

    // No header lines: no header item at all. No footer lines: nothing after the empty item.
    converter.SetHeader({});
    converter.SetFooter({});
    converter.ConvertToHtmlStrings(log, items);
    EXPECT_EQ(items, (TItems{Left, BlackBold, "x", "</B></SPAN>", "</P>", ""}));
}

TEST(RichEditToHtml, EscapesAndTheirQuirks)
{
    struct {
        char32_t In;
        std::string Out;
    } cases[] = {
        {U'A', "A"},
        {U'_', "_"},
        {U' ', " "},
        {U'\t', "\t"},
        {U'"', "&quot;"},
        {U'&', "&amp;"},
        {U'\'', "&apos;"},
        {U'<', "&lt;"},
        {U'>', "&gt;"},
        {0x00A0, "&nbsp;"},
        {0x00E9, "&eacute;"},
        {0x20AC, "&euro;"},
        {0x03A9, "&Omega;"},
        {0x2666, "&diams;"},
        {0x2248, "&asymp;"}, // low byte 'H', but above the euro sign
        // Low byte a letter or digit below the euro sign: passed as they are.
        {0x0152, U8(0x0152)},
        {0x0153, U8(0x0153)},
        {0x0161, U8(0x0161)},
        {0x0178, U8(0x0178)},
        {0x2030, U8(0x2030)},
        {0x2032, U8(0x2032)},
        {0x2033, U8(0x2033)},
        {0x2039, U8(0x2039)},
        {0x0160, "&Scaron;"},
        {0x203A, "&rsaquo;"},
        // Not in the table.
        {0x2044, U8(0x2044)},
        {0x21D2, U8(0x21D2)},
        {0x2329, U8(0x2329)},
        {U'#', "#"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlEscapeChar(c.In), c.Out) << "U+" << std::hex << unsigned(c.In);
}

TEST(RichEditToHtml, EntityTableRows)
{
    int count = 0;
    const THtmlEntity* table = HtmlEntityTable(&count);
    ASSERT_EQ(count, 241);
    for (int i = 1; i < count; ++i)
        EXPECT_LT(table[i - 1].Code, table[i].Code) << "row " << i;
    auto find = [&](char16_t code) -> const char* {
        for (int i = 0; i < count; ++i)
            if (table[i].Code == code)
                return table[i].Text;
        return nullptr;
    };
    for (char16_t missing :
         {0x2044, 0x2111, 0x2118, 0x211C, 0x2135, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x21D4, 0x2329, 0x232A})
        EXPECT_EQ(find(missing), nullptr) << std::hex << int(missing);
    EXPECT_STREQ(find(0x27), "&apos;");
    EXPECT_STREQ(find(0x3C2), "&sigmaf;");
    EXPECT_STREQ(find(0x21B5), "&crarr;");
    EXPECT_STREQ(find(0x25CA), "&loz;");
}

// The document declares no character set, so a browser guesses one: every byte is
// printable ASCII, tab, CR or LF, and reads the same under any guess.
TEST(RichEditToHtml, FileIsAsciiWithReferencesForTheRest)
{
    TTestLog log;
    log.Default = Attr(Black);
    // Œ and ‰ pass the escape (its low-byte test) and ⁄ passes as one without an entity:
    // all three used to be raw Windows-1252 bytes or references by chance.
    log.Line(U8(0x0152) + U8(0x0161) + U8(0x2044) + U8(0x2030) + U8(0x00E9) + U8(0x20AC) + U8(0x1F600));
    TRichEditToHtml converter;
    converter.SetHeader({});
    converter.SetFooter({});
    TItems items;
    converter.ConvertToHtmlStrings(log, items);
    const std::string bytes = TRichEditToHtml::DocumentBytes(items);
    EXPECT_NE(bytes.find("&#338;&#353;&#8260;&#8240;&eacute;&euro;&#128512;\r\n"), std::string::npos)
        << bytes;
    for (char b : bytes)
        ASSERT_TRUE((b >= 0x20 && b < 0x7F) || b == '\t' || b == '\r' || b == '\n')
            << int(static_cast<unsigned char>(b));

    struct {
        std::string Text;
        const char* Bytes;
    } cases[] = {
        {"A" + U8(0x20AC) + U8(0xFF) + U8(0xA0) + U8(0x3A9), "A&#8364;&#255;&#160;&#937;"},
        {"\t\r\n~", "\t\r\n~"},
        // Control characters: a reference to 128..159 would be read as a Windows-1252
        // letter, one to NUL as nothing; all become the replacement character.
        {U8(0x81) + U8(0x9F) + U8(0x7F) + U8(0x1B), "&#65533;&#65533;&#65533;&#65533;"},
        // An encoded lone half of a surrogate pair stands for nothing, byte by byte.
        {"\xED\xA0\x80x", "&#65533;&#65533;&#65533;x"},
        {std::string(1, '\0'), "&#65533;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeWindows1252WithReferences(c.Text), c.Bytes) << c.Bytes;
}

// A log line holding NUL and other C0 control characters (as a child's output may):
// none of them reaches the file raw; a tab stays a tab, the document around is unchanged.
TEST(RichEditToHtml, ControlCharactersOfTheLogBecomeReplacementReferences)
{
    TTestLog log;
    log.Default = Attr(Black);
    std::string line = "a";
    line += '\0';
    line += "b\tc";
    for (char c : {0x01, 0x07, 0x08, 0x0C, 0x1B, 0x1F})
        line += c;
    line += "d";
    log.Line(line);
    log.Line("next");
    TRichEditToHtml converter;
    TItems items;
    converter.ConvertToHtmlStrings(log, items);
    const std::string bytes = TRichEditToHtml::DocumentBytes(items);
    const std::string expected = "<P STYLE=\"text-align: left;\">\r\n" + BlackBold + "\r\n" +
                                 "a&#65533;b\tc&#65533;&#65533;&#65533;&#65533;&#65533;&#65533;d\r\n" +
                                 "<BR>next\r\n</B></SPAN>\r\n</P>\r\n\r\n  </BODY>\r\n</HTML>\r\n";
    EXPECT_EQ(bytes, DefaultHeaderItem + "\r\n" + expected);
}

// A face name is text from outside (the user's font settings): whatever it holds, it
// stays inside the font-family value and never opens an attribute, element or rule.
TEST(RichEditToHtml, HostileFaceNamesStayInsideTheStyleValue)
{
    struct {
        std::string Face;
        std::string Written;
    } cases[] = {
        {"Arial Narrow", "Arial Narrow"},
        {"x\" onload=\"y", "x\\22  onload\\3D \\22 y"},
        {"</style><script>", "\\3C \\2F style\\3E \\3C script\\3E "},
        {"a; color: red", "a\\3B  color\\3A  red"},
        {"Tom & Jerry's", "Tom \\26  Jerry\\27 s"},
        {"DejaVu Sans_Mono-2", "DejaVu Sans_Mono-2"},
        {"Caf" + U8(0xE9), "Caf&eacute;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Face);
        TTestLog log;
        log.Default = Attr(Black, LogBold, 10, c.Face);
        log.Line("x");
        TRichEditToHtml converter;
        TItems items;
        converter.ConvertToHtmlStrings(log, items);
        const std::string span = items.at(2);
        EXPECT_EQ(span, Span("000000", 10, c.Written) + "<B>");
        // One attribute, closed where the tag closes; no other markup in the tag.
        std::string value = span.substr(0, span.find('>'));
        EXPECT_EQ(std::count(value.begin(), value.end(), '"'), 2) << span;
        EXPECT_EQ(value.find('<', 1), std::string::npos) << span;
        // Three declarations once the character entities are read.
        for (size_t at = value.find('&'); at != std::string::npos; at = value.find('&'))
            value.erase(at, value.find(';', at) - at + 1);
        EXPECT_EQ(std::count(value.begin(), value.end(), ';'), 3) << span;
    }
}

TEST(RichEditToHtml, MulDivRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(MulDiv(10, 96, 72), 13);
    EXPECT_EQ(MulDiv(5, 3, 2), 8);
    EXPECT_EQ(MulDiv(-5, 3, 2), -8);
    EXPECT_EQ(MulDiv(5, -3, 2), -8);
    EXPECT_EQ(MulDiv(7, 72, 96), 5);
    EXPECT_EQ(MulDiv(1 << 30, 4, 2), -1); // does not fit
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

// Without a window, system colours take the classic desktop's values.
TEST(RichEditToHtml, ColourToHexWithoutAWindow)
{
    TRGBToHTML c;
    EXPECT_EQ(c.HTMLColor(), "000000");
    c.SetRGBColor(ColorValueFromRgb(255, 0, 0));
    EXPECT_EQ(c.HTMLColor(), "FF0000");
    c.SetRGBColor(0x00123456);
    EXPECT_EQ(c.HTMLColor(), "563412");
    c.SetRGBColor(0x800000FF); // no such system colour
    EXPECT_EQ(c.HTMLColor(), "000000");
    c.SetRGBColor(0x80000005);
    EXPECT_EQ(c.HTMLColor(), "FFFFFF");
    c.SetRGBColor(0x8000000D);
    EXPECT_EQ(c.HTMLColor(), "0078D7");
    EXPECT_EQ(c.RGBColor(), 0x8000000Du);
}

TEST(RichEditToHtml, SaveFailureNamesTheFileAndTheReason)
{
    TTempDir dir;
    const std::string blocker = (dir.Path / "plain").string();
    std::ofstream(blocker).put('x');
    const std::string path = blocker + "/log.html"; // a folder that is a file
    TTestLog log;
    log.Line("x");
    TRichEditToHtml converter;
    std::string error;
    EXPECT_FALSE(converter.ConvertToHtml(log, path, &error));
    EXPECT_EQ(error, "Cannot create file \"" + path + "\". Not a directory");
}
