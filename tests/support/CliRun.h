#pragma once
// quillo-cli (or any program) as a user runs it: a real child process, its exit code,
// standard output and standard error.
#include <string>
#include <vector>

struct TCliRun {
    int ExitCode = -1; // -1 when it did not exit by itself
    std::string Out, Err;
};

// How the child is started: as it is, or without any permission to send ICMP echo (a
// network namespace of its own and no CAP_NET_RAW; exit code 77 when that cannot be set
// up here).
enum class TIcmpPermission { AsIs, None };

struct TCliRunOptions {
    TIcmpPermission Icmp = TIcmpPermission::AsIs;
    // Standard output goes to this descriptor instead of being captured (Out stays empty).
    int OutFd = -1;
    // Every file write past this many bytes fails with "File too large" (SIGXFSZ ignored).
    long FileSizeLimit = -1;
    // Standard error is captured into Out together with standard output, as "2>&1".
    bool MergeErr = false;
    // A network namespace of its own and no CAP_NET_BIND_SERVICE: the child is an ordinary
    // user as far as binding the low ports goes (exit code 77 when that cannot be set up).
    bool NoPrivilegedPorts = false;
    // A child still running after this long is killed (ExitCode -1): a hang fails the
    // test instead of stopping the suite.
    int TimeoutSeconds = 120;
};

// Argv[0] is looked up in PATH when it has no slash. Standard input is /dev/null.
TCliRun RunProgram(const std::vector<std::string>& Argv, const TCliRunOptions& Options = {});

// The quillo-cli of this build tree.
const char* CliPath();
TCliRun RunCli(const std::vector<std::string>& Args, const TCliRunOptions& Options = {});
TCliRun RunCli(const std::vector<std::string>& Args, TIcmpPermission Icmp);
