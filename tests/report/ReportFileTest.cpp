// Saving a report file: replaced whole, failures named with the system's reason.
#include "report/ReportFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

namespace
{
struct TTempDir {
    std::filesystem::path Path;
    TTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillo-report-XXXXXX").string();
        Path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TTempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
};

std::string ReadAll(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

TEST(ReportFile, ReplacesWholeAndFailsCleanly)
{
    TTempDir dir;
    ASSERT_FALSE(dir.Path.empty());
    const std::string path = (dir.Path / "report.rtf").string();
    ASSERT_TRUE(SaveReportFile(path, std::string(10000, 'x')));
    ASSERT_TRUE(SaveReportFile(path, "short"));
    EXPECT_EQ(ReadAll(path), "short");

    // A folder that is a directory in name only, and a name that is a folder.
    const std::string blocker = (dir.Path / "plain").string();
    ASSERT_TRUE(SaveReportFile(blocker, "x"));
    std::string error;
    EXPECT_FALSE(SaveReportFile(blocker + "/r.rtf", "x", &error));
    EXPECT_EQ(error, "Cannot create file \"" + blocker + "/r.rtf\". Not a directory");
    EXPECT_FALSE(SaveReportFile(dir.Path.string(), "x", &error));
    EXPECT_EQ(error, "Cannot create file \"" + dir.Path.string() + "\". Is a directory");
    EXPECT_FALSE(SaveReportFile("", "x", &error));
    EXPECT_EQ(error, "Cannot create file \"\". No such file or directory");
    // Nothing but the two files is left behind, no temporary file either.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path))
        ++files;
    EXPECT_EQ(files, 2);
}

TEST(ReportFile, HeaderLineNamesTheLeadTheTimeAndTheMaker)
{
    EXPECT_EQ(ReportHeaderLine(SavedOnLead, "1/2/03 4:05:06"),
              "*******  Saved ON 1/2/03 4:05:06  By http://www.example.com/quillo");
    EXPECT_EQ(ReportHeaderLine(PrintedOnLead, "x"),
              "*******  PRINTED ON x  By http://www.example.com/quillo");
    // Date and time through the C++ library: never empty, whatever locale the user has.
    EXPECT_FALSE(LocalDateTimeText(0).empty());
}
