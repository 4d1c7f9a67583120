// quillo-cli check-ip, ping and range as a user runs them: a real child process, its
// exit code, standard output and standard error. Loopback only.
#include "net/PingCommand.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
struct TCliRun {
    int ExitCode = -1;
    std::string Out, Err;
};

std::string ReadAll(const std::string& Path)
{
    std::ifstream in(Path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// How the child is started: as it is, or without any permission to send ICMP echo.
enum class TIcmpPermission { AsIs, None };

// In the child, before exec: a network namespace of its own (its ping_group_range is the
// kernel's empty default) and no CAP_NET_RAW in any set, so neither an ICMP datagram
// socket nor a raw one can be had. Exit code 77 when that cannot be set up here.
void DropIcmpPermission()
{
    if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        _exit(77);
    prctl(PR_CAPBSET_DROP, CAP_NET_RAW, 0, 0, 0); // fails harmlessly when we hold no capability
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) == 0) {
        for (auto& d : data) {
            d.effective &= ~(1u << CAP_NET_RAW);
            d.permitted &= ~(1u << CAP_NET_RAW);
            d.inheritable &= ~(1u << CAP_NET_RAW);
        }
        syscall(SYS_capset, &header, data);
    }
}

TCliRun RunCli(const std::vector<std::string>& Args, TIcmpPermission Permission = TIcmpPermission::AsIs)
{
    std::string cli = QUILLO_CLI_PATH;
    char outPath[] = "/tmp/quillo-cli-out-XXXXXX";
    char errPath[] = "/tmp/quillo-cli-err-XXXXXX";
    const int out = mkstemp(outPath);
    const int err = mkstemp(errPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    std::vector<char*> argv{cli.data()};
    std::vector<std::string> copy = Args;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    TCliRun run;
    pid_t pid = -1;
    if (Permission == TIcmpPermission::None) {
        pid = fork();
        if (pid == 0) {
            dup2(out, 1);
            dup2(err, 2);
            DropIcmpPermission();
            execve(cli.c_str(), argv.data(), environ);
            _exit(127);
        }
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            run.ExitCode = WEXITSTATUS(status);
    } else if (posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status))
            run.ExitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out);
    close(err);
    run.Out = ReadAll(outPath);
    run.Err = ReadAll(errPath);
    unlink(outPath);
    unlink(errPath);
    return run;
}
} // namespace

TEST(CliPing, CheckIpAnswersByExitCodeOnly)
{
    struct TCase {
        std::string Text;
        int ExitCode;
    };
    for (const TCase& c : {TCase{"10.0.0.1", 0}, TCase{" 1 . 2 . 3 . 4 ", 0}, TCase{"1.2.3", 1},
                           TCase{"256.1.1.1", 1}, TCase{"", 1}}) {
        const TCliRun run = RunCli({"check-ip", c.Text});
        EXPECT_EQ(run.ExitCode, c.ExitCode) << '"' << c.Text << '"';
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "");
    }
}

// Blanks around the parts pass the validity rule; the lines and the lookup use the parts
// without them, as the window's four fields hold them.
TEST(CliPing, PingWritesTheCommandsLines)
{
    for (const char* given : {"127.0.0.1", " 127.0.0.1", "127.0.0.1 ", " 127 . 0 . 0 . 1 "}) {
        const TCliRun run = RunCli({"ping", given});
        EXPECT_EQ(run.ExitCode, 0) << '"' << given << "\" " << run.Err;
        EXPECT_TRUE(std::regex_match(run.Out, std::regex("Resolving host '127\\.0\\.0\\.1'\n"
                                                         "Host '127\\.0\\.0\\.1' is 127\\.0\\.0\\.1\n"
                                                         "Sending 56 bytes to 127\\.0\\.0\\.1 \\(127\\.0\\.0\\.1\\)\n"
                                                         "Received 56 bytes from 127\\.0\\.0\\.1 in \\d+ msecs\n")))
            << '"' << given << "\"\n" << run.Out;
    }
}

// 0.0.0.0 (what the public address field shows after a failed fetch) is no host: the
// ping is refused with a status code and the range counts it as silent.
TEST(CliPing, ThisNetworkAddressIsNeverReachable)
{
    const TCliRun ping = RunCli({"ping", "0.0.0.0"});
    EXPECT_EQ(ping.ExitCode, 1);
    EXPECT_EQ(ping.Out, "Resolving host '0.0.0.0'\nHost '0.0.0.0' is 0.0.0.0\nBad Destination\n"
                        "Cannot ping host (0.0.0.0) : Bad Destination. Status = 0\n");
    const TCliRun range = RunCli({"range", "0.0.0.0", "0.0.0.0"});
    EXPECT_EQ(range.ExitCode, 0);
    EXPECT_EQ(range.Out, "Testing For Range of IP\n\n");
}

TEST(CliPing, RangeWritesHeadingAndOkLinesInOrder)
{
    const TCliRun run = RunCli({"range", "127.0.0.253", "1.1.1.255"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "Testing For Range of IP\n\n"
                       "Test Ip  127.0.0.253  Ok\nTest Ip  127.0.0.254  Ok\nTest Ip  127.0.0.255  Ok\n");
}

TEST(CliPing, RefusedInputGoesToStandardErrorWithExitCode2)
{
    struct TCase {
        std::vector<std::string> Args;
        std::string Out, Err;
    };
    const TCase cases[] = {
        {{"ping", ""}, "", "There is no site to PING.\n"},
        {{"ping", "1.2.3"}, "", "Ping Ip Not Legal \n"},
        {{"range", "1.2.3", "1.2.3.4"}, "", "First Ping Ip Not Legal \n"},
        {{"range", "1.2.3.4", "x"}, "", "Second Ping Ip Not Legal \n"},
        // the order is checked after the heading, as in the window
        {{"range", "127.0.0.9", "127.0.0.8"}, "Testing For Range of IP\n\n", "Second Ip is smaller the first Ip \n"},
    };
    for (const auto& c : cases) {
        const TCliRun run = RunCli(c.Args);
        EXPECT_EQ(run.ExitCode, 2) << c.Err;
        EXPECT_EQ(run.Out, c.Out) << c.Err;
        EXPECT_EQ(run.Err, c.Err);
    }
}

// Where no ICMP socket may be opened the range says so once, after its heading, instead of
// listing nothing; the window writes the same line.
TEST(CliPing, RangeSaysSoWhenPingingIsNotPermitted)
{
    const TCliRun run = RunCli({"range", "127.0.0.1", "127.0.0.3"}, TIcmpPermission::None);
    if (run.ExitCode == 77)
        GTEST_SKIP() << "no network namespace may be made here";
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "Testing For Range of IP\n\n" + std::string(PingText::PingNotPermitted) + "\n");
    EXPECT_NE(std::string(PingText::PingNotPermitted).find("net.ipv4.ping_group_range"), std::string::npos);
    EXPECT_NE(std::string(PingText::PingNotPermitted).find("cap_net_raw"), std::string::npos);
}
