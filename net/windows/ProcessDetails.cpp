// A process's command line from the system's process information; Windows keeps no rule
// about low ports.
#include "net/ProcessDetails.h"

#include "net/windows/WideText.h"

#include <windows.h>

#include <winternl.h>

#include <vector>

namespace
{

// The information class that gives another process's command line (Windows 8.1 and later).
constexpr PROCESSINFOCLASS CommandLineInformation = static_cast<PROCESSINFOCLASS>(60);

using TQueryProcess = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);

TQueryProcess QueryProcess()
{
    static const TQueryProcess query = [] {
        const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        return ntdll ? reinterpret_cast<TQueryProcess>(
                           reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtQueryInformationProcess")))
                     : nullptr;
    }();
    return query;
}

} // namespace

std::optional<std::string> ReadProcessCommandLine(std::uint32_t Pid)
{
    if (Pid == 0)
        return std::nullopt;
    // Windows keeps one command line, not an argument list: it comes back as one argument.
    if (Pid == ::GetCurrentProcessId())
        return Utf8FromWide(::GetCommandLineW()) + '\0';
    const TQueryProcess query = QueryProcess();
    if (!query)
        return std::nullopt;
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, Pid);
    if (!process)
        return std::nullopt;
    std::optional<std::string> text;
    ULONG size = 0;
    query(process, CommandLineInformation, nullptr, 0, &size);
    if (size >= sizeof(UNICODE_STRING)) {
        std::vector<unsigned char> buffer(size);
        if (NT_SUCCESS(query(process, CommandLineInformation, buffer.data(), size, &size))) {
            const auto* line = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
            text = Utf8FromWide(std::wstring(line->Buffer, line->Length / sizeof(wchar_t)));
            if (!text->empty())
                *text += '\0';
        }
    }
    ::CloseHandle(process);
    return text;
}

// Windows has no privileged ports: any process may bind any port that is free, so there
// is no start to name and no privilege that lifts the rule.
std::optional<int> UnprivilegedPortStart()
{
    return std::nullopt;
}

bool MayBindPrivilegedPorts()
{
    return true;
}
