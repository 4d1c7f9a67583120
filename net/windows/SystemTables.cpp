#include "net/windows/SystemTables.h"

#include "net/windows/WideText.h"

#include <windows.h>

#include <tlhelp32.h>

bool ReadSizedTable(const std::function<unsigned long(void*, unsigned long*)>& Read,
                    std::vector<unsigned char>& Buffer)
{
    unsigned long size = 0;
    Read(nullptr, &size);
    for (int attempt = 0; attempt < 8; ++attempt) {
        Buffer.assign(size + 4096, 0);
        size = static_cast<unsigned long>(Buffer.size());
        const unsigned long rc = Read(Buffer.data(), &size);
        if (rc == NO_ERROR)
            return true;
        if (rc != ERROR_INSUFFICIENT_BUFFER)
            return false;
    }
    return false;
}

bool ReadProcessFileNames(std::unordered_map<std::uint32_t, std::string>& Names)
{
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
        Names[entry.th32ProcessID] = Utf8FromWide(entry.szExeFile);
    ::CloseHandle(snapshot);
    return true;
}
