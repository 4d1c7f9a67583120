// A report saved onto a disk that is full: the message box names the file and the reason,
// the file that was there keeps its old contents, and no half-written file is left.
#include "app/Main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace
{
// Files may grow to Bytes at most while this lives; writing past it fails with EFBIG
// (the signal that would end the process is ignored meanwhile).
class TFileSizeLimit
{
  public:
    explicit TFileSizeLimit(rlim_t Bytes)
    {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit limit = FOld;
        limit.rlim_cur = Bytes;
        FSet = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    bool Set() const { return FSet; }

  private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
    bool FSet = false;
};
} // namespace

TEST(FullDiskSave, ErrorBoxOldFileKeptNoPartialFile)
{
    QTemporaryDir dir;
    for (bool html : {false, true}) {
        SCOPED_TRACE(html ? "html" : "rtf");
        QStringList errors;
        QString answer = dir.filePath(html ? QStringLiteral("log.html") : QStringLiteral("log.rtf"));
        TForm1Services s;
        s.InternetConnected = [] { return false; };
        s.GetLocalHostInfo = [](std::string&, std::string&, std::string&) { return false; };
        s.GetPublicAddress = [](const std::string&) { return std::string("error"); };
        s.ShowError = [&](QWidget*, const QString& Text) { errors << Text; };
        s.TrayAvailable = [] { return false; };
        s.ExecuteSaveDialog = [&](QWidget*, TSaveDialog& Dialog) {
            Dialog.FileName = answer;
            return true;
        };
        TForm1 form(s);
        // A log far larger than the room left.
        for (int i = 0; i < 2000; ++i)
            form.AppendLogLine(
                QStringLiteral("Loc %1 - Rem %2 some more text to fill the file").arg(i).arg(i * 7));

        const QByteArray old = "the report saved before\n";
        {
            QFile f(answer);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        {
            TFileSizeLimit limit(4096);
            ASSERT_TRUE(limit.Set());
            html ? form.Button2Click() : form.Button1Click();
        }
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(answer)))
            << errors[0].toStdString();
        EXPECT_GT(errors[0].size(), QStringLiteral("Cannot create file \"%1\". ").arg(answer).size());
        QFile f(answer);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QFileInfo(answer).fileName()});
        QFile::remove(answer);
    }
}
