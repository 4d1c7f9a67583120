#pragma once
// A folder as /tmp is (sticky, writable by every user, root's) on a tmpfs of its own,
// for saving tests that need another user's links and FIFOs in a shared folder. The
// tmpfs is mounted in a private mount namespace of the calling thread (and the quillo-cli
// children it starts), with device files disabled, and the thread gets a host-name
// namespace of its own, so that a save that wrongly reaches the host name setting
// changes nothing outside. The destructor returns the thread to the machine's
// namespaces; the tmpfs goes with the private one.
#include <string>
#include <sys/types.h>

class TSharedFolder
{
  public:
    TSharedFolder();
    ~TSharedFolder();
    TSharedFolder(const TSharedFolder&) = delete;
    TSharedFolder& operator=(const TSharedFolder&) = delete;

    // False where namespaces or mounts are not permitted here; Why says what failed.
    bool Ready() const { return FReady; }
    const std::string& Why() const { return FWhy; }
    const std::string& Path() const { return FPath; }

    // The other user: nobody, or (where the system has none) a user id nobody uses.
    static uid_t OtherUser();
    static gid_t OtherGroup();

  private:
    bool FReady = false;
    std::string FWhy, FPath;
    int FMounts = -1, FNames = -1, FWorkingFolder = -1; // the namespaces and folder to return to
    bool FMounted = false;
};
