// quillo-cli's --rtf and --html: a real port scan of one loopback port that is taken,
// so its line is red, saved as both reports.
#include "RtfReader.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
QString CliPath()
{
    return QStringLiteral(QUILLO_CLI_PATH);
}

struct TRun {
    int Code = -1;
    QString Out;
    QString Err;
};

TRun RunCli(const QStringList& Args)
{
    QProcess p;
    p.start(CliPath(), Args);
    TRun r;
    if (!p.waitForFinished(60000))
        return r;
    r.Code = p.exitCode();
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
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
    ASSERT_TRUE(QFile::exists(CliPath())) << CliPath().toStdString();
    TTakenPort taken;
    ASSERT_GT(taken.Port, 0);
    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("scan.rtf"));
    const QString html = dir.filePath(QStringLiteral("scan.html"));
    const QString port = QString::number(taken.Port);
    // The options go anywhere, in both spellings.
    const TRun run = RunCli({QStringLiteral("portscan"), QStringLiteral("--rtf"), rtf, QStringLiteral("--from"), port,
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
            EXPECT_EQ(p.Chars[0].Colour, 0) << p.Text().toStdString();
        }
    }
    EXPECT_TRUE(sawRed);

    const QByteArray page = ReadAll(html);
    EXPECT_TRUE(page.startsWith("<HTML>\r\n"));
    EXPECT_TRUE(page.contains("******* &nbsp;Saved ON "));
    EXPECT_TRUE(page.contains("<SPAN style=\"color: #FF0000; font-size: 10pt; font-family: Arial Narrow;\"><B>"));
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
    const TRun failed = RunCli({QStringLiteral("portscan"), QStringLiteral("--from"), QStringLiteral("1"),
                                QStringLiteral("--to"), QStringLiteral("1"), QStringLiteral("--html"), target});
    EXPECT_EQ(failed.Code, 3);
    EXPECT_TRUE(failed.Err.contains(QStringLiteral("Cannot create file \"%1\". Not a directory").arg(target)))
        << failed.Err.toStdString();
}
