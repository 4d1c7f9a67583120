#include "report/LogSource.h"

#include <iterator>

namespace
{
// System colour indices 0..30 as the classic desktop shows them.
constexpr TRgb ClassicColours[] = {
    MakeRgb(0xC8, 0xC8, 0xC8), // scroll bar
    MakeRgb(0x00, 0x00, 0x00), // desktop
    MakeRgb(0x99, 0xB4, 0xD1), // active caption
    MakeRgb(0xBF, 0xCD, 0xDB), // inactive caption
    MakeRgb(0xF0, 0xF0, 0xF0), // menu
    MakeRgb(0xFF, 0xFF, 0xFF), // window
    MakeRgb(0x64, 0x64, 0x64), // window frame
    MakeRgb(0x00, 0x00, 0x00), // menu text
    MakeRgb(0x00, 0x00, 0x00), // window text
    MakeRgb(0x00, 0x00, 0x00), // caption text
    MakeRgb(0xB4, 0xB4, 0xB4), // active border
    MakeRgb(0xF4, 0xF7, 0xFC), // inactive border
    MakeRgb(0xAB, 0xAB, 0xAB), // application workspace
    MakeRgb(0x00, 0x78, 0xD7), // highlight
    MakeRgb(0xFF, 0xFF, 0xFF), // highlight text
    MakeRgb(0xF0, 0xF0, 0xF0), // button face
    MakeRgb(0xA0, 0xA0, 0xA0), // button shadow
    MakeRgb(0x6D, 0x6D, 0x6D), // grey text
    MakeRgb(0x00, 0x00, 0x00), // button text
    MakeRgb(0x00, 0x00, 0x00), // inactive caption text
    MakeRgb(0xFF, 0xFF, 0xFF), // button highlight
    MakeRgb(0x69, 0x69, 0x69), // 3-D dark shadow
    MakeRgb(0xE3, 0xE3, 0xE3), // 3-D light
    MakeRgb(0x00, 0x00, 0x00), // info text
    MakeRgb(0xFF, 0xFF, 0xE1), // info background
    MakeRgb(0x00, 0x00, 0x00), // unused index
    MakeRgb(0x00, 0x66, 0xCC), // hot-tracked item
    MakeRgb(0xB9, 0xD1, 0xEA), // active caption gradient
    MakeRgb(0xD7, 0xE4, 0xF2), // inactive caption gradient
    MakeRgb(0x33, 0x99, 0xFF), // menu highlight
    MakeRgb(0xF0, 0xF0, 0xF0), // menu bar
};
} // namespace

TRgb ClassicSystemColour(unsigned Index)
{
    if (Index >= std::size(ClassicColours))
        return MakeRgb(0, 0, 0); // as the system answers an unknown index
    return ClassicColours[Index];
}

std::string TLogParagraph::Text() const
{
    std::string t;
    for (const TLogRun& r : Runs)
        t += r.Text;
    return t;
}

int TLogSource::LineCount() const
{
    const int n = ParagraphCount();
    if (n > 0 && Paragraph(n - 1).Runs.empty())
        return n - 1;
    return n;
}

std::string TLogSource::LineText(int Index) const
{
    if (Index < 0 || Index >= LineCount())
        return {};
    return Paragraph(Index).Text();
}

TLineListLogSource::TLineListLogSource(std::vector<TLogLine> Lines, TLogCharAttributes Default)
    : FLines(std::move(Lines)), FDefault(std::move(Default))
{
}

TLogCharAttributes TLineListLogSource::LogPaneDefaults()
{
    TLogCharAttributes a;
    a.FaceName = "Arial Narrow";
    a.Points = 10;
    a.Color =
        ColorValueFromRgb(0, 0, 0); // the log pane writes plain lines black, not in the automatic colour
    a.Style = LogBold;
    return a;
}

int TLineListLogSource::ParagraphCount() const
{
    return int(FLines.size()) + 1;
}

TLogParagraph TLineListLogSource::Paragraph(int Index) const
{
    TLogParagraph p;
    p.EndAttributes = FDefault;
    p.TabStopsPt = FTabStopsPt;
    // The empty position after the last line keeps that line's paragraph format, as in a pane.
    const int own = Index == int(FLines.size()) ? Index - 1 : Index;
    if (own >= 0 && size_t(own) < FLineTabStopsPt.size() && !FLineTabStopsPt[size_t(own)].empty())
        p.TabStopsPt = FLineTabStopsPt[size_t(own)];
    if (Index < 0 || Index >= int(FLines.size()))
        return p;
    const TLogLine& line = FLines[size_t(Index)];
    TLogCharAttributes a = FDefault;
    if (line.Highlighted) {
        a.Color = ColorValueFromRgb(255, 0, 0);
        a.Style = LogBold;
    }
    if (!line.Text.empty())
        p.Runs.push_back({line.Text, a});
    return p;
}
