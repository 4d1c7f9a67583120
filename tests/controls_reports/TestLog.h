#pragma once
// A log built paragraph by paragraph in a test, for the cases the window's pane cannot
// hold (a character of 0 points, a bullet, another character set).
#include "controls/LogSource.h"

class TTestLog : public TLogSource {
public:
    QList<TLogParagraph> Paragraphs;
    TLogCharAttributes Default = TLineListLogSource::LogPaneDefaults();
    int ScreenPpi = 96;
    int FontPpi = 96;

    int ParagraphCount() const override { return int(Paragraphs.size()); }
    TLogParagraph Paragraph(int Index) const override { return Paragraphs.value(Index); }
    TLogCharAttributes DefaultAttributes() const override { return Default; }
    int ScreenPixelsPerInch() const override { return ScreenPpi; }
    int FontPixelsPerInch() const override { return FontPpi; }

    // Adds a paragraph of runs; every paragraph ends with a line break, as the log writes.
    TTestLog& Add(QList<TLogRun> Runs, int Alignment = LogAlignLeft, int Numbering = 0)
    {
        if (!Paragraphs.isEmpty() && Paragraphs.back().Runs.isEmpty())
            Paragraphs.removeLast();
        TLogParagraph p;
        p.Runs = std::move(Runs);
        p.EndAttributes = Default;
        p.Alignment = Alignment;
        p.Numbering = Numbering;
        Paragraphs.append(p);
        TLogParagraph end;
        end.EndAttributes = Default;
        Paragraphs.append(end);
        return *this;
    }
    TTestLog& Line(const QString& Text) { return Add({{Text, Default}}); }
};

inline TLogCharAttributes Attr(TColorValue Colour, quint8 Style = LogBold, int Points = 10,
                               const QString& Face = QStringLiteral("Arial Narrow"))
{
    TLogCharAttributes a;
    a.FaceName = Face;
    a.Points = Points;
    a.Color = Colour;
    a.Style = Style;
    return a;
}
