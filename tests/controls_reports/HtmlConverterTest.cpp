// The HTML report of the window's pane: the converter reading the pane through its
// adapter, and system colours as the desktop's palette has them.
#include "controls/LogDocumentSource.h"
#include "controls/LogPane.h"
#include "report/RichEditToHtml.h"

#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
using TItems = std::vector<std::string>;
const std::string Left = "<P STYLE=\"text-align: left;\">";
const std::string BlackBold =
    "<SPAN style=\"color: #000000; font-size: 10pt; font-family: Arial Narrow;\"><B>";
const std::string DefaultHeaderItem =
    "<HTML>\r\n  <HEAD>\r\n    <TITLE></TITLE>\r\n  </HEAD>\r\n  <BODY>\r\n";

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
    std::string error;
    ASSERT_TRUE(converter.ConvertToHtml(TLogPaneSource(pane.get()), path.toStdString(), &error)) << error;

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
    TItems items;
    converter.ConvertToHtmlStrings(TLogPaneSource(pane.get()), items);
    const TItems expected{DefaultHeaderItem, Left,     BlackBold, "</B></SPAN>", "</P>", "",
                          "  </BODY>",       "</HTML>"};
    EXPECT_EQ(items, expected);

    // The same from a list of no lines.
    converter.ConvertToHtmlStrings(TLineListLogSource({}), items);
    EXPECT_EQ(items, expected);
}

TEST(RichEditToHtml, ColourToHex)
{
    TRGBToHTML c(PaletteSystemColour);
    EXPECT_EQ(c.HTMLColor(), "000000");
    c.SetRGBColor(ColorValueFromRgb(255, 0, 0));
    EXPECT_EQ(c.HTMLColor(), "FF0000");
    c.SetRGBColor(0x00123456);
    EXPECT_EQ(c.HTMLColor(), "563412");
    c.SetRGBColor(0x800000FF); // no such system colour
    EXPECT_EQ(c.HTMLColor(), "000000");
    c.SetRGBColor(0x80000005); // window background, from the desktop's palette
    EXPECT_EQ(c.HTMLColor(),
              QGuiApplication::palette().color(QPalette::Base).name().mid(1).toUpper().toStdString());
    c.SetRGBColor(clWindowText);
    EXPECT_EQ(c.HTMLColor(),
              QGuiApplication::palette().color(QPalette::Text).name().mid(1).toUpper().toStdString());
    EXPECT_EQ(c.RGBColor(), clWindowText);
}

// Half a surrogate pair in the pane stands for nothing in the file.
TEST(RichEditToHtml, LoneSurrogateOfThePaneIsAReplacementReference)
{
    std::unique_ptr<TLogPane> pane(MakeLogPane());
    pane->AppendLogLine(QString(QChar(0xD800)) + QStringLiteral("x"));
    TRichEditToHtml converter;
    TItems items;
    converter.ConvertToHtmlStrings(TLogPaneSource(pane.get()), items);
    EXPECT_NE(TRichEditToHtml::DocumentBytes(items).find("\r\n&#65533;x\r\n"), std::string::npos);
}

// The window's log shows system colours as its palette has them, in the file too.
TEST(RichEditToHtml, PaneSystemColoursComeFromThePalette)
{
    std::unique_ptr<TLogPane> pane(MakeLogPane());
    const TLogPaneSource source(pane.get());
    const QColor base = QGuiApplication::palette().color(QPalette::Base);
    EXPECT_EQ(source.SystemColour(5), MakeRgb(base.red(), base.green(), base.blue()));
    EXPECT_EQ(ColorValueToRgb(0x80000005, PaletteSystemColour),
              MakeRgb(base.red(), base.green(), base.blue()));
}
