#include "cli/CliOutput.h"

#include <unistd.h>

TCliOutput::TCliOutput(std::FILE* Out) : FOut(Out), FColour(isatty(fileno(Out)) != 0) {}

void TCliOutput::AppendLogLine(const std::string& Text) { Write(Text, false); }

void TCliOutput::AppendHighlightedLogLine(const std::string& Text) { Write(Text, true); }

void TCliOutput::Write(const std::string& Text, bool Highlighted)
{
    // A text with CR LF pairs is several log lines, as in the window.
    std::string::size_type start = 0;
    for (;;) {
        auto end = Text.find("\r\n", start);
        std::string line = Text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        FLines.push_back({line, Highlighted});
        if (Highlighted && FColour)
            std::fprintf(FOut, "\033[1;31m%s\033[0m\n", line.c_str());
        else
            std::fprintf(FOut, "%s\n", line.c_str());
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    std::fflush(FOut);
}
