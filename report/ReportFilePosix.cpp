// Saving a report on a POSIX system: see ReportFile.h for what a save promises.
//
// Links are resolved here, one name at a time, rather than by the kernel, so that a
// descriptor of this process (/dev/stdout) is written as the stream it is. The kernel's
// own guards for shared folders (protected_symlinks, protected_fifos and
// protected_regular) then never see the walk, so it applies them itself, at their
// strictest and whatever the system has them set to: whoever saves, root most of all,
// must not be led by another user's link or FIFO in /tmp.
#include "report/ReportFile.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#ifdef __linux__
#include <cstdio>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#endif

namespace
{

std::string SystemReason(int Errno)
{
    return std::strerror(Errno);
}

// A descriptor closed when it goes out of scope.
class TFd
{
  public:
    TFd() = default;
    explicit TFd(int Fd) : FFd(Fd) {}
    TFd(TFd&& Other) noexcept : FFd(std::exchange(Other.FFd, -1)) {}
    TFd& operator=(TFd&& Other) noexcept
    {
        if (this != &Other) {
            Reset();
            FFd = std::exchange(Other.FFd, -1);
        }
        return *this;
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd() { Reset(); }
    int Get() const { return FFd; }
    explicit operator bool() const { return FFd >= 0; }

  private:
    void Reset()
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
    }
    int FFd = -1;
};

// The names of a path in order; empty names ("a//b", a trailing slash) dropped.
void AppendNames(const std::string& Path, std::deque<std::string>& Names)
{
    size_t at = 0;
    while (at <= Path.size()) {
        const size_t slash = Path.find('/', at);
        const size_t end = slash == std::string::npos ? Path.size() : slash;
        if (end > at)
            Names.push_back(Path.substr(at, end - at));
        at = end + 1;
    }
}

// A shared folder: sticky, and writable by every user (or, with GroupToo, by its group),
// as /tmp is. What another user leaves there may be a trap for whoever saves.
bool SharedFolder(const struct stat& Folder, bool GroupToo)
{
    if (!(Folder.st_mode & S_ISVTX))
        return false;
    return (Folder.st_mode & S_IWOTH) || (GroupToo && (Folder.st_mode & S_IWGRP));
}

// An entry of a shared folder that belongs neither to the saving user nor to the folder's
// owner. Links count only in folders every user may write to; FIFOs and files also in
// folders a group may write to.
bool OthersInSharedFolder(const struct stat& Folder, const struct stat& Entry, bool GroupToo)
{
    return SharedFolder(Folder, GroupToo) && Entry.st_uid != ::geteuid() && Entry.st_uid != Folder.st_uid;
}

// A folder of a file system where files are the kernel's settings and interfaces
// (/proc, /sys and the like): a report written there would change the system.
bool KernelFileSystem(int Fd)
{
#ifdef __linux__
    // The file system type numbers the kernel gives for statfs.
    static constexpr unsigned long Kinds[] = {
        0x9fa0,     // proc
        0x62656572, // sysfs
        0x64626720, // debugfs
        0x74726163, // tracefs
        0x73636673, // securityfs
        0x27e0eb,   // cgroup
        0x63677270, // cgroup2
        0x62656570, // configfs
        0xcafe4a11, // bpf
        0xde5e81e4, // efivarfs
        0x6165676c, // pstore
        0xf97cff8c, // selinuxfs
        0x43415d53, // smackfs
        0x42494e4d, // binfmt_misc
        0x65735543, // fusectl
    };
    struct statfs fs {
    };
    if (::fstatfs(Fd, &fs) != 0)
        return false;
    for (unsigned long kind : Kinds)
        if (static_cast<unsigned long>(fs.f_type) == kind)
            return true;
    return false;
#else
    (void)Fd;
    return false;
#endif
}

// A character device a report may go to by name: the memory sinks /dev/null, /dev/zero
// and /dev/full, the caller's controlling terminal (/dev/tty), and a terminal the saving
// user owns. Any other (memory, ports, flash, watchdogs, input devices) could be harmed
// by bytes it did not expect, or by being opened at all.
bool ReportDevice(const struct stat& Status)
{
#ifdef __linux__
    const unsigned kind = major(Status.st_rdev), number = minor(Status.st_rdev);
    if (kind == 1)
        return number == 3 || number == 5 || number == 7;
    if (kind == 5)
        return number == 0;
    const bool terminal = (kind == 4 && number < 64) || (kind >= 136 && kind <= 143);
    return terminal && Status.st_uid == ::geteuid();
#else
    (void)Status;
    return true;
#endif
}

// What a name reaches, found one name at a time from an opened folder.
struct TTarget {
    enum TKind { Missing, Regular, Special, Descriptor, Failed, Refused } Kind = Failed;
    TFd Folder;              // Missing, Regular, Special: the opened folder holding Leaf
    std::string Leaf;        // the entry to create, replace or write to
    struct stat FolderStatus // of Folder
    {
    };
    struct stat Status // Regular, Special: of the entry, as found
    {
    };
    int Errno = 0;                // Failed
    const char* Reason = nullptr; // Refused
    int Own = -1;                 // Descriptor: the descriptor of this process the name leads to
};

TTarget Failed(int Errno)
{
    TTarget t;
    t.Kind = TTarget::Failed;
    t.Errno = Errno ? Errno : EIO;
    return t;
}

TTarget Refused(const char* Reason)
{
    TTarget t;
    t.Kind = TTarget::Refused;
    t.Reason = Reason;
    return t;
}

TFd OpenFolder(int At, const char* Name, struct stat& Status)
{
    TFd fd(::openat(At, Name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd && ::fstat(fd.Get(), &Status) != 0)
        return TFd();
    return fd;
}

// True when Folder is this process's own descriptor folder (/proc/<pid>/fd, reached as
// /proc/self/fd or /dev/fd): a link there stands for a stream this process holds.
bool OwnDescriptorFolder(const struct stat& Folder)
{
    struct stat own {
    };
    return ::stat("/proc/self/fd", &own) == 0 && own.st_dev == Folder.st_dev && own.st_ino == Folder.st_ino;
}

bool DescriptorNumber(const std::string& Leaf, int& Number)
{
    if (Leaf.empty() || Leaf.size() > 9 || Leaf.find_first_not_of("0123456789") != std::string::npos)
        return false;
    Number = std::stoi(Leaf);
    return true;
}

TTarget Resolve(const std::string& Name)
{
    std::deque<std::string> rest;
    AppendNames(Name, rest);
    bool folderOnly = Name.back() == '/'; // "name/" must be a folder
    struct stat folder {
    };
    TFd at = OpenFolder(AT_FDCWD, Name.front() == '/' ? "/" : ".", folder);
    if (!at)
        return Failed(errno);
    int links = 0;
    while (!rest.empty()) {
        const std::string leaf = std::move(rest.front());
        rest.pop_front();
        const bool last = rest.empty();
        struct stat entry {
        };
        if (::fstatat(at.Get(), leaf.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !last)
                return Failed(errno);
            if (folderOnly)
                return Failed(EISDIR); // as creating "name/" fails
            TTarget t;
            t.Kind = TTarget::Missing;
            t.Folder = std::move(at);
            t.FolderStatus = folder;
            t.Leaf = leaf;
            return t;
        }
        if (S_ISLNK(entry.st_mode)) {
            if (++links > 40) // the system's own limit of links on one way
                return Failed(ELOOP);
            int own = -1;
            if (last && DescriptorNumber(leaf, own) && OwnDescriptorFolder(folder)) {
                TTarget t;
                t.Kind = TTarget::Descriptor;
                t.Own = own;
                return t;
            }
            if (OthersInSharedFolder(folder, entry, false))
                return Refused(SaveRefusedOthersLink);
            std::string text(size_t(entry.st_size > 0 ? entry.st_size : 4095) + 1, '\0');
            const ssize_t n = ::readlinkat(at.Get(), leaf.c_str(), text.data(), text.size());
            if (n <= 0 || size_t(n) >= text.size())
                return Failed(n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG);
            text.resize(size_t(n));
            std::deque<std::string> names;
            AppendNames(text, names);
            rest.insert(rest.begin(), names.begin(), names.end());
            if (last && text.back() == '/')
                folderOnly = true;
            if (text.front() == '/') {
                at = OpenFolder(AT_FDCWD, "/", folder);
                if (!at)
                    return Failed(errno);
            }
            continue;
        }
        if (!last) {
            if (!S_ISDIR(entry.st_mode))
                return Failed(ENOTDIR);
            at = OpenFolder(at.Get(), leaf.c_str(), folder);
            if (!at)
                return Failed(errno);
            continue;
        }
        if (S_ISDIR(entry.st_mode))
            return Failed(EISDIR);
        if (folderOnly)
            return Failed(ENOTDIR);
        TTarget t;
        t.Kind = S_ISREG(entry.st_mode) ? TTarget::Regular : TTarget::Special;
        t.Folder = std::move(at);
        t.FolderStatus = folder;
        t.Leaf = leaf;
        t.Status = entry;
        return t;
    }
    return Failed(EISDIR); // the name, or a link's text, ends in a folder ("/", ".", "..")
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

int WriteAndClose(int Fd, const std::string& Bytes)
{
    const int written = WriteAll(Fd, Bytes);
    const int closed = CloseChecked(Fd);
    return written ? written : closed;
}

// A descriptor this process holds: written as a shell's >&N would, which works for a
// socket and gives a pipe's own EPIPE where opening the name anew could not.
int WriteDescriptor(int Own, const std::string& Bytes)
{
    const int fd = ::fcntl(Own, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    struct stat st {
    };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        ::lseek(fd, 0, SEEK_END);
    return WriteAndClose(fd, Bytes);
}

bool SameEntry(const struct stat& A, const struct stat& B)
{
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino && (A.st_mode & S_IFMT) == (B.st_mode & S_IFMT);
}

enum class TSave { Done, Failed, TargetChanged };

// A FIFO, device or socket: written as it is, after what it holds. The entry is opened
// without a mode first, checked to be the one that was judged, and only then opened for
// writing, so nothing swapped in meanwhile is opened for writing (which alone can act
// on some devices).
TSave WriteSpecial(const TTarget& Target, const std::string& Bytes, int& Errno)
{
    // Non-blocking only for the open: a FIFO without a reader is refused (ENXIO) at once.
    constexpr int Flags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    const TFd entry(::openat(Target.Folder.Get(), Target.Leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {
    };
    if (!entry || ::fstat(entry.Get(), &st) != 0) {
        Errno = errno;
        return errno == ENOENT ? TSave::TargetChanged : TSave::Failed;
    }
    if (!SameEntry(st, Target.Status))
        return TSave::TargetChanged;
    int fd = ::open(("/proc/self/fd/" + std::to_string(entry.Get())).c_str(), Flags);
    if (fd < 0 && errno == ENOENT) { // no /proc here: by name, then checked to be the same
        fd = ::openat(Target.Folder.Get(), Target.Leaf.c_str(), Flags | O_NOFOLLOW);
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !SameEntry(st, Target.Status))) {
            ::close(fd);
            return TSave::TargetChanged;
        }
    }
    if (fd < 0) {
        Errno = errno;
        return TSave::Failed;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    Errno = WriteAndClose(fd, Bytes);
    return Errno ? TSave::Failed : TSave::Done;
}

// A name for a temporary file that no other save in this or another process picks.
unsigned Random()
{
    static std::mutex lock;
    static std::mt19937 generator{std::random_device{}()};
    const std::lock_guard<std::mutex> hold(lock);
    return unsigned(generator());
}

// A new file beside the target, created with the permissions a new file gets here.
int CreateTemporary(const TTarget& Target, std::string& Temporary)
{
    const std::string leaf = Target.Leaf.substr(0, 100);
    for (int attempt = 0; attempt < 100; ++attempt) {
        Temporary = "." + leaf + "." + std::to_string(Random()) + ".tmp";
        const int fd = ::openat(Target.Folder.Get(), Temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Puts the temporary file in the target's place. A target that was missing must still
// be missing; one that was a regular file must still be one the saving user may replace.
TSave RenameIntoPlace(const TTarget& Target, const std::string& Temporary, int& Errno)
{
    const int folder = Target.Folder.Get();
#ifdef RENAME_NOREPLACE
    if (Target.Kind == TTarget::Missing) {
        if (::renameat2(folder, Temporary.c_str(), folder, Target.Leaf.c_str(), RENAME_NOREPLACE) == 0)
            return TSave::Done;
        if (errno == EEXIST)
            return TSave::TargetChanged;
        if (errno != EINVAL && errno != ENOSYS) {
            Errno = errno;
            return TSave::Failed;
        }
        // a file system without the flag: checked, then renamed
    }
#endif
    struct stat now {
    };
    if (::fstatat(folder, Target.Leaf.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
        if (Target.Kind == TTarget::Missing || !S_ISREG(now.st_mode) ||
            OthersInSharedFolder(Target.FolderStatus, now, true))
            return TSave::TargetChanged;
    } else if (Target.Kind == TTarget::Regular) {
        return TSave::TargetChanged;
    }
    if (::renameat(folder, Temporary.c_str(), folder, Target.Leaf.c_str()) != 0) {
        Errno = errno;
        return TSave::Failed;
    }
    return TSave::Done;
}

// The atomic save: temporary file, then a rename over the target.
TSave ReplaceRegular(const TTarget& Target, const std::string& Bytes, int& Errno)
{
    std::string temporary;
    const int fd = CreateTemporary(Target, temporary);
    if (fd < 0) {
        Errno = errno;
        return TSave::Failed;
    }
    auto fail = [&](int Code) {
        Errno = Code;
        ::unlinkat(Target.Folder.Get(), temporary.c_str(), 0);
        return TSave::Failed;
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
    const TSave renamed = RenameIntoPlace(Target, temporary, Errno);
    if (renamed != TSave::Done)
        ::unlinkat(Target.Folder.Get(), temporary.c_str(), 0);
    return renamed;
}

// Why Target may not be written, or nullptr when it may.
const char* RefusalOf(const TTarget& Target)
{
    if (Target.Kind == TTarget::Descriptor) {
        // A stream the caller opened and handed over is the caller's choice, but still
        // never a block device or a kernel setting.
        struct stat st {
        };
        if (::fstat(Target.Own, &st) == 0 && S_ISBLK(st.st_mode))
            return SaveRefusedBlockDevice;
        return KernelFileSystem(Target.Own) ? SaveRefusedKernelFiles : nullptr;
    }
    if (KernelFileSystem(Target.Folder.Get()))
        return SaveRefusedKernelFiles;
    const struct stat& st = Target.Status;
    if (Target.Kind == TTarget::Regular && OthersInSharedFolder(Target.FolderStatus, st, true))
        return SaveRefusedOthersFile;
    if (Target.Kind != TTarget::Special)
        return nullptr;
    if (S_ISBLK(st.st_mode))
        return SaveRefusedBlockDevice;
    if (S_ISCHR(st.st_mode) && !ReportDevice(st))
        return SaveRefusedDevice;
    if (S_ISFIFO(st.st_mode) && OthersInSharedFolder(Target.FolderStatus, st, true))
        return SaveRefusedOthersFifo;
    return nullptr;
}

} // namespace

bool SaveReportFile(const std::string& FileName, const std::string& Bytes, std::string* Error)
{
    auto fail = [&](const std::string& Reason) {
        if (Error)
            *Error = CannotCreateFileMessage(FileName, Reason);
        return false;
    };
    auto failErrno = [&](int Errno) { return fail(SystemReason(Errno ? Errno : EIO)); };
    if (FileName.empty() || FileName.find('\0') != std::string::npos)
        return failErrno(ENOENT);
    // A second look when the target changed under the save; then it fails.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const TTarget target = Resolve(FileName);
        if (target.Kind == TTarget::Failed)
            return failErrno(target.Errno);
        if (target.Kind == TTarget::Refused)
            return fail(target.Reason);
        if (const char* refusal = RefusalOf(target))
            return fail(refusal);
        if (target.Kind == TTarget::Descriptor) {
            const int e = WriteDescriptor(target.Own, Bytes);
            return e ? failErrno(e) : true;
        }
        int e = 0;
        const TSave saved = target.Kind == TTarget::Special ? WriteSpecial(target, Bytes, e)
                                                            : ReplaceRegular(target, Bytes, e);
        if (saved == TSave::Done)
            return true;
        if (saved == TSave::Failed)
            return failErrno(e);
    }
    return failErrno(EAGAIN);
}
