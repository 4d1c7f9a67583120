// The line printer, printing into a PDF file that pdftotext reads back.
#include "controls/LinePrinter.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
QString PdfText(const QString& Pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QFont LogFont()
{
    QFont font(QStringLiteral("Arial Narrow"));
    font.setPixelSize(14);
    font.setBold(true);
    return font;
}

struct TPdf {
    QTemporaryDir Dir;
    QString Path = Dir.filePath(QStringLiteral("log.pdf"));
    QPrinter Printer{QPrinter::HighResolution};
    TPdf()
    {
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(Path);
        Printer.setPageSize(QPageSize(QPageSize::A4));
    }
};
} // namespace

TEST(LinePrinter, SeveralPagesKeepEveryLineInOrder)
{
    TPdf pdf;
    TLinePrinter printer(&pdf.Printer);
    ASSERT_TRUE(printer.BeginDoc());
    printer.SetFont(LogFont());
    printer.WriteLine(
        QStringLiteral("*******  PRINTED ON 12/12/26 9:00:00 PM  By http://www.example.com/quillo"));
    printer.WriteLine(QString());
    const int lines = 150;
    for (int i = 0; i < lines; ++i)
        printer.WriteLine(QStringLiteral("Line %1 of the log").arg(i, 3, 10, QLatin1Char('0')));
    ASSERT_TRUE(printer.EndDoc());
    EXPECT_GE(printer.PageCount(), 2);

    const QString text = PdfText(pdf.Path);
    EXPECT_EQ(text.count(QLatin1Char('\f')), printer.PageCount()) << "one form feed per page";
    // pdftotext gives runs of blanks back as it likes; the header is one row.
    const QRegularExpression header(QStringLiteral(
        "\\*{7}\\s+PRINTED ON 12/12/26 9:00:00 PM\\s+By http://www\\.example\\.com/quillo\\n"));
    EXPECT_TRUE(header.match(text).hasMatch()) << text.left(200).toStdString();
    qsizetype at = 0;
    for (int i = 0; i < lines; ++i) {
        const QString want = QStringLiteral("Line %1 of the log").arg(i, 3, 10, QLatin1Char('0'));
        const qsizetype next = text.indexOf(want, at);
        ASSERT_GE(next, at) << want.toStdString();
        at = next;
    }
    // No page holds a line closer than two line heights to its bottom: the last page
    // starts with the line after the first page's last line, nothing is lost between.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[1].trimmed().startsWith(QStringLiteral("Line "))) << pages[1].left(80).toStdString();
}

TEST(LinePrinter, LongLinesWrapAtACharacterAndTabsJump)
{
    TPdf pdf;
    TLinePrinter printer(&pdf.Printer);
    ASSERT_TRUE(printer.BeginDoc());
    printer.SetFont(LogFont());
    QString longLine;
    for (int i = 0; i < 30; ++i)
        longLine += QStringLiteral("%1abcdefghi").arg(i % 10);
    ASSERT_EQ(longLine.size(), 300);
    printer.WriteLine(longLine);
    printer.WriteLine(QStringLiteral("sshd\t  port 22\t Open"));
    printer.WriteLine(QStringLiteral("caf\u00E9 \u20AC \u03A9")); // no place for omega on the 8-bit device
    ASSERT_TRUE(printer.EndDoc());

    const QString text = PdfText(pdf.Path);
    const QStringList rows = text.split(QLatin1Char('\n'));
    // The 300 characters come back over several rows, in order, nothing lost.
    QString joined;
    int used = 0;
    for (const QString& row : rows) {
        if (joined.size() >= 300)
            break;
        const QString t = row.trimmed();
        if (t.isEmpty())
            continue;
        joined += t;
        ++used;
    }
    EXPECT_EQ(joined.left(300), longLine);
    EXPECT_GE(used, 2);
    const QRegularExpression tabbed(QStringLiteral("sshd\\s{2,}port 22\\s+Open"));
    EXPECT_TRUE(tabbed.match(text).hasMatch()) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("caf\u00E9 \u20AC ?"))) << text.toStdString();
}

TEST(LinePrinter, TabFormulaAndDeviceText)
{
    struct {
        int X, W, Want;
    } cases[] = {{0, 80, 80}, {5, 80, 80}, {78, 80, 80}, {79, 80, 160}, {80, 80, 160}, {100, 80, 160}};
    for (const auto& c : cases)
        EXPECT_EQ(TLinePrinter::TabStop(c.X, c.W), c.Want) << c.X;
    EXPECT_EQ(TLinePrinter::ToDeviceText(QString::fromUtf16(u"a\u00E9\u20AC\u0152\u03A9\U0001F600")),
              QString::fromUtf16(u"a\u00E9\u20AC\u0152??"));
}
