// Saving a report on Windows: see ReportFile.h for what a save promises. A disk file is
// replaced whole through a temporary file beside it (ReplaceFileW keeps the old file's
// attributes and security); a device or pipe (CON, NUL, \\.\pipe\...) is written directly.
#include "report/ReportFile.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <string>

namespace
{

// "An operation is not supported on a directory." (ERROR_DIRECTORY_NOT_SUPPORTED, which
// older headers lack).
constexpr DWORD DirectoryNotSupported = 336;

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

std::string SystemReason(DWORD Code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, Code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer) {
        const int size =
            ::WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        text.assign(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
        if (size > 0)
            ::WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), text.data(), size, nullptr,
                                  nullptr);
    }
    if (buffer)
        ::LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? "Error " + std::to_string(Code) : text;
}

std::wstring FolderOf(const std::wstring& Path)
{
    const auto slash = Path.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return L".";
    return slash == 0 ? Path.substr(0, 1) : Path.substr(0, slash);
}

std::wstring LeafOf(const std::wstring& Path)
{
    const auto slash = Path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? Path : Path.substr(slash + 1);
}

unsigned Random()
{
    static std::mutex lock;
    static std::mt19937 generator{std::random_device{}()};
    const std::lock_guard<std::mutex> hold(lock);
    return unsigned(generator());
}

DWORD WriteAll(HANDLE File, const std::string& Bytes)
{
    std::size_t done = 0;
    while (done < Bytes.size()) { // every round writes something or ends
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(Bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(File, Bytes.data() + done, chunk, &written, nullptr))
            return ::GetLastError();
        if (written == 0)
            return ERROR_WRITE_FAULT;
        done += written;
    }
    return 0;
}

// What the name reaches now: 0 none, 1 a disk file, 2 a folder, 3 anything else (a
// device such as CON or NUL, a pipe).
int KindOf(const std::wstring& Name)
{
    const DWORD attributes = ::GetFileAttributesW(Name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return 2;
    const HANDLE h =
        ::CreateFileW(Name.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return 0;
        return 1; // there but not ours to open: the replace says why
    }
    const DWORD type = ::GetFileType(h);
    ::CloseHandle(h);
    return type == FILE_TYPE_DISK ? 1 : 3;
}

} // namespace

bool SaveReportFile(const std::string& FileName, const std::string& Bytes, std::string* Error)
{
    auto fail = [&](DWORD Code) {
        if (Error)
            *Error = CannotCreateFileMessage(FileName, SystemReason(Code ? Code : ERROR_WRITE_FAULT));
        return false;
    };
    if (FileName.empty() || FileName.find('\0') != std::string::npos)
        return fail(ERROR_FILE_NOT_FOUND);
    const std::wstring name = Wide(FileName);
    const int kind = KindOf(name);
    if (kind == 2)
        return fail(DirectoryNotSupported);
    if (kind == 3) {
        const HANDLE h = ::CreateFileW(name.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return fail(::GetLastError());
        const DWORD e = WriteAll(h, Bytes);
        ::CloseHandle(h);
        return e ? fail(e) : true;
    }
    // A new file beside the target, then the target replaced by it (or created as it).
    const std::wstring folder = FolderOf(name);
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary =
            folder + L"\\." + LeafOf(name).substr(0, 100) + L"." + std::to_wstring(Random()) + L".tmp";
        file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            return fail(::GetLastError());
    }
    if (file == INVALID_HANDLE_VALUE)
        return fail(ERROR_FILE_EXISTS);
    DWORD e = WriteAll(file, Bytes);
    if (!e && !::FlushFileBuffers(file))
        e = ::GetLastError();
    if (!::CloseHandle(file) && !e)
        e = ::GetLastError();
    if (!e) {
        const bool replaced =
            kind == 1 ? ::ReplaceFileW(name.c_str(), temporary.c_str(), nullptr,
                                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                      : ::MoveFileExW(temporary.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        if (replaced)
            return true;
        e = ::GetLastError();
    }
    ::DeleteFileW(temporary.c_str());
    return fail(e);
}
