#include "support/CliRun.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <linux/capability.h>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

std::string ReadAll(const std::string& Path)
{
    std::ifstream in(Path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// In the child, before exec: a network namespace of its own (its ping_group_range is the
// kernel's empty default, its unprivileged port start the kernel's 1024) and Capability in
// no set. Without CAP_NET_RAW neither an ICMP datagram socket nor a raw one can be had;
// without CAP_NET_BIND_SERVICE no port below 1024 can be bound. Both lie in the first word
// of the capability sets.
void DropNetworkPermission(unsigned Capability)
{
    if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        _exit(77);
    prctl(PR_CAPBSET_DROP, Capability, 0, 0, 0); // fails harmlessly when we hold no capability
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) == 0) {
        data[0].effective &= ~(1u << Capability);
        data[0].permitted &= ~(1u << Capability);
        data[0].inheritable &= ~(1u << Capability);
        syscall(SYS_capset, &header, data);
    }
}

} // namespace

TCliRun RunProgram(const std::vector<std::string>& Argv, const TCliRunOptions& Options)
{
    TCliRun run;
    if (Argv.empty())
        return run;
    // Standard output goes to a file (no limit on how much the child may write before it
    // is read); standard error comes through a pipe, so a file size limit cannot cut it.
    char outPath[] = "/tmp/quillo-cli-out-XXXXXX";
    const int out = mkostemp(outPath, O_CLOEXEC);
    int err[2];
    if (out < 0 || pipe2(err, O_CLOEXEC) != 0) {
        if (out >= 0) {
            close(out);
            unlink(outPath);
        }
        return run;
    }
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    std::vector<std::string> copy = Argv;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int outFd = Options.OutFd >= 0 ? Options.OutFd : out;
    const pid_t pid = fork();
    if (pid == 0) { // only async-signal-safe calls until exec
        dup2(devNull, 0);
        dup2(outFd, 1);
        dup2(Options.MergeErr ? outFd : err[1], 2);
        if (Options.FileSizeLimit >= 0) {
            struct sigaction ignore {
            };
            ignore.sa_handler = SIG_IGN;
            sigaction(SIGXFSZ, &ignore, nullptr);
            const rlimit limit{rlim_t(Options.FileSizeLimit), rlim_t(Options.FileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (Options.Icmp == TIcmpPermission::None)
            DropNetworkPermission(CAP_NET_RAW);
        if (Options.NoPrivilegedPorts)
            DropNetworkPermission(CAP_NET_BIND_SERVICE);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(err[1]);
    close(devNull);
    // Standard error while the child runs, within the time allowed; what is left in the
    // pipe once it has ended (a process it started may still hold the pipe open).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Options.TimeoutSeconds);
    // Reads what is there within TimeoutMs; false once the pipe has closed.
    bool errOpen = true;
    auto readErr = [&](int TimeoutMs) {
        pollfd p{err[0], POLLIN, 0};
        if (poll(&p, 1, TimeoutMs) <= 0)
            return false; // nothing (more) for now
        char buffer[4096];
        const ssize_t n = read(err[0], buffer, sizeof buffer);
        if (n > 0)
            run.Err.append(buffer, std::size_t(n));
        else if (n == 0 || errno != EINTR)
            errOpen = false;
        return n > 0;
    };
    int status = 0;
    pid_t ended = pid > 0 ? 0 : -1;
    while (ended == 0 && std::chrono::steady_clock::now() < deadline) {
        if (errOpen)
            readErr(10);
        else
            usleep(10000);
        ended = waitpid(pid, &status, WNOHANG);
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (ended == pid && WIFEXITED(status)) {
        run.ExitCode = WEXITSTATUS(status);
    }
    while (errOpen && readErr(0)) {
    }
    close(err[0]);
    close(out);
    run.Out = ReadAll(outPath);
    unlink(outPath);
    return run;
}

const char* CliPath()
{
    return QUILLO_CLI_PATH;
}

TCliRun RunCli(const std::vector<std::string>& Args, const TCliRunOptions& Options)
{
    std::vector<std::string> argv{CliPath()};
    argv.insert(argv.end(), Args.begin(), Args.end());
    return RunProgram(argv, Options);
}

TCliRun RunCli(const std::vector<std::string>& Args, TIcmpPermission Icmp)
{
    TCliRunOptions options;
    options.Icmp = Icmp;
    return RunCli(Args, options);
}
