#include "controls/LogDocumentSource.h"

#include "controls/LogPane.h"
#include "report/ReportFile.h"
#include "report/Utf8.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
struct TSysColourRole {
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

// Where the desktop's palette keeps each system colour, by index 0..30.
const TSysColourRole SysColourRoles[] = {
    {QPalette::Active, QPalette::Button},          // scroll bar
    {QPalette::Active, QPalette::Window},          // desktop
    {QPalette::Active, QPalette::Highlight},       // active caption
    {QPalette::Inactive, QPalette::Window},        // inactive caption
    {QPalette::Active, QPalette::Window},          // menu
    {QPalette::Active, QPalette::Base},            // window
    {QPalette::Active, QPalette::Shadow},          // window frame
    {QPalette::Active, QPalette::WindowText},      // menu text
    {QPalette::Active, QPalette::Text},            // window text
    {QPalette::Active, QPalette::HighlightedText}, // caption text
    {QPalette::Active, QPalette::Window},          // active border
    {QPalette::Inactive, QPalette::Window},        // inactive border
    {QPalette::Active, QPalette::Dark},            // application workspace
    {QPalette::Active, QPalette::Highlight},       // highlight
    {QPalette::Active, QPalette::HighlightedText}, // highlight text
    {QPalette::Active, QPalette::Button},          // button face
    {QPalette::Active, QPalette::Dark},            // button shadow
    {QPalette::Disabled, QPalette::Text},          // grey text
    {QPalette::Active, QPalette::ButtonText},      // button text
    {QPalette::Inactive, QPalette::WindowText},    // inactive caption text
    {QPalette::Active, QPalette::Light},           // button highlight
    {QPalette::Active, QPalette::Shadow},          // 3-D dark shadow
    {QPalette::Active, QPalette::Midlight},        // 3-D light
    {QPalette::Active, QPalette::ToolTipText},     // info text
    {QPalette::Active, QPalette::ToolTipBase},     // info background
    {QPalette::Active, QPalette::NoRole},          // unused index
    {QPalette::Active, QPalette::Link},            // hot-tracked item
    {QPalette::Active, QPalette::Highlight},       // active caption gradient
    {QPalette::Inactive, QPalette::Window},        // inactive caption gradient
    {QPalette::Active, QPalette::Highlight},       // menu highlight
    {QPalette::Active, QPalette::Window},          // menu bar
};

// The pane's text as UTF-8; half a surrogate pair stands for nothing (U+FFFD).
std::string ToUtf8(const QString& Text)
{
    std::string out;
    out.reserve(size_t(Text.size()));
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = Text[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < n && Text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(Text[i], Text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(cp)) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}
} // namespace

TRgb PaletteSystemColour(unsigned Index)
{
    if (Index >= std::size(SysColourRoles))
        return ClassicSystemColour(Index);
    const TSysColourRole& s = SysColourRoles[Index];
    if (s.Role == QPalette::NoRole || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return ClassicSystemColour(Index);
    const QColor c = QGuiApplication::palette().color(s.Group, s.Role);
    return MakeRgb(c.red(), c.green(), c.blue());
}

QString ReportDateTimeText(const QDateTime& When)
{
    const QLocale locale = QLocale::system();
    const QDateTime local = When.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(local.time(), QLocale::LongFormat);
}

QString ReportHeaderLine(const char* Lead, const QDateTime& When)
{
    return QString::fromStdString(ReportHeaderLine(Lead, ReportDateTimeText(When).toStdString()));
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

TRgb TTextDocumentLogSource::SystemColour(unsigned Index) const
{
    return PaletteSystemColour(Index);
}

TLogCharAttributes TTextDocumentLogSource::FromFormat(const QTextCharFormat& Format) const
{
    const QFont f = Format.font().resolve(FDefaultFormat.font().resolve(FDocument->defaultFont()));
    TLogCharAttributes a;
    a.FaceName = ToUtf8(f.family().left(31)); // the pane reports at most 31 characters of a face name
    double pt = f.pointSizeF();
    if (f.pixelSize() > 0)
        pt = f.pixelSize() * 72.0 / FPixelsPerInch;
    // Kept in twentieths of a point, reported in whole points.
    const long twips = std::lround(std::max(pt, 0.0) * 20.0);
    a.Points = int(twips / 20);
    const QTextCharFormat* colourFrom =
        Format.hasProperty(QTextFormat::ForegroundBrush) ? &Format : &FDefaultFormat;
    if (colourFrom->hasProperty(QTextFormat::ForegroundBrush) &&
        colourFrom->foreground().style() != Qt::NoBrush) {
        const QColor c = colourFrom->foreground().color();
        a.Color = ColorValueFromRgb(c.red(), c.green(), c.blue());
    } else {
        a.Color = clWindowText;
    }
    a.Style = std::uint8_t((f.bold() ? LogBold : 0) | (f.italic() ? LogItalic : 0) |
                           (f.underline() ? LogUnderline : 0) | (f.strikeOut() ? LogStrikeOut : 0));
    a.Pitch = f.fixedPitch() ? 1 : 0;
    return a;
}

int TTextDocumentLogSource::ParagraphCount() const
{
    return FDocument->blockCount();
}

TLogParagraph TTextDocumentLogSource::Paragraph(int Index) const
{
    TLogParagraph p;
    const QTextBlock b = FDocument->findBlockByNumber(Index);
    if (!b.isValid())
        return p;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (frag.isValid() && frag.length() > 0)
            p.Runs.push_back({ToUtf8(frag.text()), FromFormat(frag.charFormat())});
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
        const QList<qreal> stops = bf.property(TLogPane::TabStopsPtProperty).value<QList<qreal>>();
        p.TabStopsPt.assign(stops.begin(), stops.end());
    } else {
        for (const QTextOption::Tab& t : bf.tabPositions())
            p.TabStopsPt.push_back(t.position * 72.0 / FPixelsPerInch);
    }
    return p;
}

TLogCharAttributes TTextDocumentLogSource::DefaultAttributes() const
{
    return FromFormat(FDefaultFormat);
}
