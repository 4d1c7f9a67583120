#include "version/VersionRecord.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace
{
const std::vector<std::string> NamedKeys = {
    "Comments",        "CompanyName",      "FileDescription", "InternalName", "LegalCopyright",
    "LegalTrademarks", "OriginalFilename", "ProductName",     "SpecialBuild", "PrivateBuild"};

std::string Self()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

struct TTempDir {
    std::filesystem::path Path;
    TTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillo-version-XXXXXX").string();
        Path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TTempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    std::string FilePath(const std::string& Name) const { return (Path / Name).string(); }
};

void Write(const std::string& Path, const std::string& Bytes)
{
    std::ofstream out(Path, std::ios::binary);
    out.write(Bytes.data(), std::streamsize(Bytes.size()));
}

std::string ReadFirst(const std::string& Path, size_t Count)
{
    std::ifstream in(Path, std::ios::binary);
    std::string bytes(Count, '\0');
    in.read(bytes.data(), std::streamsize(Count));
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

void ExpectEverythingEmpty(const TVersionInfo& v, const std::string& Why)
{
    EXPECT_FALSE(v.Valid()) << Why;
    EXPECT_EQ(v.FileVersion(), "") << Why;
    EXPECT_EQ(v.ProductVersion(), "") << Why;
    EXPECT_EQ(v.Translation(), "") << Why;
    EXPECT_EQ(v.FileVersionNumber(), 0u) << Why;
    EXPECT_EQ(v.VersionNumber(), 0u) << Why;
    for (const std::string& k : NamedKeys)
        EXPECT_EQ(v.GetVerValue(k), "") << Why << " " << k;
}
} // namespace

// The build puts the project's record into every executable, this test's included.
TEST(VersionInfo, OwnExecutableCarriesTheProjectRecord)
{
    TVersionInfo v(Self());
    ASSERT_TRUE(v.Valid());
    EXPECT_EQ(v.FileVersion(), "1.0.0.0");
    EXPECT_EQ(v.ProductVersion(), "1.0.0.0");
    EXPECT_EQ(v.FileVersion(), QUILLO_VERSION);
    EXPECT_EQ(v.Translation(), "040904E4");
    EXPECT_EQ(v.CompanyName(), "Tavish Electronics");
    EXPECT_EQ(v.ProductName(), "Quillo");
    EXPECT_EQ(v.InternalName(), "test_version");
    EXPECT_EQ(v.OriginalFilename(), "test_version");
    EXPECT_FALSE(v.FileDescription().empty());
    EXPECT_FALSE(v.LegalCopyright().empty());
    EXPECT_EQ(v.SpecialBuild(), "");
    EXPECT_EQ(v.FileVersionNumber(), 0x0001000000000000ull);
    EXPECT_EQ(v.VersionNumber(), 0x00010000u);
    EXPECT_TRUE(v.FileDate().has_value());
}

TEST(VersionInfo, FilesWithoutARecordAnswerEmpty)
{
    TTempDir dir;
    ASSERT_FALSE(dir.Path.empty());
    // Not ELF at all.
    const std::string text = dir.FilePath("notes.txt");
    Write(text, "QUILLO-VERSION-RECORD 1\n\\FileVersion=1.2.3.4\n");
    // An ELF cut short: the section headers at its end are gone.
    const std::string cut = dir.FilePath("cut");
    Write(cut, ReadFirst(Self(), 8192));
    ASSERT_EQ(std::filesystem::file_size(cut), 8192u);
    // An ELF header claiming a huge section table far beyond the file.
    std::string header = ReadFirst(Self(), 64);
    header[0x3C] = char(0xFF);
    header[0x3D] = char(0xFF);
    const std::string lying = dir.FilePath("lying");
    Write(lying, header);

    for (const std::string& f : {std::string(FIXTURE_NoRecord), dir.FilePath("missing"), text, cut, lying,
                                 std::string(), dir.Path.string()})
        ExpectEverythingEmpty(TVersionInfo(f), f);
    EXPECT_FALSE(TVersionInfo(dir.FilePath("missing")).FileDate().has_value());
}

TEST(VersionInfo, StringTableWithoutFileVersionFallsBackToTheFixedPart)
{
    TVersionInfo v((FIXTURE_NoFileVersion));
    ASSERT_TRUE(v.Valid());
    EXPECT_EQ(v.FileVersion(), "2.5.0.17");
    EXPECT_EQ(v.ProductVersion(), "2.5.0.0");
    EXPECT_EQ(v.CompanyName(), "Fixture Works");
    EXPECT_EQ(v.FileVersionNumber(), (2ull << 48) | (5ull << 32) | 17ull);
    EXPECT_EQ(v.VersionNumber(), (2u << 16) | 5u);
}

TEST(VersionInfo, RecordWithoutTranslationHasNoNamedStrings)
{
    TVersionInfo v((FIXTURE_NoTranslation));
    ASSERT_TRUE(v.Valid());
    EXPECT_EQ(v.Translation(), "");
    for (const std::string& k : NamedKeys)
        EXPECT_EQ(v.GetVerValue(k), "") << k;
    // The string table's 9.9.9.9 cannot be reached without a translation.
    EXPECT_EQ(v.FileVersion(), "3.1.4.1");
    EXPECT_EQ(v.ProductVersion(), "3.1.0.0");
}

TEST(VersionInfo, OnlyTheFirstTranslationCounts)
{
    TVersionInfo v((FIXTURE_TwoTranslations));
    EXPECT_EQ(v.Translation(), "040704B0");
    EXPECT_EQ(v.ProductName(), "Fixture de");
    EXPECT_EQ(v.FileVersion(), "1.2.3.4 (de)");
    EXPECT_EQ(v.ProductVersion(), "1.2.3.4");
}

TEST(VersionInfo, ReadsEveryElfClassAndByteOrder)
{
    for (const char* f : {FIXTURE_elf32_little, FIXTURE_elf32_big, FIXTURE_elf64_big}) {
        TVersionInfo v(f);
        EXPECT_TRUE(v.Valid()) << f;
        EXPECT_EQ(v.FileVersion(), "7.0.0.1") << f;
        EXPECT_EQ(v.ProductName(), "Layout fixture") << f;
    }
}

TEST(VersionInfo, SettingTheFileNameReadsAgain)
{
    TVersionInfo v((FIXTURE_NoFileVersion));
    EXPECT_EQ(v.FileVersion(), "2.5.0.17");
    v.SetFileName((FIXTURE_NoRecord));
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
    TVersionInfo v((FIXTURE_OneNumberTranslation));
    ASSERT_TRUE(v.Valid());
    EXPECT_EQ(v.Translation(), "");
    for (const std::string& k : NamedKeys)
        EXPECT_EQ(v.GetVerValue(k), "") << k;

    // 65535 is the largest field that reads as it is.
    EXPECT_EQ(v.FileVersion(), "65535.0.65535.1");
    EXPECT_EQ(v.FileVersionNumber(), 0xFFFF'0000'FFFF'0001ull);
    EXPECT_EQ(v.VersionNumber(), 0xFFFF'0000u);
    // 1.65536.2.3: neither 1.0.2.3 nor 2.0.2.3, nor the unreachable string table's 9.9.9.9.
    EXPECT_EQ(v.ProductVersion(), "");
    EXPECT_EQ(v.ProductVersionNumber(), 0u);
}
