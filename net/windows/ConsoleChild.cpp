#include "net/ConsoleChild.h"

#include "net/windows/WideText.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{

void CloseHandleOnce(HANDLE& Handle)
{
    if (Handle && Handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(Handle);
    Handle = nullptr;
}

// One argument as the C runtime's command-line parser reads it back: quoted when it
// holds a blank or a quote or is empty, backslashes doubled only before a quote.
void AppendArgument(std::wstring& Line, const std::wstring& Argument)
{
    if (!Line.empty())
        Line += L' ';
    if (!Argument.empty() && Argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        Line += Argument;
        return;
    }
    Line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : Argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            Line.append(backslashes * 2 + 1, L'\\');
        else
            Line.append(backslashes, L'\\');
        backslashes = 0;
        Line += c;
    }
    Line.append(backslashes * 2, L'\\');
    Line += L'"';
}

} // namespace

class TConsoleChild::TImpl
{
  public:
    TImpl() = default;
    TImpl(const TImpl&) = delete;
    TImpl& operator=(const TImpl&) = delete;
    ~TImpl();

    bool Start(const std::vector<std::string>& Argv);
    int StartError() const { return FStartError; }
    bool ReadAvailable(std::string& Out, std::size_t MaxBytes);
    void Wait(int TimeoutMs);
    bool HasEnded();
    int ExitCode() const { return FExitCode; }

  private:
    HANDLE FProcess = nullptr;
    HANDLE FRead = nullptr; // our end of the pipe
    bool FPipeOpen = false;
    bool FEnded = false;
    int FExitCode = -1;
    int FStartError = 0;
    // The console's OEM code page text is decoded to UTF-8 here; a lead byte of a
    // two-byte character that ended one read waits for the next.
    unsigned FCodePage = CP_OEMCP;
    std::string FPartial;
};

TConsoleChild::TImpl::~TImpl()
{
    CloseHandleOnce(FRead);
    if (FProcess && !FEnded)
        ::WaitForSingleObject(FProcess, INFINITE);
    CloseHandleOnce(FProcess);
}

bool TConsoleChild::TImpl::Start(const std::vector<std::string>& Argv)
{
    if (Argv.empty() || Argv[0].empty()) {
        FStartError = ERROR_FILE_NOT_FOUND;
        return false;
    }
    FCodePage = ::GetOEMCP();
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!::CreatePipe(&read, &write, &inherit, 64 * 1024)) {
        FStartError = static_cast<int>(::GetLastError());
        return false;
    }
    // Only the child's end is inherited.
    ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);

    std::wstring line;
    for (const auto& a : Argv)
        AppendArgument(line, WideFromUtf8(a));
    // Exactly these three handles go to the child, none of the others this process holds.
    HANDLE handles[2] = {write, input};
    const DWORD handleCount = input != INVALID_HANDLE_VALUE ? 2 : 1;
    SIZE_T attributeSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
    std::vector<unsigned char> attributeBuffer(attributeSize);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
    const bool listed = ::InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize) &&
                        ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                                    handleCount * sizeof(HANDLE), nullptr, nullptr);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input != INVALID_HANDLE_VALUE ? input : nullptr;
    startup.StartupInfo.hStdOutput = write;
    startup.StartupInfo.hStdError = write;
    if (listed)
        startup.lpAttributeList = attributes;
    PROCESS_INFORMATION process{};
    // No shell: the program is looked up as CreateProcess does (the program's folder, the
    // current folder, the system folders, then PATH).
    const BOOL started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                          CREATE_NO_WINDOW | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0),
                                          nullptr, nullptr, &startup.StartupInfo, &process);
    const DWORD error = ::GetLastError();
    if (listed)
        ::DeleteProcThreadAttributeList(attributes);
    // Our copy of the write end goes at once, so the pipe ends when the child's copies do.
    ::CloseHandle(write);
    if (input != INVALID_HANDLE_VALUE)
        ::CloseHandle(input);
    if (!started) {
        ::CloseHandle(read);
        FStartError = static_cast<int>(error);
        return false;
    }
    ::CloseHandle(process.hThread);
    FProcess = process.hProcess;
    FRead = read;
    FPipeOpen = true;
    return true;
}

bool TConsoleChild::TImpl::ReadAvailable(std::string& Out, std::size_t MaxBytes)
{
    if (!FPipeOpen)
        return false;
    std::string bytes;
    bool open = true;
    while (bytes.size() < MaxBytes) {
        DWORD available = 0;
        if (!::PeekNamedPipe(FRead, nullptr, 0, nullptr, &available, nullptr)) {
            open = false; // ERROR_BROKEN_PIPE: every writer has closed it
            break;
        }
        if (available == 0)
            break;
        char buffer[65536];
        const DWORD want =
            static_cast<DWORD>(std::min<std::size_t>({sizeof buffer, available, MaxBytes - bytes.size()}));
        DWORD got = 0;
        if (!::ReadFile(FRead, buffer, want, &got, nullptr) || got == 0) {
            open = false;
            break;
        }
        bytes.append(buffer, got);
    }
    // Decoded whole characters only: a trailing lead byte waits for its second byte.
    std::string text = FPartial + bytes;
    FPartial.clear();
    if (open && !text.empty() && ::IsDBCSLeadByteEx(FCodePage, static_cast<BYTE>(text.back()))) {
        // A lead byte may itself be the second byte of a pair: count the run of lead bytes.
        std::size_t run = 0;
        for (auto it = text.rbegin();
             it != text.rend() && ::IsDBCSLeadByteEx(FCodePage, static_cast<BYTE>(*it)); ++it)
            ++run;
        if (run % 2 == 1) {
            FPartial = text.substr(text.size() - 1);
            text.pop_back();
        }
    }
    Out += Utf8FromCodePage(text, FCodePage);
    if (!open) {
        FPipeOpen = false;
        CloseHandleOnce(FRead);
    }
    return open;
}

void TConsoleChild::TImpl::Wait(int TimeoutMs)
{
    // An anonymous pipe cannot be waited on: the child's end is waited for in short
    // slices, the pipe looked at between them.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, TimeoutMs));
    for (;;) {
        if (FPipeOpen) {
            DWORD available = 0;
            if (!::PeekNamedPipe(FRead, nullptr, 0, nullptr, &available, nullptr) || available > 0)
                return;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        const DWORD slice = static_cast<DWORD>(std::min<long long>(left.count(), 5));
        if (FEnded || !FProcess) {
            if (!FPipeOpen)
                return;
            ::Sleep(slice);
        } else if (::WaitForSingleObject(FProcess, slice) == WAIT_OBJECT_0) {
            return;
        }
    }
}

bool TConsoleChild::TImpl::HasEnded()
{
    if (FEnded || !FProcess)
        return true;
    if (::WaitForSingleObject(FProcess, 0) != WAIT_OBJECT_0)
        return false;
    FEnded = true;
    DWORD code = 0;
    if (::GetExitCodeProcess(FProcess, &code))
        FExitCode = static_cast<int>(code);
    return true;
}

TConsoleChild::TConsoleChild() : F(std::make_unique<TImpl>()) {}
TConsoleChild::~TConsoleChild() = default;
bool TConsoleChild::Start(const std::vector<std::string>& Argv)
{
    return F->Start(Argv);
}
int TConsoleChild::StartError() const
{
    return F->StartError();
}
bool TConsoleChild::ReadAvailable(std::string& Out, std::size_t MaxBytes)
{
    return F->ReadAvailable(Out, MaxBytes);
}
void TConsoleChild::Wait(int TimeoutMs)
{
    F->Wait(TimeoutMs);
}
bool TConsoleChild::HasEnded()
{
    return F->HasEnded();
}
int TConsoleChild::ExitCode() const
{
    return F->ExitCode();
}
