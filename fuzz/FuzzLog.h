#pragma once
// An arbitrary log carved out of the fuzzer's bytes: paragraphs of runs with any text
// (no paragraph break inside a run), faces, sizes, colours, styles, alignments, bullets
// and ascending tab stops.
#include "FuzzSupport.h"
#include "report/LogSource.h"
#include "report/Utf8.h"

#include <QString>
#include <vector>

class TFuzzLog : public TLogSource
{
  public:
    explicit TFuzzLog(TFuzzInput& In)
    {
        // The last one would end the HTML style attribute were it written as it is.
        static const char* const faces[] = {"Arial Narrow", "Arial",         "Tahoma",
                                            "Courier New",  "MS Sans Serif", "x\" onload=\"<b>&y</style>"};
        auto attributes = [&] {
            TLogCharAttributes a;
            a.FaceName = faces[In.Byte() % std::size(faces)];
            a.Points = int(In.Number(80)) - 4;
            a.Color = In.Byte() % 4 == 0 ? clWindowText : ColorValueFromRgb(In.Byte(), In.Byte(), In.Byte());
            a.Style = In.Byte() & 0x0F;
            return a;
        };
        FDefault = attributes();
        for (int p = In.Byte() % 12; p >= 0 && !In.Empty(); --p) {
            TLogParagraph para;
            para.Alignment = In.Byte() % 4;
            para.Numbering = In.Byte() % 5 == 0 ? 1 : 0;
            int stop = 0;
            for (int t = In.Byte() % 4; t > 0; --t)
                para.TabStopsPt.push_back(stop += 1 + int(In.Number(400)));
            for (int r = In.Byte() % 5; r > 0; --r) {
                TLogRun run;
                run.Attributes = attributes();
                const std::string_view bytes = In.Piece(64);
                // Any bytes, UTF-8 or not: the writers read what is no UTF-8 as U+FFFD.
                run.Text.assign(bytes.data(), bytes.size());
                // A paragraph break ends the paragraph; inside a run it is a line break.
                for (size_t at = run.Text.find("\xE2\x80\xA9"); at != std::string::npos;
                     at = run.Text.find("\xE2\x80\xA9", at + 3))
                    run.Text.replace(at, 3, "\xE2\x80\xA8");
                if (!run.Text.empty())
                    para.Runs.push_back(run);
            }
            para.EndAttributes = para.Runs.empty() ? attributes() : para.Runs.back().Attributes;
            FParagraphs.push_back(para);
        }
        if (FParagraphs.empty())
            FParagraphs.emplace_back();
    }

    int ParagraphCount() const override { return int(FParagraphs.size()); }
    TLogParagraph Paragraph(int Index) const override { return FParagraphs[size_t(Index)]; }
    TLogCharAttributes DefaultAttributes() const override { return FDefault; }

  private:
    std::vector<TLogParagraph> FParagraphs;
    TLogCharAttributes FDefault;
};

// UTF-8 text as the writers read it, as UTF-16.
inline QString Utf16Text(const std::string& Text)
{
    const std::u16string units = Utf8ToUtf16(Text);
    return QString::fromUtf16(units.data(), qsizetype(units.size()));
}

// A paragraph's text as the writers read it: each run on its own, so a sequence split
// between two runs is two bad sequences, never one character.
inline QString Utf16Text(const TLogParagraph& Paragraph)
{
    QString text;
    for (const TLogRun& run : Paragraph.Runs)
        text += Utf16Text(run.Text);
    return text;
}

// A control character other than tab and the line ends (C0, DEL, C1): a report writes it
// as U+FFFD or leaves it out, never raw.
inline bool IsStrayControl(QChar C)
{
    const char16_t u = C.unicode();
    return (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != 0x0B) || (u >= 0x7F && u < 0xA0);
}
