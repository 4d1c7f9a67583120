#include "net/ConsoleCommand.h"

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

void AppendReplacement(std::string& Out)
{
    Out += "\xEF\xBF\xBD";
}

void TakeLine(std::string_view Line, std::vector<std::string>& Lines)
{
    if (!Line.empty() && Line.back() == '\r')
        Line.remove_suffix(1);
    Lines.push_back(DecodeConsoleText(Line));
}
} // namespace

std::string DecodeConsoleText(std::string_view Bytes)
{
    std::string out;
    out.reserve(Bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
    const std::size_t n = Bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b == 0) {
            AppendReplacement(out);
            ++i;
            continue;
        }
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        // Length and the allowed range of the second byte (no overlongs, no surrogates,
        // nothing above U+10FFFF).
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF)
            len = 2;
        else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        }
        if (len == 0) {
            AppendReplacement(out);
            ++i;
            continue;
        }
        // The longest valid beginning of a sequence is replaced by one U+FFFD.
        std::size_t k = 1;
        while (k < len && i + k < n) {
            const unsigned char c = p[i + k];
            const unsigned char min = k == 1 ? lo : 0x80;
            const unsigned char max = k == 1 ? hi : 0xBF;
            if (c < min || c > max)
                break;
            ++k;
        }
        if (k == len)
            out.append(reinterpret_cast<const char*>(p + i), len);
        else
            AppendReplacement(out);
        i += k;
    }
    return out;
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
