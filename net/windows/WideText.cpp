#include "net/windows/WideText.h"

#include <windows.h>

std::wstring WideFromUtf8(std::string_view Text)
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

std::string Utf8FromWide(std::wstring_view Text)
{
    if (Text.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), text.data(), size,
                              nullptr, nullptr);
    return text;
}

std::string Utf8FromCodePage(std::string_view Bytes, unsigned CodePage)
{
    if (Bytes.empty())
        return {};
    // Without MB_ERR_INVALID_CHARS each sequence the page cannot read becomes U+FFFD
    // rather than failing the whole text.
    const int size =
        ::MultiByteToWideChar(CodePage, 0, Bytes.data(), static_cast<int>(Bytes.size()), nullptr, 0);
    if (size <= 0)
        return std::string(Bytes);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CodePage, 0, Bytes.data(), static_cast<int>(Bytes.size()), wide.data(), size);
    return Utf8FromWide(wide);
}

std::string SystemErrorText(unsigned long Code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, Code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer)
        text = Utf8FromWide(std::wstring_view(buffer, length));
    if (buffer)
        ::LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text.empty())
        text = "Error " + std::to_string(Code);
    return text;
}
