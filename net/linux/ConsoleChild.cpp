#include "net/ConsoleChild.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
void CloseFd(int& Fd)
{
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
}

int OpenPidFd(pid_t Pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, Pid, 0);
    return fd < 0 ? -1 : static_cast<int>(fd);
#else
    (void)Pid;
    return -1;
#endif
}

int DecodeStatus(int Status)
{
    if (WIFEXITED(Status))
        return WEXITSTATUS(Status);
    if (WIFSIGNALED(Status))
        return 128 + WTERMSIG(Status);
    return -1;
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
    pid_t FPid = -1;
    int FReadFd = -1;  // our end of the pipe, non-blocking
    int FChildFd = -1; // pidfd: readable once the child has ended (-1 where the kernel lacks it)
    bool FPipeOpen = false;
    bool FEnded = false;
    int FExitCode = -1;
    int FStartError = 0;
};

TConsoleChild::TImpl::~TImpl()
{
    CloseFd(FReadFd);
    if (FPid > 0 && !FEnded) {
        int status = 0;
        while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    CloseFd(FChildFd);
}

bool TConsoleChild::TImpl::Start(const std::vector<std::string>& Argv)
{
    if (Argv.empty() || Argv[0].empty()) {
        FStartError = ENOENT;
        return false;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        FStartError = errno;
        return false;
    }
    // Only our end is non-blocking; the child writes to a blocking pipe as usual.
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors someone opened without close-on-exec (another capture's pipe included)
    // must not keep our pipe or theirs open in this child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    // A window that ignores SIGPIPE or blocks signals must not pass that on.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.reserve(Argv.size() + 1);
    for (const auto& a : Argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // Our copy of the write end goes at once, so the pipe ends when the child's copies do.
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        FStartError = rc;
        return false;
    }
    FPid = pid;
    FReadFd = fds[0];
    FPipeOpen = true;
    FChildFd = OpenPidFd(pid);
    return true;
}

bool TConsoleChild::TImpl::ReadAvailable(std::string& Out, std::size_t MaxBytes)
{
    if (!FPipeOpen)
        return false;
    char buffer[65536];
    std::size_t moved = 0;
    while (moved < MaxBytes) {
        const std::size_t want = std::min(sizeof buffer, MaxBytes - moved);
        const ssize_t n = ::read(FReadFd, buffer, want);
        if (n > 0) {
            Out.append(buffer, static_cast<std::size_t>(n));
            moved += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        // End of the pipe or a failed read: nothing more will come.
        FPipeOpen = false;
        CloseFd(FReadFd);
        return false;
    }
    return true;
}

void TConsoleChild::TImpl::Wait(int TimeoutMs)
{
    pollfd fds[2];
    nfds_t count = 0;
    if (FPipeOpen)
        fds[count++] = pollfd{FReadFd, POLLIN, 0};
    if (!FEnded && FChildFd >= 0)
        fds[count++] = pollfd{FChildFd, POLLIN, 0};
    if (count == 0 && FEnded)
        return;
    // Without a pidfd the child's end is only seen by polling, so the timeout is the poll.
    ::poll(count ? fds : nullptr, count, TimeoutMs);
}

bool TConsoleChild::TImpl::HasEnded()
{
    if (FEnded || FPid <= 0)
        return true;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(FPid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return false;
    FEnded = true;
    if (r == FPid)
        FExitCode = DecodeStatus(status);
    CloseFd(FChildFd);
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
