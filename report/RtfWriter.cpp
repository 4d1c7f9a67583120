#include "report/RtfWriter.h"

#include "report/ReportFile.h"
#include "report/RichEditToHtml.h"
#include "report/Utf8.h"
#include "report/Windows1252.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
class TRtfBuilder
{
  public:
    explicit TRtfBuilder(const TLogSource& Log) : FLog(Log) {}
    std::string Build();

  private:
    int FontIndex(const std::string& Face);
    int ColourIndex(TColorValue Colour);
    void CharacterFormat(const TLogCharAttributes& A, std::string& Out);
    static void Text(const std::string& Text, std::string& Out);

    const TLogSource& FLog;
    std::vector<std::string> FFonts;
    std::vector<TRgb> FColours; // entry 0 is the reader's automatic colour and is not listed here
};

template <class T> int IndexOrAppend(std::vector<T>& List, const T& Value)
{
    const auto it = std::find(List.begin(), List.end(), Value);
    if (it != List.end())
        return int(it - List.begin());
    List.push_back(Value);
    return int(List.size()) - 1;
}

int TRtfBuilder::FontIndex(const std::string& Face)
{
    return IndexOrAppend(FFonts, Face);
}

int TRtfBuilder::ColourIndex(TColorValue Colour)
{
    if (Colour == clWindowText || Colour == clNone)
        return 0; // automatic: the reader's window-text colour
    const TRgb rgb = ColorValueToRgb(Colour, [this](unsigned Index) { return FLog.SystemColour(Index); });
    return IndexOrAppend(FColours, rgb | 0xFF000000u) + 1;
}

void TRtfBuilder::CharacterFormat(const TLogCharAttributes& A, std::string& Out)
{
    const int halfPoints = A.Points > 0 ? A.Points * 2 : 16; // an unsized character prints at 8 points
    Out += "\\plain\\f" + std::to_string(FontIndex(A.FaceName)) + "\\fs" + std::to_string(halfPoints) +
           "\\cf" + std::to_string(ColourIndex(A.Color));
    if (A.Style & LogBold)
        Out += "\\b";
    if (A.Style & LogItalic)
        Out += "\\i";
    if (A.Style & LogUnderline)
        Out += "\\ul";
    if (A.Style & LogStrikeOut)
        Out += "\\strike";
    Out += ' ';
}

void TRtfBuilder::Text(const std::string& Text, std::string& Out)
{
    static const char hex[] = "0123456789abcdef";
    for (const char16_t u : Utf8ToUtf16(Text)) {
        const bool surrogate = u >= 0xD800 && u <= 0xDFFF;
        if (u == '\\' || u == '{' || u == '}') {
            Out += '\\';
            Out += char(u);
        } else if (u == '\t') {
            Out += "\\tab ";
        } else if (u == 0x0A || u == 0x0B || u == 0x0D || u == 0x2028) {
            Out += "\\line ";
        } else if (u >= 0x20 && u < 0x7F) {
            Out += char(u);
        } else if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
            // NUL and the other control characters: a reader may stop at one or take it for
            // a letter; they stay visible as the replacement character.
            Out += "\\u-3?";
        } else if (const int b = surrogate ? -1 : Windows1252Byte(u); b >= 0) {
            Out += "\\'";
            Out += hex[(b >> 4) & 0xF];
            Out += hex[b & 0xF];
        } else {
            // Signed 16-bit, one per UTF-16 unit; "?" for readers without Unicode.
            Out += "\\u" + std::to_string(int(static_cast<std::int16_t>(u))) + '?';
        }
    }
}

std::string TRtfBuilder::Build()
{
    const TLogCharAttributes defaults = FLog.DefaultAttributes();
    FontIndex(defaults.FaceName); // font 0: the pane's own font

    std::string body;
    const int count = FLog.ParagraphCount();
    // The empty position after a final line break is no paragraph of its own.
    const int last = (count > 1 && FLog.Paragraph(count - 1).Runs.empty()) ? count - 2 : count - 1;
    for (int p = 0; p <= last; ++p) {
        const TLogParagraph para = FLog.Paragraph(p);
        body += "\\pard";
        switch (para.Alignment) {
        case LogAlignRight:
            body += "\\qr";
            break;
        case LogAlignCenter:
            body += "\\qc";
            break;
        case LogAlignJustify:
            body += "\\qj";
            break;
        default:
            body += "\\ql";
            break;
        }
        for (const double pt : para.TabStopsPt)
            body += "\\tx" + std::to_string(static_cast<long long>(std::llround(pt * 20.0)));
        if (para.Runs.empty()) {
            CharacterFormat(para.EndAttributes, body); // an empty line is as high as its font
        } else {
            for (const TLogRun& run : para.Runs) {
                CharacterFormat(run.Attributes, body);
                Text(run.Text, body);
            }
        }
        if (p < count - 1)
            body += "\\par";
        body += "\r\n";
    }

    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n{\\fonttbl";
    for (size_t i = 0; i < FFonts.size(); ++i) {
        std::string face = FFonts[i];
        face.erase(std::remove(face.begin(), face.end(), ';'), face.end());
        out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 ";
        Text(face, out);
        out += ";}";
    }
    out += "}\r\n{\\colortbl ;";
    for (const TRgb c : FColours)
        out += "\\red" + std::to_string(RgbRed(c)) + "\\green" + std::to_string(RgbGreen(c)) + "\\blue" +
               std::to_string(RgbBlue(c)) + ';';
    out += "}\r\n";
    out += body;
    out += "}\r\n";
    return out;
}
} // namespace

std::string TRtfWriter::Write(const TLogSource& Log)
{
    return TRtfBuilder(Log).Build();
}

bool TRtfWriter::SaveToFile(const TLogSource& Log, const std::string& FileName, std::string* Error)
{
    return SaveReportFile(FileName, Write(Log), Error);
}
