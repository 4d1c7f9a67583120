#pragma once
// quillo-cli writes the same lines the window writes into its log: plain lines, and
// highlighted lines in red when standard output is a terminal.
#include "net/LogSink.h"
#include "report/Json.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct TCliLine {
    std::string Text;
    bool Highlighted = false;
    std::vector<double> TabStopsPt; // as the window's log would give this line, points
};

class TCliOutput : public TLogSink
{
  public:
    // KeepLines: keep every line for Lines() (a report was asked for).
    explicit TCliOutput(std::FILE* Out = stdout, bool KeepLines = true);
    void AppendLogLine(const std::string& Text) override;
    void AppendHighlightedLogLine(const std::string& Text) override;
    // Tab stops for the lines written from now on, as the window's log takes them; the
    // reports keep them, so their columns line up as the window's do.
    void SetLogTabStops(const std::vector<double>& TabStopsPt) override { FTabStopsPt = TabStopsPt; }
    // Printed lines stay; the tab stops go, as in the log.
    void ClearLog() override { FTabStopsPt.clear(); }
    // Each line is handed to the stream as it comes (a pipe's reader sees it at once), or,
    // for a verb that writes a whole list in one go, left in the stream's buffer until it
    // is full or the verb ends: far fewer writes, the same bytes.
    void SetBuffered(bool Buffered) { FBuffered = Buffered; }
    // Everything written so far, for saving as a report (empty unless KeepLines).
    const std::vector<TCliLine>& Lines() const { return FLines; }
    // The errno of the first write to the stream that failed; 0 while none has.
    int WriteError() const { return FWriteError; }

    // --json: lines are no longer printed (a report still keeps them); the verb fills the
    // document instead, which quillo-cli writes to standard output when the verb ends.
    // Verb: the verb's name, the document's "verb".
    void StartJson(const std::string& Verb);
    bool JsonMode() const { return FJson != nullptr; }
    // The verb's document: an object already holding "verb" and "schema_version"; the
    // verb adds its members. Only in JSON mode.
    TJsonWriter& Json() { return *FJson; }
    // Ends the document, with "error": {"message", "code"} when Message is not empty, and
    // writes it to the stream.
    void FinishJson(int Code, const std::string& Message);

  private:
    void Write(const std::string& Text, bool Highlighted);
    std::FILE* FOut;
    bool FColour;
    bool FKeepLines;
    bool FBuffered = false;
    std::string FLine; // the line being written, with its colour codes and line break
    std::vector<double> FTabStopsPt;
    std::vector<TCliLine> FLines;
    int FWriteError = 0;
    std::unique_ptr<TJsonWriter> FJson;
};

// Flushes and closes standard output; 0, or the errno of the write, flush or close that
// failed (so a full disk or a reader that went away is not taken for success, buffered
// lines included).
int CloseStandardOutput();
