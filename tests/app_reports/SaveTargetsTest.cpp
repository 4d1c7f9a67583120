// Saving a report onto odd targets, through quillo-cli and through the window's Rtf and
// Html buttons: regular and read-only files, a missing folder, device nodes this test
// makes, FIFOs, standard output into a pipe and into a file, and /dev/full. Each target
// must end as the kind of file it was, keep its old content when the save fails, and the
// failure must carry the system's own reason.
#include "app/Main.h"
#include "controls/LogPane.h"
#include "net/PingCommand.h"
#include "report/ReportFile.h"
#include "support/CliRun.h"
#include "support/Controls.h"
#include "support/SharedFolder.h"
#include <QPushButton>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

std::string Std(const QString& S)
{
    return QFile::encodeName(S).toStdString();
}

struct TSaveRun {
    int Code = -1; // exit code; -1 when it did not exit by itself
    QByteArray Err;
};

// Runs quillo-cli with its standard output on OutFd and its standard error captured.
// FileSizeLimit (bytes) makes every file write past it fail with "File too large".
TSaveRun RunCli(const QStringList& Args, int OutFd, long FileSizeLimit = -1)
{
    std::vector<std::string> args;
    for (const QString& a : Args)
        args.push_back(Std(a));
    TCliRunOptions options;
    options.OutFd = OutFd;
    options.FileSizeLimit = FileSizeLimit;
    options.TimeoutSeconds = 60;
    const TCliRun run = ::RunCli(args, options);
    return {run.ExitCode, QByteArray::fromStdString(run.Err)};
}

QByteArray ReadFd(int Fd)
{
    QByteArray out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(Fd, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}

QByteArray ReadFile(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& Path, const QByteArray& Bytes, mode_t Mode = 0644)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
    f.close();
    ASSERT_EQ(::chmod(Std(Path).c_str(), Mode), 0);
}

// Every name in Folder, hidden ones too: a temporary file left behind shows here.
QStringList Names(const QString& Folder)
{
    return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

bool IsReport(const QByteArray& Bytes, bool Html)
{
    return Html ? Bytes.startsWith("<HTML>\r\n") && Bytes.endsWith("</HTML>\r\n")
                : Bytes.startsWith("{\\rtf1") && Bytes.endsWith("}\r\n");
}

// A character device with Major:Minor made here, or false where the system does not
// permit it (no CAP_MKNOD).
bool MakeDevice(const QString& Path, unsigned Major, unsigned Minor)
{
    return ::mknod(Std(Path).c_str(), S_IFCHR | 0666, makedev(Major, Minor)) == 0;
}

// What a target is, to see that a save left it the kind of file it was.
struct TKind {
    mode_t Type = 0;
    dev_t Device = 0;
    ino_t Inode = 0;
    mode_t Permissions = 0;
    bool operator==(const TKind&) const = default;
};

TKind KindOf(const QString& Path)
{
    struct stat st {
    };
    if (::stat(Std(Path).c_str(), &st) != 0)
        return {};
    return {st.st_mode & S_IFMT, st.st_rdev, st.st_ino, st.st_mode & 07777};
}

QString Message(const QString& Path, int Errno)
{
    return QStringLiteral("Cannot create file \"%1\". %2")
        .arg(Path, QString::fromLocal8Bit(std::strerror(Errno)));
}

// One target of the table: how to make it, what the save must do to it.
struct TTarget {
    const char* Name;
    // Makes the target in Folder and gives its path; an empty path skips the row.
    std::function<QString(const QString& Folder)> Make;
    int Errno = 0;             // the failure's reason; 0: the save succeeds
    bool Replaced = false;     // a regular file that gets the report in place of its content
    bool ReceivesBytes = true; // false: a device that swallows or refuses what it is given
};

const QByteArray OldContent = "old content, 24 bytes.\n";

std::vector<TTarget> Targets(bool Html)
{
    const QString ext = Html ? QStringLiteral(".html") : QStringLiteral(".rtf");
    return {
        {"regular file",
         [ext](const QString& D) {
             const QString p = D + QStringLiteral("/old") + ext;
             WriteFile(p, OldContent, 0640);
             return p;
         },
         0, true},
        {"read-only file",
         [ext](const QString& D) {
             const QString p = D + QStringLiteral("/read-only") + ext;
             WriteFile(p, OldContent, 0444);
             return p;
         },
         0, true},
        {"missing folder", [ext](const QString& D) { return D + QStringLiteral("/missing/new") + ext; },
         ENOENT},
        {"folder that is a file",
         [ext](const QString& D) {
             WriteFile(D + QStringLiteral("/plain"), OldContent);
             return D + QStringLiteral("/plain/new") + ext;
         },
         ENOTDIR},
        {"device node like /dev/full",
         [ext](const QString& D) {
             const QString p = D + QStringLiteral("/full") + ext;
             return MakeDevice(p, 1, 7) ? p : QString();
         },
         ENOSPC, false, false},
        {"device node like /dev/null",
         [ext](const QString& D) {
             const QString p = D + QStringLiteral("/null") + ext;
             return MakeDevice(p, 1, 3) ? p : QString();
         },
         0, false, false},
        {"FIFO without a reader",
         [ext](const QString& D) {
             const QString p = D + QStringLiteral("/lonely") + ext;
             return ::mkfifo(Std(p).c_str(), 0600) == 0 ? p : QString();
         },
         ENXIO, false, false},
    };
}

// Checks a target after a save that has not replaced it.
void ExpectUntouched(const QString& Path, const TKind& Before, const QString& Folder,
                     const QStringList& NamesBefore)
{
    EXPECT_EQ(KindOf(Path), Before) << "the target is still the same file of the same kind";
    EXPECT_EQ(Names(Folder), NamesBefore) << "no temporary file is left";
}

// A log in the window as the port scan leaves it, a red line among plain ones.
void FillLog(TForm1& Form)
{
    Form.ClearLog();
    Form.SetLogTabStops(250, 300);
    Form.AppendLogLine(QStringLiteral("Check for All  LOCAL IP PORTS On  127.0.0.1"));
    Form.AppendLogLine(QString());
    Form.AppendHighlightedLogLine(QStringLiteral("prog\t  port 1001\t Not Open"));
}

// The window with its save dialog answered by the test and its message boxes recorded.
struct TWindow {
    QString Answer;
    QStringList Errors;
    std::unique_ptr<TForm1> Form;

    TWindow()
    {
        TForm1Services s;
        s.InternetConnected = [] { return false; };
        s.GetLocalHostInfo = [](std::string&, std::string&, std::string&) { return false; };
        s.GetPublicAddress = [](const std::string&) { return std::string("error"); };
        s.ShowError = [this](QWidget*, const QString& Text) { Errors << Text; };
        s.TrayAvailable = [] { return false; };
        s.ExecuteSaveDialog = [this](QWidget*, TSaveDialog& Dialog) {
            Dialog.FileName = Answer;
            return true;
        };
        Form = std::make_unique<TForm1>(s);
        Form->show();
        FillLog(*Form);
    }
    // Clicks Rtf or Html with the dialog answering Path; the message boxes shown.
    QStringList Save(const QString& Path, bool Html)
    {
        Answer = Path;
        Errors.clear();
        QTest::mouseClick(Html ? Control<QPushButton>(*Form, "Button2")
                               : Control<QPushButton>(*Form, "Button1"),
                          Qt::LeftButton);
        return Errors;
    }
};

} // namespace

// The table through quillo-cli and through the window, both writers; report options
// before and after the verb.
TEST(SaveTargets, EveryTargetKeepsItsKindAndAFailureSaysWhy)
{
    bool madeDevices = true;
    for (bool html : {false, true}) {
        for (const TTarget& t : Targets(html)) {
            for (bool window : {false, true}) {
                SCOPED_TRACE(std::string(t.Name) + (html ? ", html" : ", rtf") +
                             (window ? ", window" : ", quillo-cli"));
                QTemporaryDir dir;
                const QString path = t.Make(dir.path());
                if (path.isEmpty()) {
                    madeDevices = false; // no mknod here: the FIFO rows still show the rule
                    continue;
                }
                const TKind before = KindOf(path);
                const QStringList namesBefore = Names(dir.path());

                QString error;
                if (window) {
                    TWindow w;
                    const QStringList shown = w.Save(path, html);
                    error = shown.join(QLatin1Char('\n'));
                    EXPECT_LE(shown.size(), 1);
                } else {
                    int out[2];
                    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
                    const QString option = html ? QStringLiteral("--html") : QStringLiteral("--rtf");
                    const QStringList args = html ? QStringList{option, path, QStringLiteral("--version")}
                                                  : QStringList{QStringLiteral("--version"), option, path};
                    const TSaveRun run = RunCli(args, out[1]);
                    ::close(out[1]);
                    const QByteArray printed = ReadFd(out[0]);
                    ::close(out[0]);
                    EXPECT_EQ(run.Code, t.Errno ? 4 : 0);
                    EXPECT_TRUE(printed.startsWith("quillo-cli "))
                        << "the verb's own output: " << printed.toStdString();
                    error = QString::fromLocal8Bit(run.Err).trimmed();
                }
                EXPECT_EQ(error, t.Errno ? Message(path, t.Errno) : QString());

                if (t.Replaced) {
                    EXPECT_TRUE(IsReport(ReadFile(path), html));
                    EXPECT_EQ(KindOf(path).Permissions, before.Permissions)
                        << "the file keeps its permission bits";
                    EXPECT_EQ(Names(dir.path()), namesBefore) << "no temporary file is left";
                } else if (t.Errno == ENOENT || t.Errno == ENOTDIR) {
                    EXPECT_EQ(Names(dir.path()), namesBefore) << "nothing is created";
                    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("plain"))),
                              t.Errno == ENOTDIR ? OldContent : QByteArray());
                } else {
                    ExpectUntouched(path, before, dir.path(), namesBefore);
                }
            }
        }
    }
    if (!madeDevices)
        std::cout << "[ NOTE     ] mknod is not permitted here: the device-node rows were left out\n";
}

// A FIFO that is read gets the report as it is, once, and stays a FIFO.
TEST(SaveTargets, FifoWithAReaderGetsTheReport)
{
    for (bool html : {false, true}) {
        for (bool window : {false, true}) {
            SCOPED_TRACE(std::string(html ? "html" : "rtf") + (window ? ", window" : ", quillo-cli"));
            QTemporaryDir dir;
            const QString fifo =
                dir.filePath(html ? QStringLiteral("pipe.html") : QStringLiteral("pipe.rtf"));
            ASSERT_EQ(::mkfifo(Std(fifo).c_str(), 0600), 0);
            // The reader is open before the save begins; the report fits the FIFO's buffer.
            const int reader = ::open(Std(fifo).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
            const TKind before = KindOf(fifo);
            if (window) {
                TWindow w;
                EXPECT_EQ(w.Save(fifo, html), QStringList());
            } else {
                const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
                const TSaveRun run = RunCli({QStringLiteral("--version"),
                                             html ? QStringLiteral("--html") : QStringLiteral("--rtf"), fifo},
                                            out);
                ::close(out);
                EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
                EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
            }
            const QByteArray got = ReadFd(reader);
            ::close(reader);
            EXPECT_TRUE(IsReport(got, html)) << got.left(40).toStdString();
            EXPECT_EQ(KindOf(fifo), before);
            EXPECT_EQ(Names(dir.path()), QStringList{fifo.section(QLatin1Char('/'), -1)});
        }
    }
}

// "--rtf /dev/stdout" with standard output redirected: the report follows the verb's own
// lines in the same stream, into a file (not replacing it) or into a pipe. A pipe whose
// reader has gone is a failure with its own reason, for the lines and the report alike.
TEST(SaveTargets, StandardOutputIntoAFileAndIntoAPipe)
{
    for (bool html : {false, true}) {
        SCOPED_TRACE(html ? "html" : "rtf");
        const QStringList args{html ? QStringLiteral("--html") : QStringLiteral("--rtf"),
                               QStringLiteral("/dev/stdout"), QStringLiteral("--version")};
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("out.txt"));
        const int fd = ::open(Std(file).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const TKind before = KindOf(file);
        TSaveRun run = RunCli(args, fd);
        ::close(fd);
        EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
        QByteArray bytes = ReadFile(file);
        const qsizetype lineEnd = bytes.indexOf('\n');
        EXPECT_TRUE(bytes.startsWith("quillo-cli ")) << bytes.left(40).toStdString();
        EXPECT_TRUE(IsReport(bytes.mid(lineEnd + 1), html)) << bytes.left(80).toStdString();
        EXPECT_EQ(KindOf(file), before) << "the redirected file is written, not replaced";
        EXPECT_EQ(Names(dir.path()), QStringList{QStringLiteral("out.txt")});

        int out[2];
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        run = RunCli(args, out[1]);
        ::close(out[1]);
        bytes = ReadFd(out[0]);
        ::close(out[0]);
        EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
        EXPECT_TRUE(bytes.startsWith("quillo-cli ")) << bytes.left(40).toStdString();
        EXPECT_TRUE(IsReport(bytes.mid(bytes.indexOf('\n') + 1), html)) << bytes.left(80).toStdString();

        // quillo-cli ... | head, after head has ended.
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        ::close(out[0]);
        run = RunCli(args, out[1]);
        ::close(out[1]);
        EXPECT_EQ(run.Code, 4) << "a broken pipe is reported, not a silent end by SIGPIPE";
        EXPECT_EQ(QString::fromLocal8Bit(run.Err), Message(QStringLiteral("/dev/stdout"), EPIPE) +
                                                       QStringLiteral("\nCannot write to standard output. ") +
                                                       QString::fromLocal8Bit(std::strerror(EPIPE)) +
                                                       QLatin1Char('\n'));
    }
}

// The window's save onto a process's descriptor (what /dev/stdout leads to): a regular
// file open there gets the report after its content and stays the same file.
TEST(SaveTargets, WindowSaveThroughADescriptorLinkAppends)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("held.txt"));
    WriteFile(file, OldContent);
    const int fd = ::open(Std(file).c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const QString link = dir.filePath(QStringLiteral("descriptor.rtf"));
    ASSERT_EQ(::symlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), Std(link).c_str()), 0);
    const TKind before = KindOf(file);
    TWindow w;
    EXPECT_EQ(w.Save(link, false), QStringList());
    ::close(fd);
    const QByteArray bytes = ReadFile(file);
    EXPECT_TRUE(bytes.startsWith(OldContent));
    EXPECT_TRUE(IsReport(bytes.mid(OldContent.size()), false)) << bytes.left(80).toStdString();
    EXPECT_EQ(KindOf(file), before);
    EXPECT_EQ(Names(dir.path()), (QStringList{QStringLiteral("descriptor.rtf"), QStringLiteral("held.txt")}));
}

// A save that fails while it writes (here at the file size limit) leaves the old report
// as it was and no temporary file.
TEST(SaveTargets, FailedWriteKeepsTheOldContent)
{
    for (bool html : {false, true}) {
        SCOPED_TRACE(html ? "html" : "rtf");
        QTemporaryDir dir;
        const QString path = dir.filePath(html ? QStringLiteral("old.html") : QStringLiteral("old.rtf"));
        WriteFile(path, OldContent);
        const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const TSaveRun run = RunCli(
            {html ? QStringLiteral("--html") : QStringLiteral("--rtf"), path, QStringLiteral("--version")},
            out, OldContent.size());
        ::close(out);
        EXPECT_EQ(run.Code, 4); // any other failure
        EXPECT_EQ(QString::fromLocal8Bit(run.Err).trimmed(), Message(path, EFBIG));
        EXPECT_EQ(ReadFile(path), OldContent);
        EXPECT_EQ(Names(dir.path()), QStringList{path.section(QLatin1Char('/'), -1)});
    }
}

// The real /dev/full, tried only once the device nodes and FIFOs of this test have shown
// that a special file is never replaced.
TEST(SaveTargets, DevFullGivesItsOwnReasonAndStaysADevice)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("guard"));
    ASSERT_EQ(::mkfifo(Std(fifo).c_str(), 0600), 0);
    const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const TSaveRun guard = RunCli({QStringLiteral("--version"), QStringLiteral("--rtf"), fifo}, out);
    const QString copy = dir.filePath(QStringLiteral("full"));
    if (MakeDevice(copy, 1, 7))
        RunCli({QStringLiteral("--version"), QStringLiteral("--html"), copy}, out);
    ASSERT_EQ(guard.Code, 4);
    ASSERT_EQ(KindOf(fifo).Type, mode_t(S_IFIFO)) << "not trying /dev/full: a FIFO was replaced";
    if (QFile::exists(copy)) {
        ASSERT_EQ(KindOf(copy).Type, mode_t(S_IFCHR)) << "not trying /dev/full: a device node was replaced";
    }

    const TKind before = KindOf(QStringLiteral("/dev/full"));
    ASSERT_EQ(before.Type, mode_t(S_IFCHR));
    for (const char* option : {"--rtf", "--html"}) {
        const TSaveRun run = RunCli(
            {QStringLiteral("--version"), QString::fromLatin1(option), QStringLiteral("/dev/full")}, out);
        EXPECT_EQ(run.Code, 4) << option;
        EXPECT_EQ(QString::fromLocal8Bit(run.Err).trimmed(), Message(QStringLiteral("/dev/full"), ENOSPC))
            << option;
        EXPECT_EQ(KindOf(QStringLiteral("/dev/full")), before) << option;
    }
    ::close(out);
}

// Standard output that cannot be written (here /dev/full): every verb that prints says so
// once on standard error and exits 4, whatever its own answer was; a refused input keeps
// its 2 and its own message.
TEST(SaveTargets, StandardOutputThatCannotBeWrittenIsAFailure)
{
    const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
    const QString lost = QStringLiteral("Cannot write to standard output. ") + full + QLatin1Char('\n');
    struct {
        QStringList Args;
        int Code;
        QString Err;
    } cases[] = {
        {{QStringLiteral("--version")}, 4, lost},
        {{QStringLiteral("--help")}, 4, lost},
        {{QStringLiteral("ports")}, 4, lost},
        {{QStringLiteral("portscan"), QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"),
          QStringLiteral("1")},
         4,
         lost},
        {{QStringLiteral("find"), QStringLiteral("no-such-program-here")},
         4,
         lost}, // 1 when its line is printed
        {{QStringLiteral("ping")}, 2, QString::fromLatin1(PingText::NoSite) + QLatin1Char('\n')},
    };
    const int out = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(out, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.join(QLatin1Char(' ')).toStdString());
        const TSaveRun run = RunCli(c.Args, out);
        EXPECT_EQ(run.Code, c.Code);
        EXPECT_EQ(QString::fromLocal8Bit(run.Err), c.Err);
    }
    ::close(out);
}

// Saving as root into a shared folder (sticky and writable by all, as /tmp) where another
// user left a link to a root-only file or a FIFO: quillo-cli and the window's buttons
// refuse with the reason (exit 4, a message box) and touch nothing; root's own link
// still leads to its file and stays a link.
TEST(SaveTargets, SharedFolderTrapsAreRefusedInBothFrontEnds)
{
    const TSharedFolder shared;
    if (!shared.Ready())
        GTEST_SKIP() << "needs a private tmpfs: " << shared.Why();
    ASSERT_EQ(::geteuid(), 0u) << "the rules are checked as root saves";
    const QString root = QString::fromStdString(shared.Path());
    const QString rootOnly = root + QStringLiteral("/root-only");
    ASSERT_TRUE(QDir().mkdir(rootOnly));
    ASSERT_EQ(::chmod(Std(rootOnly).c_str(), 0700), 0);
    const QString secret = rootOnly + QStringLiteral("/secret");
    WriteFile(secret, OldContent, 0600);
    const uid_t other = TSharedFolder::OtherUser();

    struct {
        const char* Name;
        const char* Leaf;
        std::function<void(const QString& Path)> Make;
        const char* Refusal; // nullptr: saved to the link's file
    } rows[] = {
        {"another user's link to a root-only file", "link.rtf",
         [&](const QString& Path) {
             ASSERT_EQ(::symlink(Std(secret).c_str(), Std(Path).c_str()), 0);
             ASSERT_EQ(::lchown(Std(Path).c_str(), other, gid_t(-1)), 0);
         },
         SaveRefusedOthersLink},
        {"another user's FIFO, read", "pipe.rtf",
         [&](const QString& Path) {
             ASSERT_EQ(::mkfifo(Std(Path).c_str(), 0666), 0);
             ASSERT_EQ(::chown(Std(Path).c_str(), other, gid_t(-1)), 0);
         },
         SaveRefusedOthersFifo},
        {"own link to an own file", "own.rtf",
         [&](const QString& Path) { ASSERT_EQ(::symlink(Std(secret).c_str(), Std(Path).c_str()), 0); },
         nullptr},
    };
    for (const auto& row : rows) {
        for (bool html : {false, true}) {
            for (bool window : {false, true}) {
                SCOPED_TRACE(std::string(row.Name) + (html ? ", html" : ", rtf") +
                             (window ? ", window" : ", quillo-cli"));
                WriteFile(secret, OldContent, 0600);
                const QString path = root + QLatin1Char('/') + QLatin1String(row.Leaf);
                QFile::remove(path);
                row.Make(path);
                struct stat link {
                };
                ASSERT_EQ(::lstat(Std(path).c_str(), &link), 0);
                const int reader = S_ISFIFO(link.st_mode)
                                       ? ::open(Std(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                                       : -1;
                const TKind before = KindOf(path);
                const QStringList namesBefore = Names(root);

                QString error;
                if (window) {
                    TWindow w;
                    const QStringList shown = w.Save(path, html);
                    EXPECT_LE(shown.size(), 1);
                    error = shown.join(QLatin1Char('\n'));
                } else {
                    const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
                    const TSaveRun run =
                        RunCli({QStringLiteral("check-ip"), QStringLiteral("1.2.3.4"),
                                html ? QStringLiteral("--html") : QStringLiteral("--rtf"), path},
                               out);
                    ::close(out);
                    EXPECT_EQ(run.Code, row.Refusal ? 4 : 0);
                    error = QString::fromLocal8Bit(run.Err).trimmed();
                }
                if (reader >= 0) {
                    EXPECT_EQ(ReadFd(reader), QByteArray()) << "the FIFO's reader gets nothing";
                    ::close(reader);
                }
                struct stat linkAfter {
                };
                ASSERT_EQ(::lstat(Std(path).c_str(), &linkAfter), 0);
                EXPECT_EQ(linkAfter.st_ino, link.st_ino) << "the name saved to is the same entry";
                EXPECT_EQ(Names(root), namesBefore) << "nothing is left beside it";
                if (row.Refusal) {
                    EXPECT_EQ(error, QString::fromStdString(CannotCreateFileMessage(Std(path), row.Refusal)));
                    EXPECT_EQ(ReadFile(secret), OldContent);
                    EXPECT_EQ(KindOf(path), before);
                } else {
                    EXPECT_EQ(error, QString());
                    EXPECT_TRUE(IsReport(ReadFile(secret), html));
                    EXPECT_EQ(KindOf(secret).Permissions, mode_t(0600));
                }
            }
        }
    }
}
