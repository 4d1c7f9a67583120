// A process's command line from the system's process information; Windows keeps no rule
// about low ports.
#include "net/ProcessDetails.h"

#include "net/windows/WideText.h"

#include <windows.h>

#include <winternl.h>

#include <cstdio>
#include <vector>

namespace
{

// The information class that gives another process's command line (Windows 8.1 and later).
// The kernel copies the string itself, so a 32-bit process is read like a 64-bit one.
constexpr PROCESSINFOCLASS CommandLineInformation = static_cast<PROCESSINFOCLASS>(60);

using TQueryProcess = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
using TStatusToError = ULONG(NTAPI*)(NTSTATUS);

template <class TCall> TCall NtdllCall(const char* Name)
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll ? reinterpret_cast<TCall>(reinterpret_cast<void*>(::GetProcAddress(ntdll, Name))) : nullptr;
}

TQueryProcess QueryProcess()
{
    static const TQueryProcess query = NtdllCall<TQueryProcess>("NtQueryInformationProcess");
    return query;
}

// Why the command line cannot be read, from a Win32 error code.
TFailure ErrorFailure(DWORD Error)
{
    // OpenProcess refuses a process id that names no process with "the parameter is
    // incorrect"; a process that is ending answers no more queries.
    if (Error == ERROR_INVALID_PARAMETER || Error == ERROR_PROCESS_ABORTED)
        return TFailure{"the process has ended", static_cast<int>(Error)};
    return TFailure{SystemErrorText(Error), static_cast<int>(Error)};
}

// The same from a status of the query.
TFailure StatusFailure(NTSTATUS Status)
{
    constexpr NTSTATUS ProcessIsTerminating = static_cast<NTSTATUS>(0xC000010AL);
    constexpr NTSTATUS InvalidInfoClass = static_cast<NTSTATUS>(0xC0000003L);
    if (Status == ProcessIsTerminating)
        return TFailure{"the process has ended", static_cast<int>(Status)};
    if (Status == InvalidInfoClass)
        return TFailure{"this Windows does not give other processes' command lines (Windows 8.1 and "
                        "later do)",
                        static_cast<int>(Status)};
    static const TStatusToError toError = NtdllCall<TStatusToError>("RtlNtStatusToDosError");
    const DWORD error = toError ? toError(Status) : ERROR_MR_MID_NOT_FOUND;
    if (error == ERROR_MR_MID_NOT_FOUND) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(Status));
        return TFailure{std::string("the system's status ") + code, static_cast<int>(Status)};
    }
    return ErrorFailure(error);
}

} // namespace

TResult<std::string> ReadProcessCommandLine(std::uint32_t Pid)
{
    if (Pid == 0)
        return TFailure{"no process", ERROR_INVALID_PARAMETER};
    // Windows keeps one command line, not an argument list: it comes back as one argument.
    if (Pid == ::GetCurrentProcessId()) {
        std::string own = Utf8FromWide(::GetCommandLineW());
        if (!own.empty())
            own += '\0';
        return own;
    }
    const TQueryProcess query = QueryProcess();
    if (!query)
        return TFailure{"this system has no process information query", ERROR_PROC_NOT_FOUND};
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, Pid);
    if (!process)
        return ErrorFailure(::GetLastError());
    constexpr NTSTATUS LengthMismatch = static_cast<NTSTATUS>(0xC0000004L);
    constexpr NTSTATUS BufferTooSmall = static_cast<NTSTATUS>(0xC0000023L);
    ULONG size = 0;
    NTSTATUS status = query(process, CommandLineInformation, nullptr, 0, &size);
    std::vector<unsigned char> buffer;
    // The first call asks for the size; a line that grows between the calls is asked for again.
    for (int attempt = 0; attempt < 3 && size >= sizeof(UNICODE_STRING); ++attempt) {
        buffer.assign(size, 0);
        status = query(process, CommandLineInformation, buffer.data(), size, &size);
        if (status != LengthMismatch && status != BufferTooSmall)
            break;
    }
    // An ended process keeps its id while anyone holds a handle to it, and answers no query.
    DWORD exitCode = 0;
    const bool ended =
        !NT_SUCCESS(status) && ::GetExitCodeProcess(process, &exitCode) && exitCode != STILL_ACTIVE;
    ::CloseHandle(process);
    if (ended)
        return TFailure{"the process has ended", static_cast<int>(status)};
    if (!NT_SUCCESS(status))
        return StatusFailure(status);
    if (buffer.size() < sizeof(UNICODE_STRING))
        return TFailure{"the system gave no command line", 0};
    const auto* line = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
    std::string text = Utf8FromWide(std::wstring_view(line->Buffer, line->Length / sizeof(wchar_t)));
    if (!text.empty())
        text += '\0';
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
