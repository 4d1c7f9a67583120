#include "controls/VersionInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
const QStringList NamedKeys = {"Comments",         "CompanyName",     "FileDescription", "InternalName",
                               "LegalCopyright",   "LegalTrademarks", "OriginalFilename", "ProductName",
                               "SpecialBuild",     "PrivateBuild"};

QString Self() { return QCoreApplication::applicationFilePath(); }

void ExpectEverythingEmpty(const TVersionInfo& v, const QString& Why)
{
    EXPECT_FALSE(v.Valid()) << Why.toStdString();
    EXPECT_EQ(v.FileVersion(), "") << Why.toStdString();
    EXPECT_EQ(v.ProductVersion(), "") << Why.toStdString();
    EXPECT_EQ(v.Translation(), "") << Why.toStdString();
    EXPECT_EQ(v.FileVersionNumber(), 0u) << Why.toStdString();
    EXPECT_EQ(v.VersionNumber(), 0u) << Why.toStdString();
    for (const QString& k : NamedKeys)
        EXPECT_EQ(v.GetVerValue(k), "") << Why.toStdString() << " " << k.toStdString();
}
} // namespace

// The build puts the project's record into every executable, this test's included.
TEST(VersionInfo, OwnExecutableCarriesTheProjectRecord)
{
    TVersionInfo v(Self());
    ASSERT_TRUE(v.Valid());
    EXPECT_EQ(v.FileVersion(), "1.0.0.0");
    EXPECT_EQ(v.ProductVersion(), "1.0.0.0");
    EXPECT_EQ(v.FileVersion(), QStringLiteral(QUILLO_VERSION));
    EXPECT_EQ(v.Translation(), "040904E4");
    EXPECT_EQ(v.CompanyName(), "Tavish Electronics");
    EXPECT_EQ(v.ProductName(), "Quillo");
    EXPECT_EQ(v.InternalName(), "test_controls_version");
    EXPECT_EQ(v.OriginalFilename(), "test_controls_version");
    EXPECT_FALSE(v.FileDescription().isEmpty());
    EXPECT_FALSE(v.LegalCopyright().isEmpty());
    EXPECT_EQ(v.SpecialBuild(), "");
    EXPECT_EQ(v.FileVersionNumber(), 0x0001000000000000ull);
    EXPECT_EQ(v.VersionNumber(), 0x00010000u);
    EXPECT_TRUE(v.FileDate().isValid());
}

TEST(VersionInfo, FilesWithoutARecordAnswerEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Not ELF at all.
    const QString text = dir.filePath("notes.txt");
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("QUILLO-VERSION-RECORD 1\n\\FileVersion=1.2.3.4\n");
    t.close();
    // An ELF cut short: the section headers at its end are gone.
    QFile self(Self());
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    const QString cut = dir.filePath("cut");
    QFile c(cut);
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    c.write(self.read(8192));
    c.close();
    // An ELF header claiming a huge section table far beyond the file.
    QByteArray header = self.peek(64);
    header[0x3C] = char(0xFF);
    header[0x3D] = char(0xFF);
    const QString lying = dir.filePath("lying");
    QFile l(lying);
    ASSERT_TRUE(l.open(QIODevice::WriteOnly));
    l.write(header);
    l.close();

    for (const QString& f : {QStringLiteral(FIXTURE_NoRecord), dir.filePath("missing"), text, cut, lying, QString()})
        ExpectEverythingEmpty(TVersionInfo(f), f);
    EXPECT_FALSE(TVersionInfo(dir.filePath("missing")).FileDate().isValid());
}

TEST(VersionInfo, StringTableWithoutFileVersionFallsBackToTheFixedPart)
{
    TVersionInfo v(QStringLiteral(FIXTURE_NoFileVersion));
    ASSERT_TRUE(v.Valid());
    EXPECT_EQ(v.FileVersion(), "2.5.0.17");
    EXPECT_EQ(v.ProductVersion(), "2.5.0.0");
    EXPECT_EQ(v.CompanyName(), "Fixture Works");
    EXPECT_EQ(v.FileVersionNumber(), (2ull << 48) | (5ull << 32) | 17ull);
    EXPECT_EQ(v.VersionNumber(), (2u << 16) | 5u);
}

TEST(VersionInfo, RecordWithoutTranslationHasNoNamedStrings)
{
    TVersionInfo v(QStringLiteral(FIXTURE_NoTranslation));
    ASSERT_TRUE(v.Valid());
    EXPECT_EQ(v.Translation(), "");
    for (const QString& k : NamedKeys)
        EXPECT_EQ(v.GetVerValue(k), "") << k.toStdString();
    // The string table's 9.9.9.9 cannot be reached without a translation.
    EXPECT_EQ(v.FileVersion(), "3.1.4.1");
    EXPECT_EQ(v.ProductVersion(), "3.1.0.0");
}

TEST(VersionInfo, OnlyTheFirstTranslationCounts)
{
    TVersionInfo v(QStringLiteral(FIXTURE_TwoTranslations));
    EXPECT_EQ(v.Translation(), "040704B0");
    EXPECT_EQ(v.ProductName(), "Fixture de");
    EXPECT_EQ(v.FileVersion(), "1.2.3.4 (de)");
    EXPECT_EQ(v.ProductVersion(), "1.2.3.4");
}

TEST(VersionInfo, ReadsEveryElfClassAndByteOrder)
{
    for (const char* f : {FIXTURE_elf32_little, FIXTURE_elf32_big, FIXTURE_elf64_big}) {
        TVersionInfo v(QString::fromUtf8(f));
        EXPECT_TRUE(v.Valid()) << f;
        EXPECT_EQ(v.FileVersion(), "7.0.0.1") << f;
        EXPECT_EQ(v.ProductName(), "Layout fixture") << f;
    }
}

TEST(VersionInfo, SettingTheFileNameReadsAgain)
{
    TVersionInfo v(QStringLiteral(FIXTURE_NoFileVersion));
    EXPECT_EQ(v.FileVersion(), "2.5.0.17");
    v.SetFileName(QStringLiteral(FIXTURE_NoRecord));
    EXPECT_FALSE(v.Valid());
    EXPECT_EQ(v.FileVersion(), "");
    EXPECT_EQ(v.CompanyName(), "");
    v.SetFileName(Self());
    EXPECT_EQ(v.FileVersion(), "1.0.0.0");
    EXPECT_EQ(v.FileName(), Self());
}

// A translation list holding one number is no translation: nothing is read past the list
// (a code page taken from beyond it would reach the "04090000" strings). A fixed version
// field above 65535 leaves that version unreadable; it never wraps into another number.
TEST(VersionInfo, OneNumberTranslationAndAFieldAbove65535)
{
    TVersionInfo v(QStringLiteral(FIXTURE_OneNumberTranslation));
    ASSERT_TRUE(v.Valid());
    EXPECT_EQ(v.Translation(), "");
    for (const QString& k : NamedKeys)
        EXPECT_EQ(v.GetVerValue(k), "") << k.toStdString();

    // 65535 is the largest field that reads as it is.
    EXPECT_EQ(v.FileVersion(), "65535.0.65535.1");
    EXPECT_EQ(v.FileVersionNumber(), 0xFFFF'0000'FFFF'0001ull);
    EXPECT_EQ(v.VersionNumber(), 0xFFFF'0000u);
    // 1.65536.2.3: neither 1.0.2.3 nor 2.0.2.3, nor the unreachable string table's 9.9.9.9.
    EXPECT_EQ(v.ProductVersion(), "");
    EXPECT_EQ(v.ProductVersionNumber(), 0u);
}
