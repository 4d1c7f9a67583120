#pragma once
// Console command capture: runs a program of the system (no shell) with its standard
// output and standard error on one pipe and hands back what it writes, line by line,
// while the caller keeps handling its own events.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TConsoleRun {
    bool Started = false; // false: the program could not be started, nothing was read
    int StartError = 0;   // errno of the failed start (ENOENT: no such program)
    int ExitCode = -1;    // exit code, or 128 + signal number
};

// Complete lines (UTF-8, without their line breaks), in the order the child wrote them.
using TConsoleLines = std::function<void(const std::vector<std::string>& Lines)>;
// Lets the caller handle its pending events; called many times a second while the child runs.
using TConsolePump = std::function<void()>;

// Runs Argv (Argv[0] looked up in PATH) and returns when the child has ended and all it
// wrote has been handed to OnLines. A last line without a line break is handed over at
// the end. Pump may start another capture; each call keeps its own pipe and child.
TConsoleRun RunConsoleCommand(const std::vector<std::string>& Argv, const TConsoleLines& OnLines,
                              const TConsolePump& Pump = {});

// The child's bytes as UTF-8 text: every invalid sequence and every NUL byte becomes
// U+FFFD, so nothing is dropped and nothing ends the text early.
std::string DecodeConsoleText(std::string_view Bytes);

// Cuts a byte stream into lines at LF (a CR before it is dropped); a line split across
// two reads comes out as one line.
class TConsoleLineSplitter
{
  public:
    void Feed(std::string_view Bytes, std::vector<std::string>& Lines);
    // Hands over a last line that had no line break, if any.
    void Finish(std::vector<std::string>& Lines);

  private:
    std::string FPending; // bytes after the last line break, undecoded
};
