#include "support/LocalHttpsServer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

std::string ScriptPath()
{
    const char* source = std::getenv("QUILLO_SOURCE_DIR");
    return std::string(source && *source ? source : QUILLO_SOURCE_DIR) +
           "/tests/support/https_echo_server.py";
}

std::string ReadFile(const std::string& Path)
{
    std::ifstream file(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

TLocalHttpsServer::TLocalHttpsServer()
{
    int input[2];
    int output[2];
    if (pipe(input) != 0 || pipe(output) != 0) {
        FStartError = "no pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const std::string script = ScriptPath();
    char python[] = "python3";
    std::vector<char*> argv{python, const_cast<char*>(script.c_str()), nullptr};
    const int spawned = posix_spawnp(&FPid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    FInput = input[1];
    if (spawned != 0) {
        FPid = -1;
        close(output[0]);
        FStartError = "python3 cannot be started";
        return;
    }
    // The server prints its set-up and then "ready"; a failed start closes the pipe early.
    std::FILE* lines = fdopen(output[0], "r");
    char buffer[4096];
    while (lines && std::fgets(buffer, sizeof buffer, lines)) {
        std::istringstream line(buffer);
        std::string word;
        line >> word;
        if (word == "dir") {
            line >> FFolder;
        } else if (word == "ca") {
            line >> FCaFile;
        } else if (word == "port") {
            std::string mode;
            int port = 0;
            line >> mode >> port;
            FPorts[mode] = port;
        } else if (word == "ready") {
            FReady = true;
            break;
        }
    }
    if (lines)
        std::fclose(lines);
    if (!FReady)
        FStartError = "the server did not start: " + script;
}

TLocalHttpsServer::~TLocalHttpsServer()
{
    if (FInput >= 0)
        close(FInput);
    if (FPid > 0) {
        // Closing standard input ends the server; a stuck one is ended after a while.
        for (int i = 0; i < 50; ++i) {
            if (waitpid(FPid, nullptr, WNOHANG) == FPid)
                return;
            usleep(100 * 1000);
        }
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
    }
}

std::string TLocalHttpsServer::Url(const std::string& Mode, const std::string& Host) const
{
    return "https://" + Host + ":" + std::to_string(Port(Mode));
}

int TLocalHttpsServer::Port(const std::string& Mode) const
{
    const auto found = FPorts.find(Mode);
    return found == FPorts.end() ? 0 : found->second;
}

std::vector<std::string> TLocalHttpsServer::Requests(const std::string& Mode) const
{
    const std::string all = ReadFile(FFolder + "/requests-" + Mode);
    std::vector<std::string> requests;
    std::size_t start = 0;
    for (std::size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
        requests.push_back(all.substr(start, end - start));
    return requests;
}

std::vector<std::string> TLocalHttpsServer::ServerNames() const
{
    std::istringstream all(ReadFile(FFolder + "/sni"));
    std::vector<std::string> names;
    for (std::string name; std::getline(all, name);)
        names.push_back(name);
    return names;
}
