// Saving a report on a POSIX system: see ReportFile.h for what a save promises.
#include "report/ReportFile.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace
{

std::string SystemReason(int Errno)
{
    return std::strerror(Errno);
}

std::string FolderOf(const std::string& Path)
{
    const auto slash = Path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : Path.substr(0, slash);
}

std::string LeafOf(const std::string& Path)
{
    const auto slash = Path.rfind('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// A name in the process file system (/proc/self/fd/1, which /dev/stdout and /dev/fd/1
// lead to) stands for an open descriptor or a kernel object, never for a directory
// entry that could be replaced.
bool InProcessFileSystem(const std::string& Folder)
{
#ifdef __linux__
    constexpr long ProcSuperMagic = 0x9fa0;
    struct statfs fs {
    };
    return ::statfs(Folder.c_str(), &fs) == 0 && static_cast<long>(fs.f_type) == ProcSuperMagic;
#else
    (void)Folder;
    return false;
#endif
}

// What a name reaches, with its symbolic links followed one by one.
struct TTarget {
    enum TKind { Missing, Regular, Direct, Directory, Failed } Kind = Failed;
    std::string Path; // Missing, Regular: the directory entry to create or replace
    struct stat Status {
    };
    int Errno = 0;       // Failed
    int Descriptor = -1; // Direct: the descriptor of this process the name leads to
};

// N when Link is this process's /proc/<pid>/fd/N (also reached as /proc/self/fd/N or
// /dev/fd/N): the stream itself is written then, as a shell's >&N would, which works for
// a socket and gives a pipe's own EPIPE where opening the name anew could not.
int OwnDescriptor(const std::string& Link)
{
    char* folder = ::realpath(FolderOf(Link).c_str(), nullptr);
    if (!folder)
        return -1;
    const bool own = std::string(folder) == "/proc/" + std::to_string(::getpid()) + "/fd";
    std::free(folder);
    const std::string leaf = LeafOf(Link);
    if (!own || leaf.empty() || leaf.size() > 9 || leaf.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(leaf);
}

TTarget ResolveTarget(const std::string& Name)
{
    TTarget t;
    std::string path = Name;
    for (int hop = 0; hop < 40; ++hop) { // the system's own limit of links in a row
        struct stat ls {
        };
        if (::lstat(path.c_str(), &ls) != 0) {
            if (errno != ENOENT) {
                t.Errno = errno;
                return t;
            }
            t.Kind = TTarget::Missing; // a missing folder shows when the file is created
            t.Path = path;
            return t;
        }
        if (S_ISLNK(ls.st_mode)) {
            if (InProcessFileSystem(FolderOf(path))) {
                t.Kind = TTarget::Direct;
                t.Descriptor = OwnDescriptor(path);
                return t;
            }
            std::string link(size_t(ls.st_size > 0 ? ls.st_size : 4095) + 1, '\0');
            const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
            if (n <= 0 || size_t(n) >= link.size()) {
                t.Errno = n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG;
                return t;
            }
            link.resize(size_t(n));
            path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
            continue;
        }
        t.Status = ls;
        if (S_ISDIR(ls.st_mode))
            t.Kind = TTarget::Directory;
        else if (S_ISREG(ls.st_mode) && !InProcessFileSystem(FolderOf(path)))
            t.Kind = TTarget::Regular;
        else
            t.Kind = TTarget::Direct;
        t.Path = path;
        return t;
    }
    t.Errno = ELOOP;
    return t;
}

// Writes all of Bytes to Fd; 0 or the errno of the write that failed. A reader that has
// gone away gives EPIPE, never a SIGPIPE that would end the process.
int WriteAll(int Fd, const std::string& Bytes)
{
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    int result = 0;
    const char* p = Bytes.data();
    size_t left = Bytes.size();
    while (left > 0) { // every round writes something or ends
        const ssize_t n = ::write(Fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) { // a stream set non-blocking by its owner: wait as a write would
            pollfd ready{Fd, POLLOUT, 0};
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR)
                continue;
        }
        if (n <= 0) {
            result = n < 0 ? errno : EIO;
            break;
        }
        p += n;
        left -= size_t(n);
    }
    if (result == EPIPE && !sigismember(&previous, SIGPIPE)) {
        const timespec now{};
        sigtimedwait(&pipeSignal, nullptr, &now); // the one this write raised, if it is pending
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return result;
}

int CloseChecked(int Fd)
{
    return ::close(Fd) == 0 || errno == EINTR ? 0 : errno;
}

// A device, FIFO, socket or descriptor: written as it is, after what it holds.
int WriteDirectly(const std::string& Name, const TTarget& Target, const std::string& Bytes)
{
    int fd = -1;
    if (Target.Descriptor >= 0) {
        fd = ::fcntl(Target.Descriptor, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            return errno;
        struct stat st {
        };
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            ::lseek(fd, 0, SEEK_END);
    } else {
        // Non-blocking only for the open: a FIFO without a reader is refused (ENXIO) at once.
        fd = ::open(Name.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return errno;
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    const int written = WriteAll(fd, Bytes);
    const int closed = CloseChecked(fd);
    return written ? written : closed;
}

// A name for a temporary file that no other save in this or another process picks.
unsigned Random()
{
    static std::mutex lock;
    static std::mt19937 generator{std::random_device{}()};
    const std::lock_guard<std::mutex> hold(lock);
    return unsigned(generator());
}

// A new file beside Path, created with the permissions a new file gets here.
int CreateTemporary(const std::string& Path, std::string& Temporary)
{
    const std::string folder = FolderOf(Path);
    const std::string leaf = LeafOf(Path).substr(0, 100);
    for (int attempt = 0; attempt < 100; ++attempt) {
        Temporary = folder + "/." + leaf + "." + std::to_string(Random()) + ".tmp";
        const int fd = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

enum class TReplace { Done, Failed, TargetChanged };

// The atomic save: temporary file, then a rename over Target, which must still be a
// regular file (or still be missing) when the rename is made.
TReplace ReplaceRegular(const TTarget& Target, const std::string& Bytes, int& Errno)
{
    std::string temporary;
    const int fd = CreateTemporary(Target.Path, temporary);
    if (fd < 0) {
        Errno = errno;
        return TReplace::Failed;
    }
    auto fail = [&](int Code) {
        Errno = Code;
        ::unlink(temporary.c_str());
        return TReplace::Failed;
    };
    if (Target.Kind == TTarget::Regular) {
        const struct stat& old = Target.Status;
        if (::fchmod(fd, old.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID)) != 0) {
            const int e = errno;
            ::close(fd);
            return fail(e);
        }
        // The owner too, where this process may give it away (as root); else it is ours.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // not permitted: the new file stays the saving user's
        }
    }
    int e = WriteAll(fd, Bytes);
    if (!e && ::fsync(fd) != 0 && errno != EINVAL)
        e = errno;
    const int closed = CloseChecked(fd);
    if (e || closed)
        return fail(e ? e : closed);

    struct stat now {
    };
    const bool exists = ::lstat(Target.Path.c_str(), &now) == 0;
    if (exists && !S_ISREG(now.st_mode)) {
        ::unlink(temporary.c_str());
        return TReplace::TargetChanged;
    }
    if (::rename(temporary.c_str(), Target.Path.c_str()) != 0)
        return fail(errno);
    return TReplace::Done;
}

} // namespace

bool SaveReportFile(const std::string& FileName, const std::string& Bytes, std::string* Error)
{
    auto fail = [&](int Errno) {
        if (Error)
            *Error = CannotCreateFileMessage(FileName, SystemReason(Errno ? Errno : EIO));
        return false;
    };
    if (FileName.empty())
        return fail(ENOENT);
    const std::string& name = FileName;
    // A second look when the target changed kind under the save; then it fails.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const TTarget target = ResolveTarget(name);
        switch (target.Kind) {
        case TTarget::Failed:
            return fail(target.Errno);
        case TTarget::Directory:
            return fail(EISDIR);
        case TTarget::Direct: {
            const int e = WriteDirectly(name, target, Bytes);
            return e ? fail(e) : true;
        }
        case TTarget::Missing:
        case TTarget::Regular: {
            int e = 0;
            const TReplace r = ReplaceRegular(target, Bytes, e);
            if (r == TReplace::Done)
                return true;
            if (r == TReplace::Failed)
                return fail(e);
            break;
        }
        }
    }
    return fail(EAGAIN);
}
