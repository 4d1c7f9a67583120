#pragma once
// An arbitrary log carved out of the fuzzer's bytes: paragraphs of runs with any text
// (no paragraph break inside a run), faces, sizes, colours, styles, alignments, bullets
// and ascending tab stops.
#include "FuzzSupport.h"
#include "controls/LogSource.h"

#include <vector>

class TFuzzLog : public TLogSource {
public:
    explicit TFuzzLog(TFuzzInput& In)
    {
        static const char* const faces[] = {"Arial Narrow", "Arial", "Tahoma", "Courier New", "MS Sans Serif"};
        auto attributes = [&] {
            TLogCharAttributes a;
            a.FaceName = QString::fromLatin1(faces[In.Byte() % std::size(faces)]);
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
                para.TabStopsPt.append(stop += 1 + int(In.Number(400)));
            for (int r = In.Byte() % 5; r > 0; --r) {
                TLogRun run;
                run.Attributes = attributes();
                const std::string_view bytes = In.Piece(64);
                run.Text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
                // A paragraph break ends the paragraph; inside a run it is a line break.
                run.Text.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
                if (!run.Text.isEmpty())
                    para.Runs.append(run);
            }
            para.EndAttributes = para.Runs.isEmpty() ? attributes() : para.Runs.back().Attributes;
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

// A control character other than tab and the line ends (C0, DEL, C1): a report writes it
// as U+FFFD or leaves it out, never raw.
inline bool IsStrayControl(QChar C)
{
    const char16_t u = C.unicode();
    return (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != 0x0B) || (u >= 0x7F && u < 0xA0);
}
