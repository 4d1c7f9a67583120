#include "controls/LogSource.h"

#include "controls/LogPane.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <cmath>

QString TLogParagraph::Text() const
{
    QString t;
    for (const TLogRun& r : Runs)
        t += r.Text;
    return t;
}

int TLogSource::LineCount() const
{
    const int n = ParagraphCount();
    if (n > 0 && Paragraph(n - 1).Runs.isEmpty())
        return n - 1;
    return n;
}

QString TLogSource::LineText(int Index) const
{
    if (Index < 0 || Index >= LineCount())
        return {};
    return Paragraph(Index).Text();
}

TTextDocumentLogSource::TTextDocumentLogSource(const QTextDocument* Document, int PixelsPerInch)
    : FDocument(Document), FPixelsPerInch(PixelsPerInch > 0 ? PixelsPerInch : 96)
{
    FDefaultFormat.setFont(Document->defaultFont());
}

TTextDocumentLogSource::TTextDocumentLogSource(const TLogPane* Pane)
    : FDocument(Pane->document()), FDefaultFormat(Pane->DefaultFormat()), FPixelsPerInch(Pane->logicalDpiY())
{
    if (FPixelsPerInch <= 0)
        FPixelsPerInch = 96;
}

TLogCharAttributes TTextDocumentLogSource::FromFormat(const QTextCharFormat& Format) const
{
    const QFont f = Format.font().resolve(FDefaultFormat.font().resolve(FDocument->defaultFont()));
    TLogCharAttributes a;
    a.FaceName = f.family().left(31); // the pane reports at most 31 characters of a face name
    double pt = f.pointSizeF();
    if (f.pixelSize() > 0)
        pt = f.pixelSize() * 72.0 / FPixelsPerInch;
    // Kept in twentieths of a point, reported in whole points.
    const long twips = std::lround(std::max(pt, 0.0) * 20.0);
    a.Points = int(twips / 20);
    const QTextCharFormat* colourFrom = Format.hasProperty(QTextFormat::ForegroundBrush) ? &Format : &FDefaultFormat;
    if (colourFrom->hasProperty(QTextFormat::ForegroundBrush) && colourFrom->foreground().style() != Qt::NoBrush) {
        const QColor c = colourFrom->foreground().color();
        a.Color = ColorValueFromRgb(c.red(), c.green(), c.blue());
    } else {
        a.Color = clWindowText;
    }
    a.Style = quint8((f.bold() ? LogBold : 0) | (f.italic() ? LogItalic : 0) | (f.underline() ? LogUnderline : 0) |
                     (f.strikeOut() ? LogStrikeOut : 0));
    a.Pitch = f.fixedPitch() ? 1 : 0;
    return a;
}

int TTextDocumentLogSource::ParagraphCount() const { return FDocument->blockCount(); }

TLogParagraph TTextDocumentLogSource::Paragraph(int Index) const
{
    TLogParagraph p;
    const QTextBlock b = FDocument->findBlockByNumber(Index);
    if (!b.isValid())
        return p;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (frag.isValid() && frag.length() > 0)
            p.Runs.append({frag.text(), FromFormat(frag.charFormat())});
    }
    p.EndAttributes = FromFormat(b.charFormat());
    const QTextBlockFormat bf = b.blockFormat();
    const Qt::Alignment h = bf.alignment() & Qt::AlignHorizontal_Mask;
    if ((h & Qt::AlignJustify) == Qt::AlignJustify)
        p.Alignment = LogAlignJustify;
    else if (h & Qt::AlignHCenter)
        p.Alignment = LogAlignCenter;
    else if (h & Qt::AlignRight)
        p.Alignment = LogAlignRight;
    if (const QTextList* list = b.textList()) {
        const auto style = list->format().style();
        if (style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
            style == QTextListFormat::ListSquare)
            p.Numbering = 1;
    }
    if (bf.hasProperty(TLogPane::TabStopsPtProperty)) {
        p.TabStopsPt = bf.property(TLogPane::TabStopsPtProperty).value<QList<qreal>>();
    } else {
        for (const QTextOption::Tab& t : bf.tabPositions())
            p.TabStopsPt.append(t.position * 72.0 / FPixelsPerInch);
    }
    return p;
}

TLogCharAttributes TTextDocumentLogSource::DefaultAttributes() const { return FromFormat(FDefaultFormat); }

TLineListLogSource::TLineListLogSource(QList<TLogLine> Lines, TLogCharAttributes Default)
    : FLines(std::move(Lines)), FDefault(std::move(Default))
{
}

TLogCharAttributes TLineListLogSource::LogPaneDefaults()
{
    TLogCharAttributes a;
    a.FaceName = QStringLiteral("Arial Narrow");
    a.Points = 10;
    a.Color = ColorValueFromRgb(0, 0, 0); // the log pane writes plain lines black, not in the automatic colour
    a.Style = LogBold;
    return a;
}

int TLineListLogSource::ParagraphCount() const { return int(FLines.size()) + 1; }

TLogParagraph TLineListLogSource::Paragraph(int Index) const
{
    TLogParagraph p;
    p.EndAttributes = FDefault;
    p.TabStopsPt = FTabStopsPt;
    // The empty position after the last line keeps that line's paragraph format, as in a pane.
    const int own = Index == int(FLines.size()) ? Index - 1 : Index;
    if (own >= 0 && !FLineTabStopsPt.value(own).isEmpty())
        p.TabStopsPt = FLineTabStopsPt.value(own);
    if (Index < 0 || Index >= int(FLines.size()))
        return p;
    const TLogLine& line = FLines[Index];
    TLogCharAttributes a = FDefault;
    if (line.Highlighted) {
        a.Color = ColorValueFromRgb(255, 0, 0);
        a.Style = LogBold;
    }
    if (!line.Text.isEmpty())
        p.Runs.append({line.Text, a});
    return p;
}
