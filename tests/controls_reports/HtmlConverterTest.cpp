// The HTML report: the converter's document, its escapes and the bytes it writes.
#include "TestLog.h"
#include "controls/LogPane.h"
#include "controls/RichEditToHtml.h"

#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
const QString Left = QStringLiteral("<P STYLE=\"text-align: left;\">");

QString Span(const QString& Hex, int Points = 10, const QString& Face = QStringLiteral("Arial Narrow"))
{
    return QStringLiteral("<SPAN style=\"color: #%1; font-size: %2pt; font-family: %3;\">")
        .arg(Hex)
        .arg(Points)
        .arg(Face);
}
const QString BlackBold = Span(QStringLiteral("000000")) + QStringLiteral("<B>");
const QString RedBold = Span(QStringLiteral("FF0000")) + QStringLiteral("<B>");
const TColorValue Red = ColorValueFromRgb(255, 0, 0);
const TColorValue Black = ColorValueFromRgb(0, 0, 0);

const QString DefaultHeaderItem = QStringLiteral(
    "<HTML>\r\n  <HEAD>\r\n    <TITLE></TITLE>\r\n  </HEAD>\r\n  <BODY>\r\n");

// The items a conversion makes between the span opening of the defaults and the closing tags.
QStringList Body(TRichEditToHtml& Converter, const TLogSource& Log)
{
    QStringList items;
    Converter.ConvertToHtmlStrings(Log, items);
    // header, paragraph, first span ... end section, end paragraph, "", footer (2)
    return items.mid(3, items.size() - 3 - 5);
}

QByteArray ReadAll(const QString& Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

TLogPane* MakeLogPane()
{
    auto* pane = new TLogPane;
    QFont font(QStringLiteral("Arial Narrow"));
    font.setPixelSize(14); // the window's log font: 17 design pixels at 120 dots per inch
    font.setBold(true);
    pane->setFont(font);
    pane->setCurrentCharFormat(pane->DefaultFormat());
    return pane;
}
} // namespace

TEST(RichEditToHtml, WorkedExampleByteForByte)
{
    std::unique_ptr<TLogPane> pane(MakeLogPane());
    pane->AppendLogLine(QStringLiteral("Host  A<1>"));
    pane->AppendHighlightedLogLine(QStringLiteral("Ok"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.html"));
    TRichEditToHtml converter;
    QString error;
    ASSERT_TRUE(converter.ConvertToHtml(TTextDocumentLogSource(pane.get()), path, &error)) << error.toStdString();

    const QByteArray expected =
        "<HTML>\r\n"
        "  <HEAD>\r\n"
        "    <TITLE></TITLE>\r\n"
        "  </HEAD>\r\n"
        "  <BODY>\r\n"
        "\r\n"
        "<P STYLE=\"text-align: left;\">\r\n"
        "<SPAN style=\"color: #000000; font-size: 10pt; font-family: Arial Narrow;\"><B>\r\n"
        "Host &nbsp;A&lt;1&gt;\r\n"
        "<BR></B></SPAN><SPAN style=\"color: #FF0000; font-size: 10pt; font-family: Arial Narrow;\"><B>Ok\r\n"
        "</B></SPAN>\r\n"
        "</P>\r\n"
        "\r\n"
        "  </BODY>\r\n"
        "</HTML>\r\n";
    EXPECT_EQ(ReadAll(path).toStdString(), expected.toStdString());
}

TEST(RichEditToHtml, EmptyLogGivesTheFrameOnly)
{
    std::unique_ptr<TLogPane> pane(MakeLogPane());
    TRichEditToHtml converter;
    QStringList items;
    converter.ConvertToHtmlStrings(TTextDocumentLogSource(pane.get()), items);
    const QStringList expected{DefaultHeaderItem, Left, BlackBold, QStringLiteral("</B></SPAN>"),
                               QStringLiteral("</P>"), QString(), QStringLiteral("  </BODY>"),
                               QStringLiteral("</HTML>")};
    EXPECT_EQ(items, expected);

    // The same from a list of no lines.
    converter.ConvertToHtmlStrings(TLineListLogSource({}), items);
    EXPECT_EQ(items, expected);
}

TEST(RichEditToHtml, SpacesBecomeNbspAfterTheFirstOfARun)
{
    TTestLog log;
    log.Default = Attr(Black);
    log.Line(QStringLiteral("a   b"));
    log.Line(QStringLiteral("   x"));
    log.Line(QStringLiteral("  y"));
    // A span change inside a run of spaces does not restart the count.
    log.Add({{QStringLiteral("c "), Attr(Black)}, {QStringLiteral(" d"), Attr(Red)}});
    TRichEditToHtml converter;
    EXPECT_EQ(Body(converter, log),
              (QStringList{QStringLiteral("a &nbsp;&nbsp;b"), QStringLiteral("<BR> &nbsp;&nbsp;x"),
                           QStringLiteral("<BR> &nbsp;y"),
                           QStringLiteral("<BR>c </B></SPAN>") + RedBold + QStringLiteral("&nbsp;d")}));
}

TEST(RichEditToHtml, ColourChangeMidLineClosesEveryStyleTag)
{
    TTestLog log;
    const quint8 all = LogBold | LogItalic | LogUnderline | LogStrikeOut;
    log.Default = Attr(Black, all);
    log.Add({{QStringLiteral("ab"), Attr(Black, all)}, {QStringLiteral("cd"), Attr(ColorValueFromRgb(0, 0, 255), 0)}});
    TRichEditToHtml converter;
    QStringList items;
    converter.ConvertToHtmlStrings(log, items);
    EXPECT_EQ(items.at(2), Span(QStringLiteral("000000")) + QStringLiteral("<B><I><STRIKE><U>"));
    EXPECT_EQ(items.at(3), QStringLiteral("ab</U></STRIKE></I></B></SPAN>") + Span(QStringLiteral("0000FF")) +
                               QStringLiteral("cd"));
    EXPECT_EQ(items.at(4), QStringLiteral("</SPAN>"));
}

TEST(RichEditToHtml, WhatSplitsASpanAndWhatDoesNot)
{
    TLogCharAttributes otherSet = Attr(Black);
    otherSet.Charset = 177;
    TLogCharAttributes otherPitch = Attr(Black);
    otherPitch.Pitch = 1;
    const TLogCharAttributes lowerFace = Attr(Black, LogBold, 10, QStringLiteral("arial narrow"));
    const TLogCharAttributes unsized = Attr(Black, LogBold, 0);
    const TLogCharAttributes automatic = Attr(clWindowText);

    TTestLog log;
    log.Default = Attr(Black);
    log.Add({{QStringLiteral("a"), Attr(Black)}, {QStringLiteral("b"), otherSet}, {QStringLiteral("c"), otherPitch}});
    log.Add({{QStringLiteral("d"), lowerFace}});
    log.Add({{QStringLiteral("e"), unsized}});
    log.Add({{QStringLiteral("f"), automatic}});
    TRichEditToHtml converter;
    EXPECT_EQ(Body(converter, log),
              (QStringList{QStringLiteral("abc"),
                           QStringLiteral("<BR></B></SPAN>") + Span(QStringLiteral("000000"), 10,
                                                                    QStringLiteral("arial narrow")) +
                               QStringLiteral("<B>d"),
                           QStringLiteral("<BR></B></SPAN>") + Span(QStringLiteral("000000"), 8) + QStringLiteral("<B>e"),
                           QStringLiteral("<BR></B></SPAN>") + Span(QStringLiteral("000000")) + QStringLiteral("<B>f")}));
}

TEST(RichEditToHtml, SizeGoesThroughScreenPixelsAndBack)
{
    // 10 points reported at 120 dots per inch are 17 pixels; read back at 96 that is 12.75, written as 13.
    TTestLog log;
    log.ScreenPpi = 120;
    log.Default = Attr(Black);
    TRichEditToHtml converter;
    QStringList items;
    converter.ConvertToHtmlStrings(log, items);
    EXPECT_EQ(items.at(2), Span(QStringLiteral("000000"), 13) + QStringLiteral("<B>"));
}

TEST(RichEditToHtml, EmptyLinesAndTheTrailingBreak)
{
    TTestLog log;
    log.Default = Attr(Black);
    log.Line(QStringLiteral("a"));
    log.Add({});
    log.Line(QStringLiteral("b"));
    TRichEditToHtml converter;
    EXPECT_EQ(Body(converter, log), (QStringList{QStringLiteral("a"), QStringLiteral("<BR>"), QStringLiteral("<BR>b")}));

    // Without the final break the last line is the same item.
    log.Paragraphs.removeLast();
    EXPECT_EQ(Body(converter, log), (QStringList{QStringLiteral("a"), QStringLiteral("<BR>"), QStringLiteral("<BR>b")}));
}

TEST(RichEditToHtml, AlignmentAndBulletsOpenParagraphs)
{
    TTestLog log;
    log.Default = Attr(Black);
    log.Add({{QStringLiteral("a"), Attr(Black)}});
    log.Add({{QStringLiteral("b"), Attr(Black)}}, LogAlignCenter);
    log.Add({{QStringLiteral("c"), Attr(Black)}}, LogAlignRight, 1);
    log.Add({{QStringLiteral("d"), Attr(Black)}}, LogAlignRight, 1);
    log.Add({{QStringLiteral("e"), Attr(Black)}});
    TRichEditToHtml converter;
    const QString close = QStringLiteral("</B></SPAN>");
    EXPECT_EQ(Body(converter, log),
              (QStringList{QStringLiteral("a"),
                           QStringLiteral("<BR>") + close + QStringLiteral("</P><P STYLE=\"text-align: center;\">") +
                               BlackBold + QStringLiteral("b"),
                           QStringLiteral("<BR>") + close + QStringLiteral("</P><LI STYLE=\"text-align: right;\">") +
                               BlackBold + QStringLiteral("c"),
                           QStringLiteral("<BR>") + close + QStringLiteral("</LI><LI STYLE=\"text-align: right;\">") +
                               BlackBold + QStringLiteral("d"),
                           QStringLiteral("<BR>") + close + QStringLiteral("</LI>") + Left + BlackBold +
                               QStringLiteral("e")}));
}

TEST(RichEditToHtml, TitleHeaderAndFooter)
{
    TTestLog log;
    log.Default = Attr(Black);
    log.Line(QStringLiteral("x"));
    TRichEditToHtml converter;
    converter.SetTitle(QStringLiteral("Scan <1>"));
    QStringList items;
    converter.ConvertToHtmlStrings(log, items);
    EXPECT_EQ(items.first(), QStringLiteral("<HTML>\r\n  <HEAD>\r\n    <TITLE>Scan <1></TITLE>\r\n  </HEAD>\r\n  <BODY>\r\n"));

    // Every placeholder is replaced, case-sensitively.
    converter.SetHeader({QStringLiteral("<#TITLE>|<#TITLE>"), QStringLiteral("<#title>")});
    converter.ConvertToHtmlStrings(log, items);
    EXPECT_EQ(items.first(), QStringLiteral("Scan <1>|Scan <1>\r\n<#title>\r\n"));

    // No header lines: no header item at all. No footer lines: nothing after the empty item.
    converter.SetHeader({});
    converter.SetFooter({});
    converter.ConvertToHtmlStrings(log, items);
    EXPECT_EQ(items, (QStringList{Left, BlackBold, QStringLiteral("x"), QStringLiteral("</B></SPAN>"),
                                  QStringLiteral("</P>"), QString()}));
}

TEST(RichEditToHtml, EscapesAndTheirQuirks)
{
    struct {
        char16_t In;
        QString Out;
    } cases[] = {
        {u'A', QStringLiteral("A")},         {u'_', QStringLiteral("_")},
        {u' ', QStringLiteral(" ")},         {u'\t', QStringLiteral("\t")},
        {u'"', QStringLiteral("&quot;")},    {u'&', QStringLiteral("&amp;")},
        {u'\'', QStringLiteral("&apos;")},   {u'<', QStringLiteral("&lt;")},
        {u'>', QStringLiteral("&gt;")},      {0x00A0, QStringLiteral("&nbsp;")},
        {0x00E9, QStringLiteral("&eacute;")}, {0x20AC, QStringLiteral("&euro;")},
        {0x03A9, QStringLiteral("&Omega;")}, {0x2666, QStringLiteral("&diams;")},
        {0x2248, QStringLiteral("&asymp;")}, // low byte 'H', but above the euro sign
        // Low byte a letter or digit below the euro sign: passed as they are.
        {0x0152, QString(QChar(0x0152))},   {0x0153, QString(QChar(0x0153))},
        {0x0161, QString(QChar(0x0161))},   {0x0178, QString(QChar(0x0178))},
        {0x2030, QString(QChar(0x2030))},   {0x2032, QString(QChar(0x2032))},
        {0x2033, QString(QChar(0x2033))},   {0x2039, QString(QChar(0x2039))},
        {0x0160, QStringLiteral("&Scaron;")}, {0x203A, QStringLiteral("&rsaquo;")},
        // Not in the table.
        {0x2044, QString(QChar(0x2044))},   {0x21D2, QString(QChar(0x21D2))},
        {0x2329, QString(QChar(0x2329))},   {u'#', QStringLiteral("#")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlEscapeChar(QChar(c.In)), c.Out) << "U+" << std::hex << int(c.In);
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
    for (char16_t missing : {0x2044, 0x2111, 0x2118, 0x211C, 0x2135, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x21D4, 0x2329,
                             0x232A})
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
    log.Line(QString::fromUtf16(u"\u0152\u0161\u2044\u2030\u00E9\u20AC\U0001F600"));
    TRichEditToHtml converter;
    converter.SetHeader({});
    converter.SetFooter({});
    QStringList items;
    converter.ConvertToHtmlStrings(log, items);
    const QByteArray bytes = TRichEditToHtml::DocumentBytes(items);
    EXPECT_TRUE(bytes.contains("&#338;&#353;&#8260;&#8240;&eacute;&euro;&#128512;\r\n")) << bytes.toStdString();
    for (char b : bytes)
        ASSERT_TRUE((b >= 0x20 && b < 0x7F) || b == '\t' || b == '\r' || b == '\n') << int(static_cast<unsigned char>(b));

    struct {
        const char16_t* Text;
        const char* Bytes;
    } cases[] = {
        {u"A\u20AC\u00FF\u00A0\u03A9", "A&#8364;&#255;&#160;&#937;"},
        {u"\t\r\n~", "\t\r\n~"},
        // Control characters: a reference to 128..159 would be read as a Windows-1252
        // letter, one to NUL as nothing; all become the replacement character.
        {u"\u0081\u009F\u007F\u001B", "&#65533;&#65533;&#65533;&#65533;"},
        // A lone half of a surrogate pair stands for nothing.
        {u"\xD800x", "&#65533;x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeWindows1252WithReferences(QString::fromUtf16(c.Text)), QByteArray(c.Bytes)) << c.Bytes;
    EXPECT_EQ(EncodeWindows1252WithReferences(QString(QChar(0))), QByteArray("&#65533;"));
}

// A log line holding NUL and other C0 control characters (as a child's output may):
// none of them reaches the file raw; a tab stays a tab, the document around is unchanged.
TEST(RichEditToHtml, ControlCharactersOfTheLogBecomeReplacementReferences)
{
    TTestLog log;
    log.Default = Attr(Black);
    QString line = QStringLiteral("a");
    line += QChar(0);
    line += QStringLiteral("b\tc");
    for (char16_t c : {0x01, 0x07, 0x08, 0x0C, 0x1B, 0x1F})
        line += QChar(c);
    line += QStringLiteral("d");
    log.Line(line);
    log.Line(QStringLiteral("next"));
    TRichEditToHtml converter;
    QStringList items;
    converter.ConvertToHtmlStrings(log, items);
    const QByteArray bytes = TRichEditToHtml::DocumentBytes(items);
    const QByteArray expected = "<P STYLE=\"text-align: left;\">\r\n" + BlackBold.toLatin1() + "\r\n" +
                                "a&#65533;b\tc&#65533;&#65533;&#65533;&#65533;&#65533;&#65533;d\r\n" +
                                "<BR>next\r\n</B></SPAN>\r\n</P>\r\n\r\n  </BODY>\r\n</HTML>\r\n";
    EXPECT_EQ(bytes, DefaultHeaderItem.toLatin1() + "\r\n" + expected);
}

TEST(RichEditToHtml, ColourToHex)
{
    TRGBToHTML c;
    EXPECT_EQ(c.HTMLColor(), QStringLiteral("000000"));
    c.SetRGBColor(ColorValueFromRgb(255, 0, 0));
    EXPECT_EQ(c.HTMLColor(), QStringLiteral("FF0000"));
    c.SetRGBColor(0x00123456);
    EXPECT_EQ(c.HTMLColor(), QStringLiteral("563412"));
    c.SetRGBColor(0x800000FF); // no such system colour
    EXPECT_EQ(c.HTMLColor(), QStringLiteral("000000"));
    c.SetRGBColor(0x80000005); // window background, from the desktop's palette
    EXPECT_EQ(c.HTMLColor(), QGuiApplication::palette().color(QPalette::Base).name().mid(1).toUpper());
    c.SetRGBColor(clWindowText);
    EXPECT_EQ(c.HTMLColor(), QGuiApplication::palette().color(QPalette::Text).name().mid(1).toUpper());
    EXPECT_EQ(c.RGBColor(), clWindowText);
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

TEST(RichEditToHtml, SaveFailureNamesTheFileAndTheReason)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("plain"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString path = blocker + QStringLiteral("/log.html"); // a folder that is a file
    TTestLog log;
    log.Line(QStringLiteral("x"));
    TRichEditToHtml converter;
    QString error;
    EXPECT_FALSE(converter.ConvertToHtml(log, path, &error));
    EXPECT_EQ(error, QStringLiteral("Cannot create file \"%1\". Not a directory").arg(path));
}
