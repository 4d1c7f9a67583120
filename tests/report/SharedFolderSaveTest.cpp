// Saving as root into a shared folder (sticky and writable by all, as /tmp), where
// another user may have left a link or a FIFO for whoever saves next: the rules hold
// whatever the system's own protections are set to, a refusal says why, and a refused
// save touches nothing at all.
#include "report/ReportFile.h"
#include "support/SharedFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{

const std::string Report = "{\\rtf1 the report}\r\n";

// One entry of the shared tmpfs as it stands: kind, owner, mode, inode, and a file's
// content or a link's text.
struct TEntry {
    mode_t Type = 0;
    uid_t Owner = 0;
    mode_t Mode = 0;
    ino_t Inode = 0;
    std::string Data;
    bool operator==(const TEntry&) const = default;
};

std::map<std::string, TEntry> Tree(const std::string& Root)
{
    std::map<std::string, TEntry> tree;
    for (const auto& e : std::filesystem::recursive_directory_iterator(Root)) {
        struct stat st {
        };
        if (::lstat(e.path().c_str(), &st) != 0)
            continue;
        TEntry entry{st.st_mode & S_IFMT, st.st_uid, st.st_mode & 07777, st.st_ino, {}};
        if (S_ISREG(st.st_mode)) {
            std::ifstream in(e.path(), std::ios::binary);
            entry.Data.assign(std::istreambuf_iterator<char>(in), {});
        } else if (S_ISLNK(st.st_mode)) {
            entry.Data = std::filesystem::read_symlink(e.path()).string();
        }
        tree[e.path().lexically_relative(Root).string()] = entry;
    }
    return tree;
}

std::string HostName()
{
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// The makers of a row's entries; each gives its path, owned by Owner.
std::string Link(const std::string& Text, const std::string& Path, uid_t Owner)
{
    EXPECT_EQ(::symlink(Text.c_str(), Path.c_str()), 0) << Path;
    EXPECT_EQ(::lchown(Path.c_str(), Owner, gid_t(-1)), 0) << Path;
    return Path;
}

std::string File(const std::string& Path, const std::string& Content, uid_t Owner, mode_t Mode)
{
    std::ofstream(Path, std::ios::binary) << Content;
    EXPECT_EQ(::chown(Path.c_str(), Owner, gid_t(-1)), 0) << Path;
    EXPECT_EQ(::chmod(Path.c_str(), Mode), 0) << Path;
    return Path;
}

std::string Folder(const std::string& Path, uid_t Owner, gid_t Group, mode_t Mode)
{
    EXPECT_EQ(::mkdir(Path.c_str(), 0700), 0) << Path;
    EXPECT_EQ(::chown(Path.c_str(), Owner, Group), 0) << Path;
    EXPECT_EQ(::chmod(Path.c_str(), Mode), 0) << Path;
    return Path;
}

std::string Fifo(const std::string& Path, uid_t Owner)
{
    EXPECT_EQ(::mkfifo(Path.c_str(), 0666), 0) << Path;
    EXPECT_EQ(::chown(Path.c_str(), Owner, gid_t(-1)), 0) << Path;
    return Path;
}

// A device node, or an empty name where this system does not let the test make one.
std::string Device(const std::string& Path, mode_t Kind, unsigned Major)
{
    return ::mknod(Path.c_str(), Kind | 0666, makedev(Major, 0)) == 0 ? Path : std::string();
}

struct TRow {
    const char* Name;
    // Makes the row's entries under the shared folder R and gives the name to save to.
    std::function<std::string(const std::string& R)> Make;
    const char* Refusal = nullptr; // nullptr: the save succeeds
    std::string Receives;          // saved: the file (under R) that then holds the report
    std::string Reader;            // a FIFO (under R) with a reader during the save
};

} // namespace

// The folder is root's and open to all; "root-only" is a root folder of 0700 holding a
// secret, "nobodys" a shared folder of the other user, "group" a shared folder of a group.
TEST(SharedFolderSave, OthersLinksFifosAndFilesAreRefusedOwnLinksWork)
{
    const TSharedFolder shared;
    if (!shared.Ready())
        GTEST_SKIP() << "needs a private tmpfs: " << shared.Why();
    ASSERT_EQ(::geteuid(), 0u) << "the shared folder is root's; the rules are checked as root saves";
    const uid_t other = TSharedFolder::OtherUser();
    const std::string R = shared.Path();
    Folder(R + "/root-only", 0, 0, 0700);
    File(R + "/root-only/secret", "root's secret\n", 0, 0600);
    Folder(R + "/nobodys", other, TSharedFolder::OtherGroup(), 01777);
    Folder(R + "/group", 0, TSharedFolder::OtherGroup(), 01770);

    const std::string hostSetting = "/proc/sys/kernel/hostname";
    const std::vector<TRow> rows = {
        {"another user's link to a root-only file",
         [&](auto R) { return Link(R + "/root-only/secret", R + "/a.rtf", other); },
         SaveRefusedOthersLink,
         {},
         {}},
        {"another user's link into a root-only folder",
         [&](auto R) { return Link("root-only/new.rtf", R + "/b.rtf", other); },
         SaveRefusedOthersLink,
         {},
         {}},
        {"another user's link to the host name setting",
         [&](auto R) { return Link(hostSetting, R + "/c.rtf", other); },
         SaveRefusedOthersLink,
         {},
         {}},
        {"another user's link as a folder on the way",
         [&](auto R) { return Link(R + "/root-only", R + "/d", other) + "/new.rtf"; },
         SaveRefusedOthersLink,
         {},
         {}},
        {"another user's FIFO, read",
         [&](auto R) { return Fifo(R + "/e.rtf", other); },
         SaveRefusedOthersFifo,
         {},
         "e.rtf"},
        {"another user's file",
         [&](auto R) { return File(R + "/f.rtf", "theirs\n", other, 0666); },
         SaveRefusedOthersFile,
         {},
         {}},
        {"another user's file in a group's shared folder",
         [&](auto R) { return File(R + "/group/g.rtf", "theirs\n", other, 0664); },
         SaveRefusedOthersFile,
         {},
         {}},
        {"own link to the host name setting, in an own folder",
         [&](auto R) { return Link(hostSetting, R + "/root-only/h.rtf", 0); },
         SaveRefusedKernelFiles,
         {},
         {}},
        {"the host name setting by its name",
         [&](auto) { return hostSetting; },
         SaveRefusedKernelFiles,
         {},
         {}},
        {"a block device node",
         [&](auto R) { return Device(R + "/root-only/disk", S_IFBLK, 240); },
         SaveRefusedBlockDevice,
         {},
         {}},
        {"a character device that is no sink",
         [&](auto R) { return Device(R + "/root-only/port", S_IFCHR, 240); },
         SaveRefusedDevice,
         {},
         {}},

        {"own link in an own folder",
         [&](auto R) {
             File(R + "/root-only/real.rtf", "old report\n", 0, 0640);
             return Link("real.rtf", R + "/root-only/i.rtf", 0);
         },
         nullptr,
         "root-only/real.rtf",
         {}},
        {"own link in the shared folder",
         [&](auto R) { return Link("root-only/j.rtf", R + "/j.rtf", 0); },
         nullptr,
         "root-only/j.rtf",
         {}},
        {"the folder owner's link in the folder owner's shared folder",
         [&](auto R) { return Link("../root-only/k.rtf", R + "/nobodys/k.rtf", other); },
         nullptr,
         "root-only/k.rtf",
         {}},
        {"own file in the shared folder",
         [&](auto R) { return File(R + "/l.rtf", "old\n", 0, 0644); },
         nullptr,
         "l.rtf",
         {}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string name = row.Make(R);
        if (name.empty()) {
            std::cout << "[ NOTE     ] no device nodes can be made here: \"" << row.Name << "\" left out\n";
            continue;
        }
        const int reader = row.Reader.empty()
                               ? -1
                               : ::open((R + "/" + row.Reader).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const auto before = Tree(R);
        const std::string hostName = HostName();

        std::string error;
        const bool saved = SaveReportFile(name, Report, &error);

        auto after = Tree(R);
        EXPECT_EQ(HostName(), hostName);
        if (reader >= 0) {
            char got[256];
            const ssize_t n = ::read(reader, got, sizeof got);
            EXPECT_LE(n, 0) << "the FIFO's reader got " << n << " bytes";
            ::close(reader);
        }
        if (row.Refusal) {
            EXPECT_FALSE(saved);
            EXPECT_EQ(error, CannotCreateFileMessage(name, row.Refusal));
            EXPECT_TRUE(after == before) << "a refused save touches nothing";
            continue;
        }
        EXPECT_TRUE(saved) << error;
        ASSERT_TRUE(after.count(row.Receives));
        const TEntry got = after[row.Receives];
        EXPECT_EQ(got.Type, mode_t(S_IFREG));
        EXPECT_EQ(got.Data, Report);
        if (before.count(row.Receives)) {
            EXPECT_EQ(got.Mode, before.at(row.Receives).Mode);
            EXPECT_EQ(got.Owner, before.at(row.Receives).Owner);
        }
        // Everything else, the link saved through above all, is as it was.
        auto rest = before;
        rest.erase(row.Receives);
        after.erase(row.Receives);
        EXPECT_TRUE(after == rest) << "only the target changed; a link stays a link";
    }
}
