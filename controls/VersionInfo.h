#pragma once
// Reads the version record an executable carries (the ELF section .quillo.version,
// written at build time) and answers its values by query path, as "\StringFileInfo\"
// + translation + "\" + name, "\VarFileInfo\Translation", and the fixed part "\FileVersion",
// "\ProductVersion" (a.b.c.d). A file without a record answers empty texts and zeros.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QtGlobal>

class TVersionInfo {
public:
    explicit TVersionInfo(const QString& AFileName);

    QString FileName() const { return FFileName; }
    // Forgets the old record and reads the new file's.
    void SetFileName(const QString& AFileName);
    bool Valid() const { return FValid; }

    // The named string of the first translation; empty when there is none.
    QString GetVerValue(const QString& VerName) const;
    QString Comments() const { return GetVerValue(QStringLiteral("Comments")); }
    QString CompanyName() const { return GetVerValue(QStringLiteral("CompanyName")); }
    QString FileDescription() const { return GetVerValue(QStringLiteral("FileDescription")); }
    QString InternalName() const { return GetVerValue(QStringLiteral("InternalName")); }
    QString LegalCopyright() const { return GetVerValue(QStringLiteral("LegalCopyright")); }
    QString LegalTrademarks() const { return GetVerValue(QStringLiteral("LegalTrademarks")); }
    QString OriginalFilename() const { return GetVerValue(QStringLiteral("OriginalFilename")); }
    QString ProductName() const { return GetVerValue(QStringLiteral("ProductName")); }
    QString SpecialBuild() const { return GetVerValue(QStringLiteral("SpecialBuild")); }
    QString PrivateBuild() const { return GetVerValue(QStringLiteral("PrivateBuild")); }

    // The string "FileVersion" (or "ProductVersion"), else the fixed part as "a.b.c.d".
    QString FileVersion() const;
    QString ProductVersion() const;
    // The first translation as eight upper-case hex digits, language first ("040904E4").
    QString Translation() const;

    // Fixed part as (a << 48 | b << 32 | c << 16 | d); 0 when not valid.
    quint64 FileVersionNumber() const;
    quint64 ProductVersionNumber() const;
    // The most significant half of the file version (a << 16 | b).
    quint32 VersionNumber() const { return quint32(FileVersionNumber() >> 32); }
    // The file's modification time; an invalid QDateTime when the file does not exist.
    QDateTime FileDate() const;

    // The raw query: true and Value set when the record holds Path.
    bool QueryValue(const QString& Path, QString& Value) const;

    // The bytes of the record section in an ELF file; empty when there is none.
    static QByteArray ReadRecordSection(const QString& FileName);

private:
    void Read();
    QString FixedVersionText(const QString& Path) const;
    quint64 FixedVersionNumber(const QString& Path) const;

    QString FFileName;
    bool FValid = false;
    QByteArray FBuffer;              // the whole record as read from the file
    QHash<QString, QString> FValues; // query path -> value
};
