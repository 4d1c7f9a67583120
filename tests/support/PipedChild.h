#pragma once
// A child program of a test that holds something (sockets, say) while the test looks: it
// is started with its standard input and output on pipes, its first line of output is read,
// and it ends when the object goes (its input closes; the child is waited for).
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

class TPipedChild
{
  public:
    // Argv[0] is the program's own name as it sees it; the program started is Path.
    TPipedChild(const std::string& Path, std::vector<std::string> Argv)
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<char*> argv;
        for (auto& a : Argv)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&FPid, Path.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        FStdin = in[1];
        if (rc != 0) {
            ::close(out[0]);
            ::close(FStdin);
            throw std::runtime_error("cannot start " + Path);
        }
        // The first line; the child writes nothing more.
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            FirstLine += c;
        ::close(out[0]);
    }
    ~TPipedChild()
    {
        ::close(FStdin);
        int status = 0;
        ::waitpid(FPid, &status, 0);
    }
    TPipedChild(const TPipedChild&) = delete;
    TPipedChild& operator=(const TPipedChild&) = delete;

    pid_t Pid() const { return FPid; }
    std::string FirstLine;

  private:
    pid_t FPid = -1;
    int FStdin = -1;
};
