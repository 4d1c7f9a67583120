// quillo-cli's --rtf and --html: a real port scan of one loopback port that is taken,
// so its line is red, saved as both reports.
#include "app/Main.h"
#include "controls/ValidateEdit.h"
#include "scan/TestThread1.h"
#include "support/CliRun.h"
#include "support/Controls.h"
#include "support/RtfReader.h"
#include <QPushButton>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
struct TRun {
    int Code = -1;
    QString Out;
    QString Err;
};

TRun RunCli(const QStringList& Args)
{
    std::vector<std::string> args;
    for (const QString& a : Args)
        args.push_back(QFile::encodeName(a).toStdString());
    const TCliRun run = ::RunCli(args);
    return {run.ExitCode, QString::fromStdString(run.Out), QString::fromStdString(run.Err)};
}

// A loopback port held open for the test's lifetime.
struct TTakenPort {
    int Fd = -1;
    int Port = 0;
    TTakenPort()
    {
        Fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (Fd >= 0 && ::bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(Fd, 1) == 0 &&
            ::getsockname(Fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            Port = ntohs(a.sin_port);
    }
    ~TTakenPort()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

QByteArray ReadAll(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(CliReports, PortScanSavedAsRtfAndHtmlWithRedLines)
{
    ASSERT_TRUE(QFile::exists(QString::fromLocal8Bit(CliPath()))) << CliPath();
    TTakenPort taken;
    ASSERT_GT(taken.Port, 0);
    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("scan.rtf"));
    const QString html = dir.filePath(QStringLiteral("scan.html"));
    const QString port = QString::number(taken.Port);
    // The options go anywhere, in both spellings.
    const TRun run =
        RunCli({QStringLiteral("portscan"), QStringLiteral("--rtf"), rtf, QStringLiteral("--from"), port,
                QStringLiteral("--to"), port, QStringLiteral("--html=") + html});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    const QString notOpen = QStringLiteral("  port %1\t Not Open").arg(port);
    ASSERT_TRUE(run.Out.contains(notOpen)) << run.Out.toStdString();

    TRtfDocument doc;
    QString error;
    ASSERT_TRUE(ReadRtf(ReadAll(rtf), doc, error)) << error.toStdString();
    const QStringList printed = run.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(doc.Paragraphs.size(), 2);
    EXPECT_TRUE(doc.Paragraphs[0].Text().startsWith(QStringLiteral("*******  Saved ON ")));
    EXPECT_TRUE(doc.Paragraphs[0].Text().endsWith(QStringLiteral("  By http://www.example.com/quillo")));
    bool sawRed = false;
    for (int i = 1; i < doc.Paragraphs.size(); ++i) {
        const TRtfParagraph& p = doc.Paragraphs[i];
        if (p.Text().contains(notOpen)) {
            sawRed = true;
            EXPECT_EQ(doc.Colours.value(p.Chars[0].Colour), QColor(255, 0, 0));
            EXPECT_TRUE(p.Chars[0].Bold);
        } else if (!p.Chars.isEmpty()) {
            // Black, as the window's log writes plain lines.
            EXPECT_EQ(doc.Colours.value(p.Chars[0].Colour), QColor(0, 0, 0)) << p.Text().toStdString();
        }
    }
    EXPECT_TRUE(sawRed);

    const QByteArray page = ReadAll(html);
    EXPECT_TRUE(page.startsWith("<HTML>\r\n"));
    EXPECT_TRUE(page.contains("******* &nbsp;Saved ON "));
    EXPECT_TRUE(
        page.contains("<SPAN style=\"color: #FF0000; font-size: 10pt; font-family: Arial Narrow;\"><B>"));
    EXPECT_TRUE(page.contains(QStringLiteral(" &nbsp;port %1\t Not Open").arg(port).toLatin1()));
}

TEST(CliReports, MissingFileNameIsRefusedAndAFailedSaveIsReported)
{
    const TRun bare = RunCli({QStringLiteral("portscan"), QStringLiteral("--from"), QStringLiteral("1"),
                              QStringLiteral("--to"), QStringLiteral("1"), QStringLiteral("--rtf")});
    EXPECT_EQ(bare.Code, 2);
    EXPECT_TRUE(bare.Err.contains(QStringLiteral("--rtf needs a file name"))) << bare.Err.toStdString();

    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("file"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString target = blocker + QStringLiteral("/x.html");
    const TRun failed =
        RunCli({QStringLiteral("portscan"), QStringLiteral("--from"), QStringLiteral("1"),
                QStringLiteral("--to"), QStringLiteral("1"), QStringLiteral("--html"), target});
    EXPECT_EQ(failed.Code, 4);
    EXPECT_TRUE(failed.Err.contains(QStringLiteral("Cannot create file \"%1\". Not a directory").arg(target)))
        << failed.Err.toStdString();
}

namespace
{
// The RTF without its dated header line, which differs by the second it was saved in.
QByteArray WithoutHeader(const QByteArray& Rtf)
{
    QList<QByteArray> lines = Rtf.split('\n');
    lines.removeIf([](const QByteArray& l) { return l.contains("*******  Saved ON "); });
    return lines.join('\n');
}
} // namespace

// The same port scan saved by the window and by quillo-cli gives the same RTF: the same
// tab stops on the scan's lines (none on the header), the same fonts, colours and text.
TEST(CliReports, PortScanRtfMatchesTheWindows)
{
    TTakenPort taken;
    ASSERT_GT(taken.Port, 0);
    const QString port = QString::number(taken.Port);
    QTemporaryDir dir;
    const QString windowRtf = dir.filePath(QStringLiteral("window.rtf"));
    const QString cliRtf = dir.filePath(QStringLiteral("cli.rtf"));

    TForm1Services s;
    s.InternetConnected = [] { return false; };
    s.GetLocalHostInfo = [](std::string&, std::string&, std::string&) { return false; };
    s.GetPublicAddress = [](const std::string&) { return std::string("error"); };
    QStringList errors;
    s.ShowError = [&errors](QWidget*, const QString& Text) { errors << Text; };
    s.TrayAvailable = [] { return false; };
    s.ExecuteSaveDialog = [&](QWidget*, TSaveDialog& Dialog) {
        Dialog.FileName = windowRtf;
        return true;
    };
    TForm1 form(s);
    form.show();
    Control<TValidateEdit>(form, "Edit5")->setText(port);
    Control<TValidateEdit>(form, "Edit6")->setText(port);
    QTest::mouseClick(Control<QPushButton>(form, "ScanForPortsButton"), Qt::LeftButton);
    ASSERT_NE(form.PortScanWorker(), nullptr);
    form.Queue().WaitForThread(form.PortScanWorker());
    QTest::mouseClick(Control<QPushButton>(form, "Button1"), Qt::LeftButton);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    const TRun run = RunCli({QStringLiteral("portscan"), QStringLiteral("--from"), port,
                             QStringLiteral("--to"), port, QStringLiteral("--rtf"), cliRtf});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();

    const QByteArray window = ReadAll(windowRtf);
    const QByteArray cli = ReadAll(cliRtf);
    EXPECT_EQ(WithoutHeader(cli), WithoutHeader(window)) << "window:\n"
                                                         << window.toStdString() << "\ncli:\n"
                                                         << cli.toStdString();
    TRtfDocument doc;
    QString error;
    ASSERT_TRUE(ReadRtf(cli, doc, error)) << error.toStdString();
    ASSERT_GE(doc.Paragraphs.size(), 3);
    EXPECT_TRUE(doc.Paragraphs[0].TabsTwips.isEmpty());
    for (int i = 1; i < doc.Paragraphs.size(); ++i)
        EXPECT_EQ(doc.Paragraphs[i].TabsTwips, (QList<int>{5000, 6000})) << i;
}

// quillo-cli ports: every line of the report but the header has one tab stop per
// column after the first, so the columns line up instead of running together.
TEST(CliReports, PortsRtfHasAStopForEveryColumn)
{
    TTakenPort taken;
    ASSERT_GT(taken.Port, 0);
    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("ports.rtf"));
    const TRun run = RunCli({QStringLiteral("--rtf"), rtf, QStringLiteral("ports")});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    TRtfDocument doc;
    QString error;
    ASSERT_TRUE(ReadRtf(ReadAll(rtf), doc, error)) << error.toStdString();
    ASSERT_GE(doc.Paragraphs.size(), 2);
    EXPECT_TRUE(doc.Paragraphs[0].TabsTwips.isEmpty());
    bool sawOwn = false;
    for (int i = 1; i < doc.Paragraphs.size(); ++i) {
        const TRtfParagraph& p = doc.Paragraphs[i];
        EXPECT_EQ(p.Text().count(QLatin1Char('\t')), 4) << p.Text().toStdString();
        EXPECT_EQ(p.TabsTwips, (QList<int>{2600, 5000, 5700, 8100})) << p.Text().toStdString();
        sawOwn |= p.Text().contains(QStringLiteral("\t127.0.0.1\t%1\t").arg(taken.Port));
    }
    EXPECT_TRUE(sawOwn);
}

// A verb that refuses its input writes no report, whether the option comes before the
// verb or after it, and even when it printed lines before refusing (range).
TEST(CliReports, RefusedInputWritesNoReport)
{
    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("refused.rtf"));
    const QString html = dir.filePath(QStringLiteral("refused.html"));
    const QList<QStringList> cases{
        {QStringLiteral("ping"), QStringLiteral("--rtf"), rtf},
        {QStringLiteral("--html"), html, QStringLiteral("ping"), QStringLiteral("1.2.3.999")},
        {QStringLiteral("--rtf"), rtf, QStringLiteral("--html"), html, QStringLiteral("range"),
         QStringLiteral("127.0.0.9"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("portscan"), QStringLiteral("--from"), QStringLiteral("x"),
         QStringLiteral("--rtf=") + rtf},
        {QStringLiteral("lookup"), QString(), QStringLiteral("--html"), html},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const TRun run = RunCli(args);
        EXPECT_EQ(run.Code, 2);
        EXPECT_FALSE(run.Err.isEmpty());
        EXPECT_FALSE(QFile::exists(rtf));
        EXPECT_FALSE(QFile::exists(html));
    }
    // The same options before a verb that runs: both reports are written.
    const TRun ok =
        RunCli({QStringLiteral("--rtf"), rtf, QStringLiteral("--html=") + html, QStringLiteral("--version")});
    EXPECT_EQ(ok.Code, 0) << ok.Err.toStdString();
    EXPECT_TRUE(ReadAll(rtf).startsWith("{\\rtf1"));
    EXPECT_TRUE(ReadAll(html).startsWith("<HTML>"));
}
