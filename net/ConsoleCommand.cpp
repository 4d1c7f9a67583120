#include "net/ConsoleCommand.h"

#include "net/Utf8Text.h"

#include "net/ConsoleChild.h"

#include <cstdint>

namespace
{
// Wait per pass, ms: short when the caller has events to handle, else the child's end or
// its output wakes us anyway.
constexpr int PumpSliceMs = 10;
constexpr int QuietSliceMs = 100;
// Bytes moved per pass, so that a flood of output still lets the caller handle events.
constexpr std::size_t PassBytes = 256 * 1024;
// After the child has ended: passes that drain what it left (a grandchild still writing
// into the pipe must not keep us here for ever).
constexpr int MaxDrainPasses = 4096;

void TakeLine(std::string_view Line, std::vector<std::string>& Lines)
{
    if (!Line.empty() && Line.back() == '\r')
        Line.remove_suffix(1);
    Lines.push_back(DecodeConsoleText(Line));
}
} // namespace

std::string DecodeConsoleText(std::string_view Bytes)
{
    return WellFormedUtf8(Bytes, true);
}

void TConsoleLineSplitter::Feed(std::string_view Bytes, std::vector<std::string>& Lines)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = Bytes.find('\n', start);
        if (lf == std::string_view::npos)
            break;
        if (FPending.empty()) {
            TakeLine(Bytes.substr(start, lf - start), Lines);
        } else {
            FPending.append(Bytes.substr(start, lf - start));
            TakeLine(FPending, Lines);
            FPending.clear();
        }
        start = lf + 1;
    }
    FPending.append(Bytes.substr(start));
}

void TConsoleLineSplitter::Finish(std::vector<std::string>& Lines)
{
    if (FPending.empty())
        return;
    TakeLine(FPending, Lines);
    FPending.clear();
}

TConsoleRun RunConsoleCommand(const std::vector<std::string>& Argv, const TConsoleLines& OnLines,
                              const TConsolePump& Pump)
{
    TConsoleRun result;
    // A log cleared just before is repainted before the child starts.
    if (Pump)
        Pump();
    TConsoleChild child;
    if (!child.Start(Argv)) {
        result.StartError = child.StartError();
        return result;
    }
    result.Started = true;

    TConsoleLineSplitter splitter;
    std::string bytes;
    std::vector<std::string> lines;
    bool open = true;
    // Reads one pass; true when the pass filled up, so more may be waiting right now.
    const auto pass = [&] {
        bytes.clear();
        if (open)
            open = child.ReadAvailable(bytes, PassBytes);
        lines.clear();
        splitter.Feed(bytes, lines);
        if (!lines.empty() && OnLines)
            OnLines(lines);
        return open && bytes.size() >= PassBytes;
    };

    for (;;) {
        child.Wait(Pump ? PumpSliceMs : QuietSliceMs);
        // Seen ended before the read: everything it wrote is in the pipe by now.
        const bool ended = child.HasEnded();
        bool more = pass();
        if (ended) {
            for (int i = 0; more && i < MaxDrainPasses; ++i) {
                if (Pump)
                    Pump();
                more = pass();
            }
            break;
        }
        if (Pump)
            Pump();
    }
    lines.clear();
    splitter.Finish(lines);
    if (!lines.empty() && OnLines)
        OnLines(lines);
    result.ExitCode = child.ExitCode();
    return result;
}
