// The window's reports: Print, Rtf and Html, with the save dialog and the printer
// answered by the test and the files read back.
#include "app/Main.h"
#include "controls/LogDocumentSource.h"
#include "controls/LogPane.h"
#include "report/ReportFile.h"
#include "support/Controls.h"
#include "support/RtfReader.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{
const QString Web = QStringLiteral("http://www.example.com/quillo");

// The outside world of one test: what the dialog answers, where the printer prints,
// and what the window showed.
struct TWorld {
    QString Answer;                // the file the user picks; empty: cancel
    QString PdfPath;               // the default printer prints here; empty: no printer
    QStringList Errors;            // message boxes shown
    QList<TSaveDialog> DialogSeen; // the dialog as it opened, each time

    TForm1Services Services()
    {
        TForm1Services s;
        s.InternetConnected = [] { return false; };
        s.GetLocalHostInfo = [](std::string&, std::string&, std::string&) { return false; };
        s.GetPublicAddress = [](const std::string&) { return std::string("error"); };
        s.ShowError = [this](QWidget*, const QString& Text) { Errors << Text; };
        s.TrayAvailable = [] { return false; };
        s.ExecuteSaveDialog = [this](QWidget*, TSaveDialog& Dialog) {
            DialogSeen << Dialog;
            if (Answer.isEmpty())
                return false;
            Dialog.FileName = Answer;
            return true;
        };
        s.DefaultPrinter = [this]() -> std::unique_ptr<QPrinter> {
            if (PdfPath.isEmpty())
                return nullptr;
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(PdfPath);
            p->setPageSize(QPageSize(QPageSize::A4));
            return p;
        };
        return s;
    }
};

// A log as the port scan leaves it.
void FillPortScanLog(TForm1& Form, int Rows = 4)
{
    Form.ClearLog();
    Form.SetLogTabStops(250, 300);
    Form.AppendLogLine(QStringLiteral("Check for All  LOCAL IP PORTS On  127.0.0.1"));
    Form.AppendLogLine(QString());
    for (int i = 0; i < Rows; ++i) {
        if (i % 2)
            Form.AppendHighlightedLogLine(
                QStringLiteral("prog%1\t  port %2\t Not Open").arg(i).arg(1000 + i));
        else
            Form.AppendLogLine(QStringLiteral("prog%1\t  port %2\t Open").arg(i).arg(1000 + i));
    }
}

// The log with every attribute, to see that a report leaves it as it was.
std::string Snapshot(TForm1& Form)
{
    const TLogPaneSource log(Control<TLogPane>(Form, "Memo1"));
    std::string out;
    for (int i = 0; i < log.ParagraphCount(); ++i) {
        const TLogParagraph p = log.Paragraph(i);
        for (const TLogRun& r : p.Runs)
            out += r.Text + "/" + std::to_string(r.Attributes.Color) + "/" +
                   std::to_string(r.Attributes.Style) + ";";
        for (double t : p.TabStopsPt)
            out += " tab " + std::to_string(t);
        out += "\n";
    }
    return out;
}

QByteArray ReadAll(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "<lead><short date> <long time>  By <web address>" for a moment within the test.
void ExpectHeader(const QString& Line, const char* Lead, const QDateTime& From, const QDateTime& To)
{
    QStringList allowed;
    for (QDateTime t = From.addSecs(-1); t <= To.addSecs(1); t = t.addSecs(1))
        allowed << QString::fromLatin1(Lead) + ReportDateTimeText(t) + QStringLiteral("  By ") + Web;
    EXPECT_TRUE(allowed.contains(Line)) << Line.toStdString() << " is not " << allowed.first().toStdString();
}

QString PdfText(const QString& Pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

TEST(Reports, RtfSaveWritesHeaderAndLogAndLeavesTheLogAsItWas)
{
    TWorld world;
    TForm1 form(world.Services());
    FillPortScanLog(form);
    const std::string before = Snapshot(form);
    const int lines = Control<TLogPane>(form, "Memo1")->LineCount();

    QTemporaryDir dir;
    world.Answer = dir.filePath(QStringLiteral("report"));
    const QDateTime from = QDateTime::currentDateTime();
    form.Button1Click();
    const QDateTime to = QDateTime::currentDateTime();

    EXPECT_TRUE(world.Errors.isEmpty()) << world.Errors.join('\n').toStdString();
    ASSERT_EQ(world.DialogSeen.size(), 1);
    const TSaveDialog& seen = world.DialogSeen[0];
    ASSERT_EQ(seen.Filter.size(), 2);
    EXPECT_EQ(seen.Filter[0].Description, QStringLiteral("(Rich File (*.rtf)"));
    EXPECT_EQ(seen.Filter[0].Pattern, QStringLiteral("*.rtf"));
    EXPECT_EQ(seen.Filter[1].Description, QStringLiteral("Any File (*.*)"));
    EXPECT_EQ(seen.Filter[1].Pattern, QStringLiteral("*.*"));
    EXPECT_EQ(seen.FilterIndex, 1);
    EXPECT_EQ(seen.DefaultExt, QStringLiteral("rtf"));
    EXPECT_TRUE(seen.OverwritePrompt);
    EXPECT_EQ(form.ReportSaveDialog().FileName, dir.filePath(QStringLiteral("report.rtf")));

    TRtfDocument doc;
    QString error;
    ASSERT_TRUE(ReadRtf(ReadAll(dir.filePath(QStringLiteral("report.rtf"))), doc, error))
        << error.toStdString();
    ASSERT_EQ(doc.Paragraphs.size(), lines + 1);
    ExpectHeader(doc.Paragraphs[0].Text(), SavedOnLead, from, to);
    for (int i = 0; i < lines; ++i) {
        const TRtfParagraph& p = doc.Paragraphs[i + 1];
        EXPECT_EQ(p.Text(), Control<TLogPane>(form, "Memo1")->LineText(i));
        EXPECT_EQ(p.TabsTwips, (QList<int>{5000, 6000}));
        if (p.Text().endsWith(QStringLiteral("Not Open"))) {
            EXPECT_EQ(doc.Colours.value(p.Chars[0].Colour), QColor(255, 0, 0)) << i;
        }
    }
    EXPECT_EQ(Snapshot(form), before);

    // Next time the dialog opens on the name chosen last, with the extension of the
    // report it serves.
    world.Answer.clear();
    form.Button2Click();
    ASSERT_EQ(world.DialogSeen.size(), 2);
    EXPECT_EQ(world.DialogSeen[1].FileName, dir.filePath(QStringLiteral("report.html")));
    EXPECT_EQ(world.DialogSeen[1].DefaultExt, QStringLiteral("html"));
    EXPECT_TRUE(world.DialogSeen[1].OverwritePrompt);
    EXPECT_EQ(world.DialogSeen[1].Filter[0].Description, QStringLiteral("(HTML File (*.html)"));
    EXPECT_EQ(world.DialogSeen[1].Filter[0].Pattern, QStringLiteral("*.html"));
    EXPECT_EQ(world.DialogSeen[1].FilterIndex, 1);
    // Cancelled: nothing written, nothing shown.
    EXPECT_TRUE(world.Errors.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(Reports, FileNamesGetTheirExtensionOnlyWhenTheyHaveNone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("dotted.dir")));
    struct {
        const char* Chosen;
        const char* Written;
        bool Html;
    } cases[] = {
        {"report", "report.rtf", false}, {"report.txt", "report.txt", false}, // RTF whatever the name says
        {"report.", "report.", false},   {"dotted.dir/report", "dotted.dir/report.rtf", false},
        {"page", "page.html", true},     {"page.txt", "page.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Chosen);
        TWorld world;
        TForm1 form(world.Services());
        FillPortScanLog(form, 2);
        world.Answer = dir.filePath(QString::fromLatin1(c.Chosen));
        c.Html ? form.Button2Click() : form.Button1Click();
        const QString written = dir.filePath(QString::fromLatin1(c.Written));
        EXPECT_EQ(form.ReportSaveDialog().FileName, written);
        const QByteArray bytes = ReadAll(written);
        EXPECT_TRUE(bytes.startsWith(c.Html ? "<HTML>\r\n" : "{\\rtf1")) << bytes.left(20).toStdString();
    }
}

TEST(Reports, HtmlSaveHasTheHeaderAsFirstParagraphAndRedLinesRed)
{
    TWorld world;
    TForm1 form(world.Services());
    FillPortScanLog(form);
    form.AppendLogLine(QStringLiteral("a < b & \"c\""));
    const std::string before = Snapshot(form);

    QTemporaryDir dir;
    world.Answer = dir.filePath(QStringLiteral("log"));
    const QDateTime from = QDateTime::currentDateTime();
    form.Button2Click();
    const QDateTime to = QDateTime::currentDateTime();
    EXPECT_TRUE(world.Errors.isEmpty());

    const QByteArray bytes = ReadAll(dir.filePath(QStringLiteral("log.html")));
    const QStringList items = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    // Header (5 lines + empty), paragraph, span, then the header line of the report.
    ASSERT_GT(items.size(), 9);
    EXPECT_EQ(items[6], QStringLiteral("<P STYLE=\"text-align: left;\">"));
    EXPECT_EQ(
        items[7],
        QStringLiteral("<SPAN style=\"color: #000000; font-size: 10pt; font-family: Arial Narrow;\"><B>"));
    QString header = items[8];
    header.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    ExpectHeader(header, SavedOnLead, from, to);
    EXPECT_TRUE(items[8].startsWith(QStringLiteral("******* &nbsp;Saved ON ")));
    EXPECT_TRUE(bytes.contains("<BR></B></SPAN><SPAN style=\"color: #FF0000; font-size: 10pt; font-family: "
                               "Arial Narrow;\"><B>prog1\t &nbsp;port 1001\t Not Open\r\n"));
    EXPECT_TRUE(bytes.contains("<BR></B></SPAN><SPAN style=\"color: #000000; font-size: 10pt; font-family: "
                               "Arial Narrow;\"><B>a &lt; b &amp; &quot;c&quot;\r\n"));
    EXPECT_TRUE(bytes.endsWith("</P>\r\n\r\n  </BODY>\r\n</HTML>\r\n"));
    EXPECT_EQ(Snapshot(form), before);
}

TEST(Reports, FolderThatCannotBeWrittenShowsTheErrorAndKeepsTheLog)
{
    QTemporaryDir dir;
    // A parent that is a regular file: no new file can appear under it, not even for root.
    const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (bool html : {false, true}) {
        SCOPED_TRACE(html ? "html" : "rtf");
        TWorld world;
        TForm1 form(world.Services());
        FillPortScanLog(form);
        const std::string before = Snapshot(form);
        world.Answer = blocker + (html ? QStringLiteral("/log.html") : QStringLiteral("/log.rtf"));
        html ? form.Button2Click() : form.Button1Click();
        ASSERT_EQ(world.Errors.size(), 1);
        EXPECT_EQ(world.Errors[0],
                  QStringLiteral("Cannot create file \"%1\". Not a directory").arg(world.Answer));
        EXPECT_EQ(Snapshot(form), before);
    }
}

// A name the dialog gave back (its question answered there) is replaced in place, whole.
TEST(Reports, ExistingFileChosenInTheDialogIsReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.rtf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100000, 'x'));
    }
    TWorld world;
    TForm1 form(world.Services());
    FillPortScanLog(form, 1);
    world.Answer = path;
    form.Button1Click();
    EXPECT_TRUE(world.Errors.isEmpty());
    const QByteArray bytes = ReadAll(path);
    EXPECT_TRUE(bytes.startsWith("{\\rtf1"));
    EXPECT_FALSE(bytes.contains("xxxx"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
}

// The desktop's own dialog, driven as a user does: after an RTF save the Html button
// proposes the same name as .html, and Enter on a name that exists asks first; No
// leaves both files as they were, Yes replaces only the HTML file.
TEST(Reports, HtmlDialogProposesHtmlAndAsksBeforeReplacing)
{
    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("log.rtf"));
    const QString html = dir.filePath(QStringLiteral("log.html"));
    for (const QString& path : {rtf, html}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    TWorld world;
    TForm1Services services = world.Services();
    services.ExecuteSaveDialog = nullptr; // the real dialog
    TForm1 form(std::move(services));
    FillPortScanLog(form, 1);
    form.ReportSaveDialog().FileName = rtf; // as the last RTF save leaves it

    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "Yes" : "No");
        QString proposed, question;
        bool dialogLeft = false;
        // Acts on whichever modal window is up: the file dialog first, then its question.
        QTimer driver;
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                question = box->text();
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            } else if (auto* fd = qobject_cast<QFileDialog*>(modal)) {
                auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!edit)
                    return;
                if (proposed.isEmpty()) {
                    proposed = edit->text();
                    // Enter, from the event loop: its question runs a loop of its own, and
                    // this timer does not fire again while its call is still running.
                    QMetaObject::invokeMethod(
                        edit, [edit] { QTest::keyClick(edit, Qt::Key_Return); }, Qt::QueuedConnection);
                } else if (!question.isEmpty() && !dialogLeft) {
                    dialogLeft = true;
                    fd->reject(); // No: back in the dialog, the user cancels
                }
            }
        });
        driver.start();
        QTest::mouseClick(Control<QPushButton>(form, "Button2"), Qt::LeftButton);
        driver.stop();
        EXPECT_EQ(proposed, QStringLiteral("log.html"));
        EXPECT_TRUE(question.contains(QStringLiteral("log.html"))) << question.toStdString();
        EXPECT_EQ(ReadAll(rtf), QByteArray("kept"));
        if (replace)
            EXPECT_TRUE(ReadAll(html).startsWith("<HTML>\r\n"));
        else
            EXPECT_EQ(ReadAll(html), QByteArray("kept"));
    }
    EXPECT_TRUE(world.Errors.isEmpty()) << world.Errors.join('\n').toStdString();
}

TEST(Reports, EmptyLogSavesOnlyTheHeader)
{
    TWorld world;
    TForm1 form(world.Services());
    form.ClearLog();
    QTemporaryDir dir;
    world.Answer = dir.filePath(QStringLiteral("empty.rtf"));
    form.Button1Click();
    TRtfDocument doc;
    QString error;
    ASSERT_TRUE(ReadRtf(ReadAll(world.Answer), doc, error)) << error.toStdString();
    ASSERT_EQ(doc.Paragraphs.size(), 1);
    EXPECT_TRUE(doc.Paragraphs[0].Text().startsWith(QStringLiteral("*******  Saved ON ")));
    EXPECT_EQ(Control<TLogPane>(form, "Memo1")->LineCount(), 0);
}

TEST(Reports, PrintWithoutAPrinterSaysSo)
{
    TWorld world;
    TForm1 form(world.Services());
    FillPortScanLog(form);
    form.BitBtn1Click();
    EXPECT_EQ(world.Errors, QStringList{QStringLiteral("There is no default printer currently selected")});
}

TEST(Reports, PrintOfSeveralPagesHasHeaderAndEveryLine)
{
    QTemporaryDir dir;
    TWorld world;
    world.PdfPath = dir.filePath(QStringLiteral("printed.pdf"));
    TForm1 form(world.Services());
    FillPortScanLog(form, 140);
    QString longLine;
    for (int i = 0; i < 30; ++i)
        longLine += QStringLiteral("%1abcdefghi").arg(i % 10);
    form.AppendLogLine(longLine);
    const std::string before = Snapshot(form);

    const QDateTime from = QDateTime::currentDateTime();
    form.BitBtn1Click();
    const QDateTime to = QDateTime::currentDateTime();
    EXPECT_TRUE(world.Errors.isEmpty()) << world.Errors.join('\n').toStdString();
    EXPECT_EQ(Snapshot(form), before);

    const QString text = PdfText(world.PdfPath);
    EXPECT_GE(text.count(QLatin1Char('\f')), 2) << "several pages";
    // pdftotext gives the header's double blanks back as it likes; compare words.
    QString first = text.section(QLatin1Char('\n'), 0, 0).simplified();
    QStringList allowed;
    for (QDateTime t = from.addSecs(-1); t <= to.addSecs(1); t = t.addSecs(1))
        allowed << (QString::fromLatin1(PrintedOnLead) + ReportDateTimeText(t) + QStringLiteral("  By ") +
                    Web)
                       .simplified();
    EXPECT_TRUE(allowed.contains(first)) << first.toStdString();
    qsizetype at = 0;
    for (int i = 0; i < 140; ++i) {
        const QString want = QStringLiteral("prog%1").arg(i);
        const QRegularExpression row(QStringLiteral("\\b%1\\s+port %2\\s+%3")
                                         .arg(want)
                                         .arg(1000 + i)
                                         .arg(i % 2 ? QStringLiteral("Not Open") : QStringLiteral("Open")));
        const QRegularExpressionMatch m = row.match(text, at);
        ASSERT_TRUE(m.hasMatch()) << want.toStdString();
        at = m.capturedEnd();
    }
    // The 300 characters of the last line come back whole over several rows.
    const QString rest = text.mid(at);
    QString joined;
    for (const QString& row : rest.split(QLatin1Char('\n')))
        joined += row.trimmed();
    EXPECT_TRUE(joined.contains(longLine)) << rest.toStdString();
}

TEST(Reports, PrintOfAnEmptyLogIsTheHeaderAndAnEmptyLine)
{
    QTemporaryDir dir;
    TWorld world;
    world.PdfPath = dir.filePath(QStringLiteral("empty.pdf"));
    TForm1 form(world.Services());
    form.ClearLog();
    form.BitBtn1Click();
    const QStringList rows = PdfText(world.PdfPath).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2) << rows.join('|').toStdString(); // the header, and the page's form feed
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("*******")));
    EXPECT_TRUE(rows[1].trimmed().isEmpty());
}
