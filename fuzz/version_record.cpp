// The version reader on arbitrary ELF-like files: a record it finds is a stretch of the
// file's own bytes, and what it answers is consistent with its raw queries.
#include "FuzzSupport.h"
#include "version/VersionRecord.h"

#include <QFile>
#include <QTemporaryFile>

namespace
{
// The file every input is written to; removed when the run ends.
QTemporaryFile* file = nullptr;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (!file) {
        file = new QTemporaryFile(QStringLiteral("/tmp/quillo-fuzz-version-XXXXXX"));
        if (!file->open())
            std::abort();
        std::atexit([] { delete file; });
    }
    const QByteArray bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
    file->resize(0);
    file->seek(0);
    file->write(bytes);
    file->flush();

    const std::string name = file->fileName().toStdString();
    const QByteArray record = QByteArray::fromStdString(TVersionInfo::ReadRecordSection(name));
    FUZZ_CHECK(record.isEmpty() || bytes.contains(record));

    const TVersionInfo info(name);
    if (!info.Valid()) {
        FUZZ_CHECK(info.FileVersion().empty() && info.FileVersionNumber() == 0 && info.Translation().empty());
        return 0;
    }
    FUZZ_CHECK(!record.isEmpty());
    // The fixed part and its text agree; a named FileVersion string takes precedence.
    const quint64 number = info.FileVersionNumber();
    std::string named;
    const std::string translation = info.Translation();
    FUZZ_CHECK(translation.empty() || translation.size() == 8);
    if (!translation.empty())
        info.QueryValue("\\StringFileInfo\\" + translation + "\\FileVersion", named);
    if (named.empty() && number != 0)
        FUZZ_CHECK(QString::fromStdString(info.FileVersion()) == QStringLiteral("%1.%2.%3.%4")
                                                                     .arg(number >> 48)
                                                                     .arg((number >> 32) & 0xFFFF)
                                                                     .arg((number >> 16) & 0xFFFF)
                                                                     .arg(number & 0xFFFF));
    if (!named.empty())
        FUZZ_CHECK(info.FileVersion() == named);
    FUZZ_CHECK(info.VersionNumber() == quint32(number >> 32));
    return 0;
}
