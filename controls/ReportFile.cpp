#include "controls/ReportFile.h"

#include "controls/Maker.h"

#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

QString ReportDateTimeText(const QDateTime& When)
{
    const QLocale locale = QLocale::system();
    const QDateTime local = When.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(local.time(), QLocale::LongFormat);
}

QString ReportHeaderLine(const char* Lead, const QDateTime& When)
{
    return QString::fromLatin1(Lead) + ReportDateTimeText(When) + QStringLiteral("  By ") +
           QStringLiteral(QUILLO_MAKER_WEB_ADDRESS);
}

QString CannotCreateFileMessage(const QString& FileName, const QString& Reason)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, Reason);
}

namespace {
// The system's reason for a folder refusing a new file: QSaveFile's own text names
// the temporary file, which means nothing to the user.
QString FolderReason(const QString& FileName)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(FileName).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    if (::access(dir.constData(), W_OK | X_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}
} // namespace

bool SaveReportFile(const QString& FileName, const QByteArray& Bytes, QString* Error)
{
    auto fail = [&](QString Reason) {
        if (Reason.isEmpty())
            Reason = QStringLiteral("Unknown error");
        if (Error)
            *Error = CannotCreateFileMessage(FileName, Reason);
        return false;
    };
    if (FileName.isEmpty())
        return fail(QString::fromLocal8Bit(std::strerror(ENOENT)));
    if (QFileInfo(FileName).isDir())
        return fail(QString::fromLocal8Bit(std::strerror(EISDIR)));

    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) {
        QString reason = FolderReason(FileName);
        return fail(reason.isEmpty() ? file.errorString() : reason);
    }
    if (file.write(Bytes) != Bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
