#pragma once
// One console child with its standard output and standard error on one pipe, standard
// input from /dev/null (NUL on Windows, where the child gets no window and its OEM code
// page text comes out as UTF-8), run without a shell. The caller reads the pipe without blocking
// and waits on both the pipe and the child's end. The platform's implementation lives in
// its own folder (linux/ConsoleChild.cpp beside this header).
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class TConsoleChild
{
  public:
    TConsoleChild();
    TConsoleChild(const TConsoleChild&) = delete;
    TConsoleChild& operator=(const TConsoleChild&) = delete;
    // Kills nothing: waits for a child still running so that no zombie is left behind.
    ~TConsoleChild();

    // Argv[0] is looked up in PATH unless it holds a slash (on Windows as CreateProcess
    // looks it up). False (with errno, on Windows the system's error code, in StartError)
    // when the pipe could not be made or the program could not be started.
    bool Start(const std::vector<std::string>& Argv);
    int StartError() const;

    // Moves waiting bytes to Out (appended), at most MaxBytes. Returns false once the pipe
    // reports its end (every writer closed it) or fails; true while it may bring more.
    bool ReadAvailable(std::string& Out, std::size_t MaxBytes);
    // Blocks up to TimeoutMs until the pipe has bytes (or its end) or the child has ended.
    void Wait(int TimeoutMs);
    // True once the child has ended; reaps it on the first call that sees the end.
    bool HasEnded();
    // The exit code, or 128 + signal number; -1 while unknown.
    int ExitCode() const;

  private:
    class TImpl;
    std::unique_ptr<TImpl> F;
};
