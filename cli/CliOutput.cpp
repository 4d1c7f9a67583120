#include "cli/CliOutput.h"

#include <cerrno>
#include <string_view>
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

TCliOutput::TCliOutput(std::FILE* Out, bool KeepLines)
    : FOut(Out), FColour(isatty(fileno(Out)) != 0), FKeepLines(KeepLines)
{
}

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
    const std::string_view text(Text);
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find("\r\n", start);
        const std::string_view line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (FKeepLines)
            FLines.push_back({std::string(line), Highlighted, FTabStopsPt});
        if (FJson) {
            if (end == std::string::npos)
                return;
            start = end + 2;
            continue;
        }
        // A terminal's text ends at a NUL byte.
        const std::string_view shown = line.substr(0, line.find('\0'));
        const bool red = Highlighted && FColour;
        FLine.clear();
        if (red)
            FLine += "\033[1;31m";
        FLine += shown;
        if (red)
            FLine += "\033[0m";
        FLine += '\n';
        errno = 0;
        if (std::fwrite(FLine.data(), 1, FLine.size(), FOut) != FLine.size() && !FWriteError)
            FWriteError = errno ? errno : EIO;
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    if (FBuffered)
        return;
    errno = 0;
    if (std::fflush(FOut) != 0 && !FWriteError)
        FWriteError = errno ? errno : EIO;
}

// Version of every verb's document; raised when a field changes meaning or goes away
// (new fields keep it).
static constexpr int JsonSchemaVersion = 1;

void TCliOutput::StartJson(const std::string& Verb)
{
    FJson = std::make_unique<TJsonWriter>();
    FJson->BeginObject().Member("verb", Verb).Member("schema_version", JsonSchemaVersion);
}

void TCliOutput::FinishJson(int Code, const std::string& Message)
{
    if (!Message.empty())
        FJson->Key("error").BeginObject().Member("message", Message).Member("code", Code).EndObject();
    FJson->EndObject();
    const std::string& text = FJson->Text();
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), FOut) != text.size() && !FWriteError)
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
