#include "version/VersionRecord.h"

#ifdef _WIN32
#include "version/VersionResource.h"
#endif

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

namespace
{
constexpr std::string_view RecordSectionName = ".quillo.version";
constexpr std::string_view RecordHeader = "QUILLO-VERSION-RECORD 1";
// Sizes we accept before reading: a section name table or a record above these is no
// file of ours, and a crafted header must not make us allocate gigabytes.
constexpr std::uint64_t MaxNameTable = 16 * 1024 * 1024;
constexpr std::uint64_t MaxRecord = 1024 * 1024;
constexpr std::uint64_t MaxSections = 1 << 20;

// The ELF fields we need, read at their offsets in the file's byte order.
class TElfReader
{
  public:
    TElfReader(std::ifstream& File, std::uint64_t Size) : FFile(File), FSize(Size) {}

    std::string RecordSection()
    {
        std::string ident;
        if (!ReadAt(0, 16, ident) || ident.compare(0, 4,
                                                   "\x7F"
                                                   "ELF") != 0)
            return {};
        const int cls = ident[4], data = ident[5];
        if ((cls != 1 && cls != 2) || (data != 1 && data != 2))
            return {};
        F64 = cls == 2;
        FLittle = data == 1;

        std::uint64_t shoff, shentsize, shnum, shstrndx;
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

        std::string names;
        if (!Contents(shstrndx, MaxNameTable, names))
            return {};
        for (std::uint64_t i = 1; i < shnum; ++i) {
            std::uint64_t nameOffset;
            if (!Field(i, 0, 4, nameOffset))
                return {};
            if (nameOffset >= names.size())
                continue;
            const char* name = names.data() + nameOffset;
            const size_t room = names.size() - size_t(nameOffset);
            if (::strnlen(name, room) == RecordSectionName.size() &&
                std::string_view(name, RecordSectionName.size()) == RecordSectionName) {
                std::string record;
                if (Contents(i, MaxRecord, record))
                    return record;
                return {};
            }
        }
        return {};
    }

  private:
    bool ReadAt(std::uint64_t Offset, std::uint64_t Length, std::string& Out)
    {
        if (Offset > FSize || Length > FSize - Offset)
            return false;
        FFile.clear();
        if (!FFile.seekg(std::streamoff(Offset)))
            return false;
        Out.assign(size_t(Length), '\0');
        FFile.read(Out.data(), std::streamsize(Length));
        return std::uint64_t(FFile.gcount()) == Length;
    }

    bool Number(std::uint64_t Offset, int Width, std::uint64_t& Value)
    {
        std::string bytes;
        if (!ReadAt(Offset, std::uint64_t(Width), bytes))
            return false;
        Value = 0;
        for (int i = 0; i < Width; ++i) {
            const std::uint64_t b = static_cast<unsigned char>(bytes[size_t(FLittle ? Width - 1 - i : i)]);
            Value = (Value << 8) | b;
        }
        return true;
    }

    // A field of section header Index.
    bool Field(std::uint64_t Index, std::uint64_t Offset, int Width, std::uint64_t& Value)
    {
        if (Index > (FSize - FShoff) / FShentsize)
            return false;
        return Number(FShoff + Index * FShentsize + Offset, Width, Value);
    }

    bool Contents(std::uint64_t Index, std::uint64_t MaxSize, std::string& Out)
    {
        std::uint64_t type, offset, size;
        if (!Field(Index, 4, 4, type) || !Field(Index, F64 ? 24 : 16, F64 ? 8 : 4, offset) ||
            !Field(Index, F64 ? 32 : 20, F64 ? 8 : 4, size))
            return false;
        if (type == 8 /* no bits in the file */ || size > MaxSize)
            return false;
        return ReadAt(offset, size, Out);
    }

    std::ifstream& FFile;
    std::uint64_t FSize;
    std::uint64_t FShoff = 0;
    std::uint64_t FShentsize = 0;
    bool F64 = true;
    bool FLittle = true;
};

bool IsBlank(char C)
{
    return C == ' ' || C == '\t' || C == '\n' || C == '\v' || C == '\f' || C == '\r';
}

std::string_view Trimmed(std::string_view Text)
{
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

// An unsigned number in Base (10 or 16; hex may carry "0x"), blanks around it allowed.
bool ParseUnsigned(std::string_view Text, int Base, std::uint64_t& Value)
{
    Text = Trimmed(Text);
    if (!Text.empty() && Text.front() == '+')
        Text.remove_prefix(1);
    if (Base == 16 && Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X'))
        Text.remove_prefix(2);
    if (Text.empty())
        return false;
    Value = 0;
    for (const char c : Text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (Base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (Base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        if (Value > (UINT64_MAX - std::uint64_t(digit)) / std::uint64_t(Base))
            return false;
        Value = Value * std::uint64_t(Base) + std::uint64_t(digit);
    }
    return true;
}

std::vector<std::string_view> Split(std::string_view Text, char Separator, bool SkipEmpty)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t at = Text.find(Separator);
        const std::string_view part = Text.substr(0, at);
        if (!(SkipEmpty && part.empty()))
            parts.push_back(part);
        if (at == std::string_view::npos)
            return parts;
        Text.remove_prefix(at + 1);
    }
}

// "a.b.c.d" with each field 0..65535; false for anything else.
bool ParseFourFields(const std::string& Text, std::uint64_t& Number)
{
    const std::vector<std::string_view> parts = Split(Trimmed(Text), '.', false);
    if (parts.size() != 4)
        return false;
    Number = 0;
    for (const std::string_view p : parts) {
        std::uint64_t v = 0;
        if (!ParseUnsigned(p, 10, v) || v > 0xFFFF)
            return false;
        Number = (Number << 16) | v;
    }
    return true;
}
} // namespace

TVersionInfo::TVersionInfo(const std::string& AFileName) : FFileName(AFileName)
{
    Read();
}

void TVersionInfo::SetFileName(const std::string& AFileName)
{
    FFileName = AFileName;
    Read();
}

std::string TVersionInfo::ReadRecordSection(const std::string& FileName)
{
    if (FileName.empty())
        return {};
    std::error_code error;
    if (std::filesystem::is_directory(FileName, error))
        return {};
    std::ifstream file(FileName, std::ios::binary);
    if (!file)
        return {};
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0)
        return {};
    return TElfReader(file, std::uint64_t(size)).RecordSection();
}

std::string TVersionInfo::RunningExecutable()
{
#ifdef _WIN32
    return RunningExecutableFile();
#else
    return "/proc/self/exe"; // whatever name or link it was started by
#endif
}

void TVersionInfo::Read()
{
    FValid = false;
    FBuffer.clear();
    FValues.clear();
#ifdef _WIN32
    // Windows: the executable's version resource.
    FValid = ReadVersionResource(FFileName, FBuffer, FValues);
    return;
#endif
    std::string record = ReadRecordSection(FFileName);
    // The section ends with the NUL the build puts after the text.
    while (!record.empty() && record.back() == '\0')
        record.pop_back();
    const std::vector<std::string_view> lines = Split(record, '\n', false);
    if (lines.empty() || lines.front() != RecordHeader)
        return;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0 || line.front() != '\\')
            continue;
        FValues[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
    }
    FBuffer = record;
    FValid = true;
}

bool TVersionInfo::QueryValue(const std::string& Path, std::string& Value) const
{
    if (!FValid)
        return false;
    const auto it = FValues.find(Path);
#ifdef _WIN32
    if (it == FValues.end())
        return QueryVersionResource(FBuffer, Path, Value);
#endif
    if (it == FValues.end())
        return false;
    Value = it->second;
    return true;
}

std::string TVersionInfo::Translation() const
{
    std::string list;
    if (!QueryValue("\\VarFileInfo\\Translation", list))
        return {};
    // Pairs of 16-bit numbers (language, code page); only the first pair counts.
    const std::vector<std::string_view> numbers = Split(list, ' ', true);
    if (numbers.size() < 2)
        return {};
    std::uint64_t language = 0, codePage = 0;
    if (!ParseUnsigned(numbers[0], 16, language) || !ParseUnsigned(numbers[1], 16, codePage) ||
        language > 0xFFFF || codePage > 0xFFFF)
        return {};
    char text[16];
    std::snprintf(text, sizeof text, "%04X%04X", unsigned(language), unsigned(codePage));
    return text;
}

std::string TVersionInfo::GetVerValue(const std::string& VerName) const
{
    if (!FValid)
        return {};
    const std::string translation = Translation();
    if (translation.empty())
        return {};
    std::string value;
    if (!QueryValue("\\StringFileInfo\\" + translation + '\\' + VerName, value))
        return {};
    return value;
}

std::uint64_t TVersionInfo::FixedVersionNumber(const std::string& Path) const
{
    std::string text;
    std::uint64_t number = 0;
    if (!QueryValue(Path, text) || !ParseFourFields(text, number))
        return 0;
    return number;
}

std::string TVersionInfo::FixedVersionText(const std::string& Path) const
{
    std::string text;
    std::uint64_t n = 0;
    // A record without a (readable) fixed part has no version to fall back to.
    if (!QueryValue(Path, text) || !ParseFourFields(text, n))
        return {};
    return std::to_string(n >> 48) + '.' + std::to_string((n >> 32) & 0xFFFF) + '.' +
           std::to_string((n >> 16) & 0xFFFF) + '.' + std::to_string(n & 0xFFFF);
}

std::string TVersionInfo::FileVersion() const
{
    if (!FValid)
        return {};
    const std::string named = GetVerValue("FileVersion");
    return named.empty() ? FixedVersionText("\\FileVersion") : named;
}

std::string TVersionInfo::ProductVersion() const
{
    if (!FValid)
        return {};
    const std::string named = GetVerValue("ProductVersion");
    return named.empty() ? FixedVersionText("\\ProductVersion") : named;
}

std::uint64_t TVersionInfo::FileVersionNumber() const
{
    return FixedVersionNumber("\\FileVersion");
}

std::uint64_t TVersionInfo::ProductVersionNumber() const
{
    return FixedVersionNumber("\\ProductVersion");
}

std::optional<std::filesystem::file_time_type> TVersionInfo::FileDate() const
{
    std::error_code error;
    const auto when = std::filesystem::last_write_time(FFileName, error);
    if (error)
        return std::nullopt;
    return when;
}
