#include "version/VersionResource.h"

#include <windows.h>

#include <cstdio>

namespace
{

std::wstring Wide(const std::string& Text)
{
    if (Text.empty())
        return {};
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), wide.data(), size);
    return wide;
}

std::string Narrow(const wchar_t* Text, std::size_t Length)
{
    if (Length == 0)
        return {};
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, Text, static_cast<int>(Length), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, Text, static_cast<int>(Length), text.data(), size, nullptr,
                              nullptr);
    return text;
}

std::string FourFields(DWORD High, DWORD Low)
{
    return std::to_string(HIWORD(High)) + '.' + std::to_string(LOWORD(High)) + '.' +
           std::to_string(HIWORD(Low)) + '.' + std::to_string(LOWORD(Low));
}

} // namespace

bool ReadVersionResource(const std::string& FileName, std::string& Block,
                         std::map<std::string, std::string>& Values)
{
    if (FileName.empty() || FileName.find('\0') != std::string::npos)
        return false;
    const std::wstring file = Wide(FileName);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0)
        return false;
    Block.assign(size, '\0');
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, Block.data())) {
        Block.clear();
        return false;
    }
    void* data = nullptr;
    UINT length = 0;
    if (::VerQueryValueW(Block.data(), L"\\", &data, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(data);
        Values["\\FileVersion"] = FourFields(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
        Values["\\ProductVersion"] = FourFields(fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    }
    if (::VerQueryValueW(Block.data(), L"\\VarFileInfo\\Translation", &data, &length) && length >= 4) {
        // Pairs of 16-bit numbers, language first.
        const auto* words = static_cast<const WORD*>(data);
        std::string list;
        for (UINT i = 0; i + 1 < length / 2; i += 2) {
            char pair[16];
            std::snprintf(pair, sizeof pair, "%04X %04X", unsigned(words[i]), unsigned(words[i + 1]));
            list += (list.empty() ? "" : " ") + std::string(pair);
        }
        Values["\\VarFileInfo\\Translation"] = list;
    }
    return true;
}

bool QueryVersionResource(const std::string& Block, const std::string& Path, std::string& Value)
{
    if (Block.empty() || Path.rfind("\\StringFileInfo\\", 0) != 0)
        return false;
    void* data = nullptr;
    UINT length = 0;
    const std::wstring path = Wide(Path);
    if (!::VerQueryValueW(Block.data(), path.c_str(), &data, &length))
        return false;
    // The length counts characters, the closing NUL among them.
    const auto* text = static_cast<const wchar_t*>(data);
    std::size_t count = length;
    while (count > 0 && text[count - 1] == L'\0')
        --count;
    Value = Narrow(text, count);
    return true;
}

std::string RunningExecutableFile()
{
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 8; ++attempt) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size())
            return Narrow(path.data(), length);
        path.resize(path.size() * 2);
    }
    return {};
}
