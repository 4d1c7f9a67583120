#pragma once
// Reads the version record an executable carries (on Linux the ELF section
// .quillo.version, written at build time; on Windows its version resource) and answers its values by query
// path, as "\StringFileInfo\"
// + translation + "\" + name, "\VarFileInfo\Translation", and the fixed part "\FileVersion",
// "\ProductVersion" (a.b.c.d). A file without a record answers empty texts and zeros.
// Texts are UTF-8.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

class TVersionInfo
{
  public:
    explicit TVersionInfo(const std::string& AFileName);

    std::string FileName() const { return FFileName; }
    // Forgets the old record and reads the new file's.
    void SetFileName(const std::string& AFileName);
    bool Valid() const { return FValid; }

    // The named string of the first translation; empty when there is none.
    std::string GetVerValue(const std::string& VerName) const;
    std::string Comments() const { return GetVerValue("Comments"); }
    std::string CompanyName() const { return GetVerValue("CompanyName"); }
    std::string FileDescription() const { return GetVerValue("FileDescription"); }
    std::string InternalName() const { return GetVerValue("InternalName"); }
    std::string LegalCopyright() const { return GetVerValue("LegalCopyright"); }
    std::string LegalTrademarks() const { return GetVerValue("LegalTrademarks"); }
    std::string OriginalFilename() const { return GetVerValue("OriginalFilename"); }
    std::string ProductName() const { return GetVerValue("ProductName"); }
    std::string SpecialBuild() const { return GetVerValue("SpecialBuild"); }
    std::string PrivateBuild() const { return GetVerValue("PrivateBuild"); }

    // The string "FileVersion" (or "ProductVersion"), else the fixed part as "a.b.c.d".
    std::string FileVersion() const;
    std::string ProductVersion() const;
    // The first translation as eight upper-case hex digits, language first ("040904E4").
    std::string Translation() const;

    // Fixed part as (a << 48 | b << 32 | c << 16 | d); 0 when not valid.
    std::uint64_t FileVersionNumber() const;
    std::uint64_t ProductVersionNumber() const;
    // The most significant half of the file version (a << 16 | b).
    std::uint32_t VersionNumber() const { return std::uint32_t(FileVersionNumber() >> 32); }
    // The file's modification time; none when the file does not exist.
    std::optional<std::filesystem::file_time_type> FileDate() const;

    // The raw query: true and Value set when the record holds Path.
    bool QueryValue(const std::string& Path, std::string& Value) const;

    // The file of the running executable, for reading its own record.
    static std::string RunningExecutable();

    // The bytes of the record section in an ELF file; empty when there is none.
    static std::string ReadRecordSection(const std::string& FileName);

  private:
    void Read();
    std::string FixedVersionText(const std::string& Path) const;
    std::uint64_t FixedVersionNumber(const std::string& Path) const;

    std::string FFileName;
    bool FValid = false;
    std::string FBuffer;                        // the whole record as read from the file
    std::map<std::string, std::string> FValues; // query path -> value
};
