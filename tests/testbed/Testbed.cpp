#include "Testbed.h"

#include "net/IcmpAccess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Testbed
{
namespace
{

std::string ScriptDir()
{
    const char* source = std::getenv("QUILLO_SOURCE_DIR");
    return std::string(source ? source : QUILLO_SOURCE_DIR) + "/tests/testbed";
}

struct TChild {
    int ExitCode = -1;
    bool TimedOut = false;
    std::string Output;
};

// Runs Argv with stdout and stderr into a file, waiting at most Limit; a child that
// overruns is killed by its pid.
TChild Run(const std::vector<std::string>& Argv, std::chrono::seconds Limit)
{
    TChild child;
    char outPath[] = "/tmp/quillo-testbed-XXXXXX";
    const int outFd = mkstemp(outPath);
    if (outFd < 0) {
        child.Output = "cannot make a temporary file";
        return child;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, outFd, 2);
    std::vector<char*> argv;
    for (const auto& a : Argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outFd);
    if (rc == 0) {
        const auto end = std::chrono::steady_clock::now() + Limit;
        int status = 0;
        for (;;) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid)
                break;
            if (done < 0 && errno != EINTR)
                break;
            if (std::chrono::steady_clock::now() >= end) {
                child.TimedOut = true;
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!child.TimedOut && WIFEXITED(status))
            child.ExitCode = WEXITSTATUS(status);
    }
    std::ifstream in(outPath);
    std::stringstream text;
    text << in.rdbuf();
    child.Output = text.str();
    unlink(outPath);
    if (rc != 0)
        child.Output += "cannot start " + Argv[0];
    return child;
}

std::string SelfPath()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    return self;
}

std::string CurrentTestFilter()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// The verdict of one test run again in a child: skipped inside, or exactly this one test
// run and passed.
TRunResult Judge(const TChild& Inner, const std::string& Where)
{
    TRunResult result;
    if (Inner.Output.find("[  SKIPPED ]") != std::string::npos) {
        result.Skipped = true;
        result.Message = "skipped " + Where + ":\n" + Inner.Output;
    } else {
        result.Passed = !Inner.TimedOut && Inner.ExitCode == 0 &&
                        Inner.Output.find("[  PASSED  ] 1 test.") != std::string::npos;
        result.Message = (Inner.TimedOut ? "timed out " : "") + Where + ":\n" + Inner.Output;
    }
    return result;
}

} // namespace

bool IcmpPermitted()
{
    return IcmpAccess().Path != TIcmpPath::None;
}

bool InsideIcmpNamespace()
{
    const char* marker = std::getenv("QUILLO_ICMP_NAMESPACE");
    return marker && std::string(marker) == "1";
}

TRunResult RunCurrentTestWithIcmp()
{
    // In there we are root of a user namespace that maps only group 0: the range admits it.
    static const char script[] = "ip link set lo up || exit 77\n"
                                 "echo '0 0' > /proc/sys/net/ipv4/ping_group_range || exit 77\n"
                                 "exec env QUILLO_ICMP_NAMESPACE=1 \"$@\"\n";
    const TChild inner = Run({"unshare", "--user", "--map-root-user", "--net", "--", "sh", "-c", script, "sh",
                              SelfPath(), "--gtest_filter=" + CurrentTestFilter()},
                             std::chrono::seconds(120));
    if (inner.Output.find("[ RUN      ]") == std::string::npos) {
        TRunResult result;
        result.Skipped = true;
        result.Message = "ICMP echo is not permitted here (" + IcmpAccessText(IcmpAccess()) +
                         ") and no private user and network namespace with ping_group_range opened can be "
                         "made:\n" +
                         inner.Output;
        return result;
    }
    return Judge(inner, "inside a private user and network namespace");
}

bool Inside()
{
    const char* name = std::getenv("QUILLO_TESTBED_NS");
    if (!name || std::string(name).rfind("quillo-client-", 0) != 0)
        return false;
    struct stat mine {
    }, named{};
    if (stat("/proc/self/ns/net", &mine) != 0 ||
        stat(("/run/netns/" + std::string(name)).c_str(), &named) != 0)
        return false;
    return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

TRunResult RunCurrentTestInside()
{
    TRunResult result;
    if (geteuid() != 0) {
        result.Skipped = true;
        result.Message = "testbed not available: making network namespaces needs root";
        return result;
    }
    const std::string filter = CurrentTestFilter();
    const std::string tag = "p" + std::to_string(getpid());
    const std::string dir = ScriptDir();

    const TChild up = Run({dir + "/testbed-up.sh", tag}, std::chrono::seconds(60));
    if (up.ExitCode != 0) {
        Run({dir + "/testbed-down.sh", tag}, std::chrono::seconds(30));
        result.Skipped = true;
        result.Message = "testbed not available: network namespaces cannot be made here:\n" + up.Output;
        return result;
    }
    const TChild inner = Run({dir + "/testbed-run.sh", tag, SelfPath(), "--gtest_filter=" + filter},
                             std::chrono::seconds(120));
    Run({dir + "/testbed-down.sh", tag}, std::chrono::seconds(30));
    return Judge(inner, "inside the testbed");
}

} // namespace Testbed

// The ICMP helper of test programs (net/linux/IcmpHelperLink.cpp asks for it): the one
// $QUILLO_ICMP_HELPER names, else the build tree's. Installed programs link no such thing
// and look only beside themselves.
extern "C" const char* QuilloTestIcmpHelperPath()
{
    if (const char* chosen = std::getenv("QUILLO_ICMP_HELPER"); chosen && *chosen)
        return chosen;
    return QUILLO_ICMP_HELPER_BUILD_PATH;
}
