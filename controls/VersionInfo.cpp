#include "controls/VersionInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

namespace {
const QByteArray RecordSectionName = QByteArrayLiteral(".quillo.version");
const QByteArray RecordHeader = QByteArrayLiteral("QUILLO-VERSION-RECORD 1");
// Sizes we accept before reading: a section name table or a record above these is no
// file of ours, and a crafted header must not make us allocate gigabytes.
constexpr quint64 MaxNameTable = 16 * 1024 * 1024;
constexpr quint64 MaxRecord = 1024 * 1024;
constexpr quint64 MaxSections = 1 << 20;

// The ELF fields we need, read at their offsets in the file's byte order.
class TElfReader {
public:
    explicit TElfReader(QFile& File) : FFile(File), FSize(quint64(File.size())) {}

    QByteArray RecordSection()
    {
        QByteArray ident;
        if (!ReadAt(0, 16, ident) || !ident.startsWith("\x7F"
                                                       "ELF"))
            return {};
        const int cls = ident[4], data = ident[5];
        if ((cls != 1 && cls != 2) || (data != 1 && data != 2))
            return {};
        F64 = cls == 2;
        FLittle = data == 1;

        quint64 shoff, shentsize, shnum, shstrndx;
        if (!Number(F64 ? 0x28 : 0x20, F64 ? 8 : 4, shoff) || !Number(F64 ? 0x3A : 0x2E, 2, shentsize) ||
            !Number(F64 ? 0x3C : 0x30, 2, shnum) || !Number(F64 ? 0x3E : 0x32, 2, shstrndx))
            return {};
        if (shoff == 0 || shoff >= FSize || shentsize < (F64 ? 64u : 40u))
            return {};
        FShoff = shoff;
        FShentsize = shentsize;
        // Many sections: the real count and name table index sit in section 0.
        if (shnum == 0 && !Field(0, F64 ? 32 : 20, F64 ? 8 : 4, shnum))
            return {};
        if (shstrndx == 0xFFFF && !Field(0, F64 ? 40 : 24, 4, shstrndx))
            return {};
        if (shnum > MaxSections || shstrndx >= shnum)
            return {};

        QByteArray names;
        if (!Contents(shstrndx, MaxNameTable, names))
            return {};
        for (quint64 i = 1; i < shnum; ++i) {
            quint64 nameOffset;
            if (!Field(i, 0, 4, nameOffset))
                return {};
            if (nameOffset >= quint64(names.size()))
                continue;
            const char* name = names.constData() + nameOffset;
            const qsizetype room = names.size() - qsizetype(nameOffset);
            if (qstrnlen(name, size_t(room)) == size_t(RecordSectionName.size()) &&
                RecordSectionName == QByteArray(name, RecordSectionName.size())) {
                QByteArray record;
                if (Contents(i, MaxRecord, record))
                    return record;
                return {};
            }
        }
        return {};
    }

private:
    bool ReadAt(quint64 Offset, quint64 Length, QByteArray& Out)
    {
        if (Offset > FSize || Length > FSize - Offset)
            return false;
        if (!FFile.seek(qint64(Offset)))
            return false;
        Out = FFile.read(qint64(Length));
        return quint64(Out.size()) == Length;
    }

    bool Number(quint64 Offset, int Width, quint64& Value)
    {
        QByteArray bytes;
        if (!ReadAt(Offset, quint64(Width), bytes))
            return false;
        Value = 0;
        for (int i = 0; i < Width; ++i) {
            const quint64 b = quint8(bytes[FLittle ? Width - 1 - i : i]);
            Value = (Value << 8) | b;
        }
        return true;
    }

    // A field of section header Index.
    bool Field(quint64 Index, quint64 Offset, int Width, quint64& Value)
    {
        if (Index > (FSize - FShoff) / FShentsize)
            return false;
        return Number(FShoff + Index * FShentsize + Offset, Width, Value);
    }

    bool Contents(quint64 Index, quint64 MaxSize, QByteArray& Out)
    {
        quint64 type, offset, size;
        if (!Field(Index, 4, 4, type) || !Field(Index, F64 ? 24 : 16, F64 ? 8 : 4, offset) ||
            !Field(Index, F64 ? 32 : 20, F64 ? 8 : 4, size))
            return false;
        if (type == 8 /* no bits in the file */ || size > MaxSize)
            return false;
        return ReadAt(offset, size, Out);
    }

    QFile& FFile;
    quint64 FSize;
    quint64 FShoff = 0;
    quint64 FShentsize = 0;
    bool F64 = true;
    bool FLittle = true;
};

// "a.b.c.d" with each field 0..65535; false for anything else.
bool ParseFourFields(const QString& Text, quint64& Number)
{
    const QStringList parts = Text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    Number = 0;
    for (const QString& p : parts) {
        bool ok = false;
        const uint v = p.toUInt(&ok);
        if (!ok || v > 0xFFFF)
            return false;
        Number = (Number << 16) | v;
    }
    return true;
}
} // namespace

TVersionInfo::TVersionInfo(const QString& AFileName) : FFileName(AFileName) { Read(); }

void TVersionInfo::SetFileName(const QString& AFileName)
{
    FFileName = AFileName;
    Read();
}

QByteArray TVersionInfo::ReadRecordSection(const QString& FileName)
{
    QFile file(FileName);
    if (FileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return TElfReader(file).RecordSection();
}

void TVersionInfo::Read()
{
    FValid = false;
    FBuffer.clear();
    FValues.clear();
    QByteArray record = ReadRecordSection(FFileName);
    // The section ends with the NUL the build puts after the text.
    while (record.endsWith('\0'))
        record.chop(1);
    const QList<QByteArray> lines = record.split('\n');
    if (lines.isEmpty() || lines.first() != RecordHeader)
        return;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || !line.startsWith(QLatin1Char('\\')))
            continue;
        FValues.insert(line.left(eq), line.mid(eq + 1));
    }
    FBuffer = record;
    FValid = true;
}

bool TVersionInfo::QueryValue(const QString& Path, QString& Value) const
{
    if (!FValid)
        return false;
    const auto it = FValues.constFind(Path);
    if (it == FValues.constEnd())
        return false;
    Value = *it;
    return true;
}

QString TVersionInfo::Translation() const
{
    QString list;
    if (!QueryValue(QStringLiteral("\\VarFileInfo\\Translation"), list))
        return {};
    // Pairs of 16-bit numbers (language, code page); only the first pair counts.
    const QStringList numbers = list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (numbers.size() < 2)
        return {};
    bool okLanguage = false, okCodePage = false;
    const uint language = numbers[0].toUInt(&okLanguage, 16);
    const uint codePage = numbers[1].toUInt(&okCodePage, 16);
    if (!okLanguage || !okCodePage || language > 0xFFFF || codePage > 0xFFFF)
        return {};
    return QStringLiteral("%1%2").arg(language, 4, 16, QLatin1Char('0')).arg(codePage, 4, 16, QLatin1Char('0')).toUpper();
}

QString TVersionInfo::GetVerValue(const QString& VerName) const
{
    if (!FValid)
        return {};
    const QString translation = Translation();
    if (translation.isEmpty())
        return {};
    QString value;
    if (!QueryValue(QStringLiteral("\\StringFileInfo\\") + translation + QLatin1Char('\\') + VerName, value))
        return {};
    return value;
}

quint64 TVersionInfo::FixedVersionNumber(const QString& Path) const
{
    QString text;
    quint64 number = 0;
    if (!QueryValue(Path, text) || !ParseFourFields(text, number))
        return 0;
    return number;
}

QString TVersionInfo::FixedVersionText(const QString& Path) const
{
    QString text;
    quint64 n = 0;
    // A record without a (readable) fixed part has no version to fall back to.
    if (!QueryValue(Path, text) || !ParseFourFields(text, n))
        return {};
    return QStringLiteral("%1.%2.%3.%4").arg(n >> 48).arg((n >> 32) & 0xFFFF).arg((n >> 16) & 0xFFFF).arg(n & 0xFFFF);
}

QString TVersionInfo::FileVersion() const
{
    if (!FValid)
        return {};
    const QString named = GetVerValue(QStringLiteral("FileVersion"));
    return named.isEmpty() ? FixedVersionText(QStringLiteral("\\FileVersion")) : named;
}

QString TVersionInfo::ProductVersion() const
{
    if (!FValid)
        return {};
    const QString named = GetVerValue(QStringLiteral("ProductVersion"));
    return named.isEmpty() ? FixedVersionText(QStringLiteral("\\ProductVersion")) : named;
}

quint64 TVersionInfo::FileVersionNumber() const { return FixedVersionNumber(QStringLiteral("\\FileVersion")); }

quint64 TVersionInfo::ProductVersionNumber() const { return FixedVersionNumber(QStringLiteral("\\ProductVersion")); }

QDateTime TVersionInfo::FileDate() const
{
    const QFileInfo info(FFileName);
    return info.exists() ? info.lastModified() : QDateTime();
}
