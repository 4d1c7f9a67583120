#include "net/HostIdentity.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

TResult<std::string> ComputerName()
{
    char buffer[256] = {};
    // One byte short of the buffer: a truncated name is not always NUL-terminated.
    if (gethostname(buffer, sizeof buffer - 1) != 0) {
        const int error = errno;
        return TFailure{"The computer name cannot be read: " + std::generic_category().message(error), error};
    }
    return std::string(buffer);
}
