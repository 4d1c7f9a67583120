#include "support/SharedFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

TSharedFolder::TSharedFolder()
{
    char folder[] = "/tmp/quillo-shared-XXXXXX";
    if (!::mkdtemp(folder)) {
        FWhy = std::string("no temporary folder: ") + std::strerror(errno);
        return;
    }
    FPath = folder;
    FMounts = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    FNames = ::open("/proc/thread-self/ns/uts", O_RDONLY | O_CLOEXEC);
    FWorkingFolder = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (FMounts < 0 || FNames < 0 || FWorkingFolder < 0) {
        FWhy = std::string("the thread's namespaces cannot be opened: ") + std::strerror(errno);
        return;
    }
    if (::unshare(CLONE_NEWNS | CLONE_NEWUTS) != 0) {
        FWhy = std::string("namespaces are not permitted here: ") + std::strerror(errno);
        return;
    }
    FMounted = true; // from here on the destructor returns to the machine's namespaces
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "mode=1777,size=16m") != 0) {
        FWhy = std::string("no tmpfs can be mounted here: ") + std::strerror(errno);
        return;
    }
    FReady = true;
}

TSharedFolder::~TSharedFolder()
{
    if (FMounted) {
        // Leaving the private namespaces drops the tmpfs with everything in it. Threads
        // started meanwhile share this thread's root and working folder, which a change of
        // mount namespace needs to be its own first.
        const bool left = ::unshare(CLONE_FS) == 0 && ::setns(FMounts, CLONE_NEWNS) == 0;
        if (!left)
            ::umount2(FPath.c_str(), MNT_DETACH); // stays in the copy of the machine's mounts
        if (::setns(FNames, CLONE_NEWUTS) != 0) {
            // the copy of the machine's name stays this thread's
        }
        if (::fchdir(FWorkingFolder) != 0) {
            // the folder the test started in is gone: the tests that follow use absolute names
        }
    }
    for (int fd : {FMounts, FNames, FWorkingFolder})
        if (fd >= 0)
            ::close(fd);
    if (!FPath.empty())
        ::rmdir(FPath.c_str());
}

uid_t TSharedFolder::OtherUser()
{
    const passwd* user = ::getpwnam("nobody");
    return user ? user->pw_uid : 65534;
}

gid_t TSharedFolder::OtherGroup()
{
    const passwd* user = ::getpwnam("nobody");
    return user ? user->pw_gid : 65534;
}
