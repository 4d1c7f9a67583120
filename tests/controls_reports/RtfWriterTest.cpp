// The RTF report: read back with a strict reader of our own and with a real RTF reader.
#include "report/RtfWriter.h"
#include "controls/LogDocumentSource.h"
#include "controls/LogPane.h"
#include "report/TestLog.h"
#include "support/RtfReader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
const QColor RedColour(255, 0, 0);

// A log as the port scan leaves it: tab stops at 250 and 300 points, a heading, an
// empty line, open ports plain and closed ones red.
std::unique_ptr<TLogPane> PortScanLog()
{
    auto pane = std::make_unique<TLogPane>();
    QFont font(QStringLiteral("Arial Narrow"));
    font.setPixelSize(14);
    font.setBold(true);
    pane->setFont(font);
    pane->ClearLog();
    pane->SetLogTabStops(250, 300);
    pane->AppendLogLine(QStringLiteral("Check for All  LOCAL IP PORTS On  127.0.0.1"));
    pane->AppendLogLine(QString());
    pane->AppendLogLine(QStringLiteral("sshd\t  port 22\t Open"));
    pane->AppendHighlightedLogLine(QStringLiteral("quillo-test\t  port 5432\t Not Open"));
    pane->AppendLogLine(QStringLiteral("cupsd\t  port 631\t Open"));
    pane->AppendHighlightedLogLine(
        QStringLiteral("C:\\{odd} caf\u00E9 \u20AC \u03A9 \U0001F600\t  port 7\t Not Open"));
    return pane;
}

bool IsRed(const TRtfDocument& Doc, const TRtfChar& C)
{
    return C.Colour > 0 && Doc.Colours.value(C.Colour) == RedColour;
}

QString Unrtf()
{
    return QStandardPaths::findExecutable(QStringLiteral("unrtf"));
}
} // namespace

TEST(RtfWriter, PortScanLogReadsBackWithTextFontColoursAndTabs)
{
    const auto pane = PortScanLog();
    const std::string rtf = TRtfWriter::Write(TLogPaneSource(pane.get()));

    TRtfDocument doc;
    QString error;
    ASSERT_TRUE(ReadRtf(QByteArray::fromStdString(rtf), doc, error)) << error.toStdString() << "\n" << rtf;
    ASSERT_EQ(doc.Paragraphs.size(), pane->LineCount());
    for (int i = 0; i < pane->LineCount(); ++i) {
        const TRtfParagraph& p = doc.Paragraphs[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(p.Text(), pane->LineText(i));
        EXPECT_EQ(p.TabsTwips, (QList<int>{5000, 6000}));
        EXPECT_EQ(p.Alignment, QStringLiteral("ql"));
        const bool highlighted = pane->LineText(i).contains(QStringLiteral("Not Open"));
        for (const TRtfChar& c : p.Chars) {
            EXPECT_EQ(doc.Fonts.value(c.Font), QStringLiteral("Arial Narrow"));
            EXPECT_EQ(c.HalfPoints, 20);
            EXPECT_TRUE(c.Bold);
            EXPECT_FALSE(c.Italic || c.Underline || c.StrikeOut);
            EXPECT_EQ(IsRed(doc, c), highlighted);
            if (!highlighted) { // plain lines: automatic or black
                EXPECT_TRUE(c.Colour == 0 || doc.Colours.value(c.Colour) == QColor(Qt::black));
            }
        }
    }
    // 7-bit output whatever the log holds.
    for (char b : rtf)
        ASSERT_LT(static_cast<unsigned char>(b), 0x80);
}

TEST(RtfWriter, StylesAlignmentAndTheFinalLine)
{
    TTestLog log;
    log.Default = Attr(clWindowText, 0, 12, "Arial");
    log.Add({{"i", Attr(ColorValueFromRgb(0, 128, 0), LogItalic)},
             {"u", Attr(clWindowText, LogUnderline | LogStrikeOut, 9, "Tahoma")}},
            LogAlignCenter);
    log.Add({{"r", Attr(clWindowText, 0, 0)}}, LogAlignRight);
    log.Paragraphs.pop_back(); // the last line has no line break, as after SetLogText

    TRtfDocument doc;
    QString error;
    ASSERT_TRUE(ReadRtf(QByteArray::fromStdString(TRtfWriter::Write(log)), doc, error))
        << error.toStdString();
    ASSERT_EQ(doc.Paragraphs.size(), 2);
    EXPECT_EQ(doc.Fonts.value(0), QStringLiteral("Arial")); // the pane's font comes first
    const TRtfParagraph& first = doc.Paragraphs[0];
    EXPECT_EQ(first.Alignment, QStringLiteral("qc"));
    ASSERT_EQ(first.Chars.size(), 2);
    EXPECT_TRUE(first.Chars[0].Italic);
    EXPECT_EQ(doc.Colours.value(first.Chars[0].Colour), QColor(0, 128, 0));
    EXPECT_EQ(first.Chars[1].Colour, 0);
    EXPECT_TRUE(first.Chars[1].Underline && first.Chars[1].StrikeOut);
    EXPECT_EQ(doc.Fonts.value(first.Chars[1].Font), QStringLiteral("Tahoma"));
    EXPECT_EQ(first.Chars[1].HalfPoints, 18);
    EXPECT_EQ(doc.Paragraphs[1].Alignment, QStringLiteral("qr"));
    EXPECT_EQ(doc.Paragraphs[1].Text(), QStringLiteral("r"));
    EXPECT_EQ(doc.Paragraphs[1].Chars[0].HalfPoints, 16); // no size prints at 8 points
}

TEST(RtfWriter, EmptyLogIsAValidEmptyDocument)
{
    TLogPane pane;
    TRtfDocument doc;
    QString error;
    ASSERT_TRUE(ReadRtf(QByteArray::fromStdString(TRtfWriter::Write(TLogPaneSource(&pane))), doc, error))
        << error.toStdString();
    EXPECT_TRUE(doc.Paragraphs.isEmpty());
}

TEST(RtfWriter, RealReaderShowsRedLinesRed)
{
    const QString unrtf = Unrtf();
    ASSERT_FALSE(unrtf.isEmpty()) << "unrtf is missing: run scripts/install-deps";
    const auto pane = PortScanLog();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scan.rtf"));
    std::string error;
    ASSERT_TRUE(TRtfWriter::SaveToFile(TLogPaneSource(pane.get()), path.toStdString(), &error)) << error;

    QProcess p;
    p.start(unrtf, {QStringLiteral("--html"), path});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString html = QString::fromUtf8(p.readAllStandardOutput());

    // Every line's text is there; the red lines sit inside a red font element, the others do not.
    struct {
        QString Text;
        bool Red;
    } lines[] = {{QStringLiteral("Check for All"), false},
                 {QStringLiteral("sshd"), false},
                 {QStringLiteral("quillo-test"), true},
                 {QStringLiteral("cupsd"), false},
                 {QStringLiteral("Not Open"), true}};
    for (const auto& l : lines) {
        const qsizetype at = html.indexOf(l.Text);
        ASSERT_GE(at, 0) << l.Text.toStdString() << "\n" << html.toStdString();
        const qsizetype fontOpen = html.lastIndexOf(QStringLiteral("<font"), at);
        const qsizetype fontClose = html.lastIndexOf(QStringLiteral("</font>"), at);
        const bool insideFont = fontOpen >= 0 && fontOpen > fontClose;
        const bool red =
            insideFont &&
            html.mid(fontOpen, at - fontOpen).contains(QStringLiteral("#ff0000"), Qt::CaseInsensitive);
        EXPECT_EQ(red, l.Red) << l.Text.toStdString() << "\n" << html.toStdString();
    }
}

// NUL and the other control characters of a log line are neither written raw (a reader
// may stop at them) nor dropped: each reads back as the replacement character. Tab and
// the line ends keep their own words.
TEST(RtfWriter, ControlCharactersAreWrittenAsReplacementCharacters)
{
    TTestLog log;
    std::string line = "a";
    line += '\0';
    line += "b\tc";
    for (char c : {0x01, 0x1B, 0x1F, 0x7F})
        line += c;
    line += "\xC2\x85"; // U+0085
    log.Line(line);
    const std::string rtf = TRtfWriter::Write(log);
    for (char b : rtf)
        ASSERT_TRUE((b >= 0x20 && b < 0x7F) || b == '\r' || b == '\n') << int(static_cast<unsigned char>(b));
    TRtfDocument doc;
    QString error;
    ASSERT_TRUE(ReadRtf(QByteArray::fromStdString(rtf), doc, error)) << error.toStdString();
    ASSERT_EQ(doc.Paragraphs.size(), 1);
    const QString r(QChar(0xFFFD));
    EXPECT_EQ(doc.Paragraphs[0].Text(), QStringLiteral("a") + r + QStringLiteral("b\tc") + r + r + r + r + r);
}
