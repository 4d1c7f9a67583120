#include "cli/CliOutput.h"

#include <cerrno>
#include <unistd.h>

TCliOutput::TCliOutput(std::FILE* Out) : FOut(Out), FColour(isatty(fileno(Out)) != 0) {}

void TCliOutput::AppendLogLine(const std::string& Text)
{
    Write(Text, false);
}

void TCliOutput::AppendHighlightedLogLine(const std::string& Text)
{
    Write(Text, true);
}

void TCliOutput::Write(const std::string& Text, bool Highlighted)
{
    // A text with CR LF pairs is several log lines, as in the window.
    std::string::size_type start = 0;
    for (;;) {
        auto end = Text.find("\r\n", start);
        std::string line = Text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        FLines.push_back({line, Highlighted, FTabStopsPt});
        errno = 0;
        const int written = Highlighted && FColour ? std::fprintf(FOut, "\033[1;31m%s\033[0m\n", line.c_str())
                                                   : std::fprintf(FOut, "%s\n", line.c_str());
        if (written < 0 && !FWriteError)
            FWriteError = errno ? errno : EIO;
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    errno = 0;
    if (std::fflush(FOut) != 0 && !FWriteError)
        FWriteError = errno ? errno : EIO;
}

int CloseStandardOutput()
{
    errno = 0;
    const bool failed = std::ferror(stdout) != 0;
    int error = 0;
    if (std::fflush(stdout) != 0)
        error = errno ? errno : EIO;
    errno = 0;
    // A standard output closed from the start fails only the close: nothing was lost.
    if (std::fclose(stdout) != 0 && !error && errno != EBADF)
        error = errno ? errno : EIO;
    if (failed && !error)
        error = EIO; // an earlier write failed; its reason was reported where it was known
    return error;
}
