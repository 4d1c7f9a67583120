// Every verb that can refuse its input does so the same way: exit code 2, the message on
// standard error and nothing at all on standard output. A real child process each time.
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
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

TCliRun RunCli(const std::vector<std::string>& Args)
{
    std::string cli = QUILLO_CLI_PATH;
    char outPath[] = "/tmp/quillo-cli-out-XXXXXX";
    char errPath[] = "/tmp/quillo-cli-err-XXXXXX";
    const int out = mkstemp(outPath);
    const int err = mkstemp(errPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    std::vector<char*> argv{cli.data()};
    std::vector<std::string> copy = Args;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    TCliRun run;
    pid_t pid = -1;
    if (posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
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

std::string Shown(const std::vector<std::string>& Args)
{
    std::string text = "quillo-cli";
    for (const auto& a : Args)
        text += " '" + a + "'";
    return text;
}
} // namespace

TEST(CliRefusedInput, EveryVerbExits2WithTheMessageOnStandardErrorOnly)
{
    struct TCase {
        std::vector<std::string> Args;
        // The window's message where the window has one; otherwise any text will do.
        std::optional<std::string> Err;
    };
    const TCase cases[] = {
        {{"portscan", "--from", "x"}, "First Port To Scan: \"x\" is not a whole number.\n"},
        {{"portscan", "--from", "1", "--to", "8O"}, "Up to this Port to Scan: \"8O\" is not a whole number.\n"},
        {{"portscan", "--from", "1.5"}, "First Port To Scan: \"1.5\" is not a whole number.\n"},
        {{"portscan", "--choice", "most"}, std::nullopt},
        {{"portscan", "--from"}, std::nullopt},
        {{"ping", ""}, "There is no site to PING.\n"},
        {{"ping", "1.2.3"}, "Ping Ip Not Legal \n"},
        {{"ping", "127.0.0.256"}, "Ping Ip Not Legal \n"},
        {{"ping"}, std::nullopt},
        {{"range", "1.2.3", "1.2.3.4"}, "First Ping Ip Not Legal \n"},
        {{"range", "127.0.0.1", "127.0.0.x"}, "Second Ping Ip Not Legal \n"},
        {{"range", "127.0.0.1"}, std::nullopt},
        {{"lookup", ""}, "There is no name or address to look up.\n"},
        {{"lookup"}, std::nullopt},
        {{"find"}, std::nullopt},
        {{"ports", "extra"}, std::nullopt},
        {{"info", "extra"}, std::nullopt},
        {{"ipconfig", "extra"}, std::nullopt},
        {{"check-ip"}, std::nullopt},
        {{"--version", "extra"}, std::nullopt},
        {{"no-such-verb"}, std::nullopt},
        {{}, std::nullopt},
        {{"ping", "127.0.0.1", "--rtf"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Shown(c.Args));
        const TCliRun run = RunCli(c.Args);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Out, "");
        if (c.Err)
            EXPECT_EQ(run.Err, *c.Err);
        else
            EXPECT_NE(run.Err, "");
    }
}
