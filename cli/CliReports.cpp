#include "cli/CliReports.h"

#include "report/LogSource.h"
#include "report/ReportFile.h"
#include "report/RichEditToHtml.h"
#include "report/RtfWriter.h"

#include <ctime>
#include <filesystem>

bool TakeReportOptions(std::vector<std::string>& Args, TCliReportOptions& Options, std::string& Error)
{
    std::vector<std::string> rest;
    for (size_t i = 0; i < Args.size(); ++i) {
        const std::string& a = Args[i];
        std::string* target = nullptr;
        std::string value;
        bool hasValue = false;
        for (auto [name, field] :
             {std::pair{"--rtf", &Options.RtfFile}, std::pair{"--html", &Options.HtmlFile}}) {
            const std::string n(name);
            if (a == n) {
                target = field;
                if (i + 1 < Args.size()) {
                    value = Args[++i];
                    hasValue = true;
                }
            } else if (a.compare(0, n.size() + 1, n + "=") == 0) {
                target = field;
                value = a.substr(n.size() + 1);
                hasValue = true;
            }
            if (target) {
                if (!hasValue || value.empty()) {
                    Error = n + " needs a file name";
                    return false;
                }
                if (!target->empty()) {
                    Error = n + " is given twice";
                    return false;
                }
                *target = value;
                break;
            }
        }
        if (!target)
            rest.push_back(a);
    }
    // Two reports in one file would leave only the last: refused, not lost silently.
    if (!Options.RtfFile.empty() && SameReportFile(Options.RtfFile, Options.HtmlFile)) {
        Error = "--rtf and --html name the same file, " + Options.RtfFile;
        return false;
    }
    Args = std::move(rest);
    return true;
}

bool SameReportFile(const std::string& A, const std::string& B)
{
    if (A.empty() || B.empty())
        return false;
    std::error_code error;
    const auto a = std::filesystem::weakly_canonical(std::filesystem::path(A), error);
    if (error)
        return A == B;
    const auto b = std::filesystem::weakly_canonical(std::filesystem::path(B), error);
    return error ? A == B : a == b;
}

bool SaveCliReports(const TCliReportOptions& Options, const TCliOutput& Out, std::string& Error)
{
    if (Options.RtfFile.empty() && Options.HtmlFile.empty())
        return true;
    std::vector<TLogLine> lines;
    std::vector<std::vector<double>> tabStops;
    lines.push_back({ReportHeaderLine(SavedOnLead, LocalDateTimeText(std::time(nullptr))), false});
    tabStops.emplace_back(); // the header is a plain paragraph, as the window inserts it
    for (const TCliLine& l : Out.Lines()) {
        lines.push_back({l.Text, l.Highlighted});
        tabStops.emplace_back(l.TabStopsPt.begin(), l.TabStopsPt.end());
    }
    TLineListLogSource log(std::move(lines));
    log.SetLineTabStops(std::move(tabStops));

    bool ok = true;
    Error.clear();
    std::string error;
    if (!Options.RtfFile.empty() && !TRtfWriter::SaveToFile(log, Options.RtfFile, &error)) {
        Error += error + "\n";
        ok = false;
    }
    if (!Options.HtmlFile.empty()) {
        TRichEditToHtml converter;
        if (!converter.ConvertToHtml(log, Options.HtmlFile, &error)) {
            Error += error + "\n";
            ok = false;
        }
    }
    if (!Error.empty())
        Error.pop_back();
    return ok;
}
