// The line model quillo-cli fills, and the UTF-8 reading every report shares.
#include "report/LogSource.h"
#include "report/Utf8.h"

#include <gtest/gtest.h>

TEST(LogReadBack, LinesFromAListReadLikeThePane)
{
    TLineListLogSource list({{"plain", false}, {"red", true}, {"", false}});
    ASSERT_EQ(list.LineCount(), 3);
    EXPECT_EQ(list.LineText(1), "red");
    EXPECT_EQ(list.Paragraph(1).Runs.at(0).Attributes.Color, ColorValueFromRgb(255, 0, 0));
    EXPECT_EQ(list.Paragraph(1).Runs.at(0).Attributes.Style, LogBold);
    EXPECT_EQ(list.Paragraph(0).Runs.at(0).Attributes, TLineListLogSource::LogPaneDefaults());
    EXPECT_TRUE(list.Paragraph(2).Runs.empty());
    EXPECT_EQ(TLineListLogSource({}).LineCount(), 0);
}

// Character set and pitch take part in the comparison the HTML converter's run table uses.
TEST(LogReadBack, AttributesCompareEveryField)
{
    const TLogCharAttributes a = TLineListLogSource::LogPaneDefaults();
    TLogCharAttributes b = a;
    EXPECT_EQ(a, b);
    b.Charset = 177;
    EXPECT_NE(a, b);
    b = a;
    b.Pitch = 1;
    EXPECT_NE(a, b);
}

// Every byte that starts no valid sequence is one U+FFFD and the next byte is read
// afresh: nothing after a bad byte is lost.
TEST(Utf8, InvalidBytesReadAsReplacementOneEach)
{
    struct {
        const char* Name;
        std::string In;
        std::u32string Out;
    } cases[] = {
        {"ascii", "abc", U"abc"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600"},
        {"stray continuation", "a\x80z", U"a\uFFFDz"},
        {"overlong slash", "\xC0\xAF!", U"\uFFFD\uFFFD!"},
        {"overlong three bytes", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80x", U"\uFFFD\uFFFD\uFFFDx"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"cut short at the end", "ok\xE2\x82", U"ok\uFFFD\uFFFD"},
        {"cut short by ASCII", "\xE2\x82z", U"\uFFFD\uFFFDz"},
        {"byte never in UTF-8", "\xFF\xFE", U"\uFFFD\uFFFD"},
        {"NUL is a character", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Utf8ToCodePoints(c.In), c.Out);
        std::string back;
        for (char32_t cp : c.Out)
            AppendUtf8(back, cp);
        EXPECT_EQ(Utf8ToCodePoints(back), c.Out);
    }
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), std::u16string(u"\U0001F600"));
}

TEST(Utf8, LeftCountsUtf16Units)
{
    EXPECT_EQ(Utf8LeftUtf16("abcdef", 3), "abc");
    EXPECT_EQ(Utf8LeftUtf16("ab", 31), "ab");
    EXPECT_EQ(Utf8LeftUtf16("\xC3\xA9\xC3\xA9", 1), "\xC3\xA9");
    // A pair cut in half leaves the replacement character, as a cut text of units does.
    EXPECT_EQ(Utf8LeftUtf16("a\xF0\x9F\x98\x80", 2), "a\xEF\xBF\xBD");
    EXPECT_EQ(Utf8LeftUtf16("a\xF0\x9F\x98\x80", 3), "a\xF0\x9F\x98\x80");
}
