#pragma once
// quillo-cli writes the same lines the window writes into its log: plain lines, and
// highlighted lines in red when standard output is a terminal.
#include <cstdio>
#include <string>
#include <vector>

struct TCliLine {
    std::string Text;
    bool Highlighted = false;
};

class TCliOutput {
public:
    explicit TCliOutput(std::FILE* Out = stdout);
    void AppendLogLine(const std::string& Text);
    void AppendHighlightedLogLine(const std::string& Text);
    // Everything written so far, for saving as a report.
    const std::vector<TCliLine>& Lines() const { return FLines; }

private:
    void Write(const std::string& Text, bool Highlighted);
    std::FILE* FOut;
    bool FColour;
    std::vector<TCliLine> FLines;
};
