#include "net/HostIdentity.h"

#include "net/windows/WideText.h"

#include <windows.h>

TResult<std::string> ComputerName()
{
    // The DNS host name, as gethostname gives it on Linux (not the NetBIOS name).
    DWORD size = 0;
    ::GetComputerNameExW(ComputerNameDnsHostname, nullptr, &size);
    std::wstring name(size > 0 ? size : 1, L'\0');
    if (size == 0 || !::GetComputerNameExW(ComputerNameDnsHostname, name.data(), &size)) {
        const DWORD error = ::GetLastError();
        return TFailure{"The computer name cannot be read: " + SystemErrorText(error),
                        static_cast<int>(error)};
    }
    name.resize(size);
    return Utf8FromWide(name);
}
