#include "controls/RtfWriter.h"

#include "controls/ReportFile.h"
#include "controls/RichEditToHtml.h"

#include <QList>
#include <cmath>

namespace {
class TRtfBuilder {
public:
    explicit TRtfBuilder(const TLogSource& Log) : FLog(Log) {}
    QByteArray Build();

private:
    int FontIndex(const QString& Face);
    int ColourIndex(TColorValue Colour);
    void CharacterFormat(const TLogCharAttributes& A, QByteArray& Out);
    static void Text(const QString& Text, QByteArray& Out);

    const TLogSource& FLog;
    QList<QString> FFonts;
    QList<QRgb> FColours; // entry 0 is the reader's automatic colour and is not listed here
};

int TRtfBuilder::FontIndex(const QString& Face)
{
    qsizetype i = FFonts.indexOf(Face);
    if (i < 0) {
        FFonts.append(Face);
        i = FFonts.size() - 1;
    }
    return int(i);
}

int TRtfBuilder::ColourIndex(TColorValue Colour)
{
    if (Colour == clWindowText || Colour == clNone)
        return 0; // automatic: the reader's window-text colour
    const QRgb rgb = ColorValueToRgb(Colour) | 0xFF000000u;
    qsizetype i = FColours.indexOf(rgb);
    if (i < 0) {
        FColours.append(rgb);
        i = FColours.size() - 1;
    }
    return int(i) + 1;
}

void TRtfBuilder::CharacterFormat(const TLogCharAttributes& A, QByteArray& Out)
{
    const int halfPoints = A.Points > 0 ? A.Points * 2 : 16; // an unsized character prints at 8 points
    Out += "\\plain\\f" + QByteArray::number(FontIndex(A.FaceName)) + "\\fs" + QByteArray::number(halfPoints) +
           "\\cf" + QByteArray::number(ColourIndex(A.Color));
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

void TRtfBuilder::Text(const QString& Text, QByteArray& Out)
{
    static const char hex[] = "0123456789abcdef";
    for (QChar qc : Text) {
        const char16_t u = qc.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            Out += '\\';
            Out += char(u);
        } else if (u == '\t') {
            Out += "\\tab ";
        } else if (u == 0x0A || u == 0x0B || u == 0x0D || u == QChar::LineSeparator) {
            Out += "\\line ";
        } else if (u >= 0x20 && u < 0x7F) {
            Out += char(u);
        } else if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
            // NUL and the other control characters: a reader may stop at one or take it for
            // a letter; they stay visible as the replacement character.
            Out += "\\u-3?";
        } else if (const int b = QChar::isSurrogate(u) ? -1 : Windows1252Byte(u); b >= 0) {
            Out += "\\'";
            Out += hex[(b >> 4) & 0xF];
            Out += hex[b & 0xF];
        } else {
            // Signed 16-bit, one per UTF-16 unit; "?" for readers without Unicode.
            Out += "\\u" + QByteArray::number(int(static_cast<qint16>(u))) + '?';
        }
    }
}

QByteArray TRtfBuilder::Build()
{
    const TLogCharAttributes defaults = FLog.DefaultAttributes();
    FontIndex(defaults.FaceName); // font 0: the pane's own font

    QByteArray body;
    const int count = FLog.ParagraphCount();
    // The empty position after a final line break is no paragraph of its own.
    const int last = (count > 1 && FLog.Paragraph(count - 1).Runs.isEmpty()) ? count - 2 : count - 1;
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
        for (qreal pt : para.TabStopsPt)
            body += "\\tx" + QByteArray::number(qlonglong(std::llround(pt * 20.0)));
        if (para.Runs.isEmpty()) {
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

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n{\\fonttbl";
    for (int i = 0; i < FFonts.size(); ++i) {
        QString face = FFonts[i];
        face.remove(QLatin1Char(';'));
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
        Text(face, out);
        out += ";}";
    }
    out += "}\r\n{\\colortbl ;";
    for (QRgb c : FColours)
        out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue" +
               QByteArray::number(qBlue(c)) + ';';
    out += "}\r\n";
    out += body;
    out += "}\r\n";
    return out;
}
} // namespace

QByteArray TRtfWriter::Write(const TLogSource& Log) { return TRtfBuilder(Log).Build(); }

bool TRtfWriter::SaveToFile(const TLogSource& Log, const QString& FileName, QString* Error)
{
    return SaveReportFile(FileName, Write(Log), Error);
}
