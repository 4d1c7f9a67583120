#pragma once
// quillo-cli's reports: every verb accepts --rtf FILE and --html FILE and then saves its
// output as the window saves its log, under a "*******  Saved ON " header line, with
// highlighted lines red.
#include "cli/CliOutput.h"

#include <string>
#include <vector>

struct TCliReportOptions {
    std::string RtfFile;
    std::string HtmlFile;
};

// Takes the report options (anywhere, "--rtf FILE" or "--rtf=FILE") out of Args.
// False with Error set when an option has no file name, is given twice, or both name one file.
bool TakeReportOptions(std::vector<std::string>& Args, TCliReportOptions& Options, std::string& Error);
// True when A and B (neither empty) name one file, by their paths with links resolved.
bool SameReportFile(const std::string& A, const std::string& B);

// Writes the requested reports of Out's lines. False with one message per failed file
// ("Cannot create file ...") in Error, one per line.
bool SaveCliReports(const TCliReportOptions& Options, const TCliOutput& Out, std::string& Error);
