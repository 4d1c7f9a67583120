#pragma once
// A log built paragraph by paragraph in a test, for the cases the window's pane cannot
// hold (a character of 0 points, a bullet, another character set).
#include "report/LogSource.h"

#include <string>
#include <vector>

class TTestLog : public TLogSource
{
  public:
    std::vector<TLogParagraph> Paragraphs;
    TLogCharAttributes Default = TLineListLogSource::LogPaneDefaults();
    int ScreenPpi = 96;
    int FontPpi = 96;

    int ParagraphCount() const override { return int(Paragraphs.size()); }
    TLogParagraph Paragraph(int Index) const override
    {
        return Index >= 0 && size_t(Index) < Paragraphs.size() ? Paragraphs[size_t(Index)] : TLogParagraph{};
    }
    TLogCharAttributes DefaultAttributes() const override { return Default; }
    int ScreenPixelsPerInch() const override { return ScreenPpi; }
    int FontPixelsPerInch() const override { return FontPpi; }

    // Adds a paragraph of runs; every paragraph ends with a line break, as the log writes.
    TTestLog& Add(std::vector<TLogRun> Runs, int Alignment = LogAlignLeft, int Numbering = 0)
    {
        if (!Paragraphs.empty() && Paragraphs.back().Runs.empty())
            Paragraphs.pop_back();
        TLogParagraph p;
        p.Runs = std::move(Runs);
        p.EndAttributes = Default;
        p.Alignment = Alignment;
        p.Numbering = Numbering;
        Paragraphs.push_back(p);
        TLogParagraph end;
        end.EndAttributes = Default;
        Paragraphs.push_back(end);
        return *this;
    }
    TTestLog& Line(const std::string& Text) { return Add({{Text, Default}}); }
};

inline TLogCharAttributes Attr(TColorValue Colour, std::uint8_t Style = LogBold, int Points = 10,
                               const std::string& Face = "Arial Narrow")
{
    TLogCharAttributes a;
    a.FaceName = Face;
    a.Points = Points;
    a.Color = Colour;
    a.Style = Style;
    return a;
}
