#include "controls/LogDocumentSource.h"

#include "controls/LogPane.h"
#include "report/ReportFile.h"
#include "report/Utf8.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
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

namespace
{
// The attributes a character of Format has in a pane whose own format is Default.
TLogCharAttributes AttributesOf(const QTextCharFormat& Format, const QTextCharFormat& Default,
                                int PixelsPerInch)
{
    const QFont f = Format.font().resolve(Default.font());
    TLogCharAttributes a;
    a.FaceName = ToUtf8(f.family().left(31)); // the pane reports at most 31 characters of a face name
    double pt = f.pointSizeF();
    if (f.pixelSize() > 0)
        pt = f.pixelSize() * 72.0 / PixelsPerInch;
    // Kept in twentieths of a point, reported in whole points.
    const long twips = std::lround(std::max(pt, 0.0) * 20.0);
    a.Points = int(twips / 20);
    const QTextCharFormat* colourFrom = Format.hasProperty(QTextFormat::ForegroundBrush) ? &Format : &Default;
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
} // namespace

TLogPaneSource::TLogPaneSource(const TLogPane* Pane)
    : FPane(Pane), FPixelsPerInch(Pane->logicalDpiY() > 0 ? Pane->logicalDpiY() : 96)
{
    const QTextCharFormat plain = Pane->DefaultFormat();
    FPlain = AttributesOf(plain, plain, FPixelsPerInch);
    FHighlight = AttributesOf(Pane->HighlightFormat(), plain, FPixelsPerInch);
}

TRgb TLogPaneSource::SystemColour(unsigned Index) const
{
    return PaletteSystemColour(Index);
}

int TLogPaneSource::ParagraphCount() const
{
    return FPane->ParagraphCount();
}

TLogParagraph TLogPaneSource::Paragraph(int Index) const
{
    TLogParagraph p;
    if (Index < 0 || Index >= FPane->ParagraphCount())
        return p;
    const QString text = FPane->ParagraphText(Index);
    if (!text.isEmpty())
        p.Runs.push_back({ToUtf8(text), FPane->ParagraphHighlighted(Index) ? FHighlight : FPlain});
    p.EndAttributes = FPane->ParagraphEndHighlighted(Index) ? FHighlight : FPlain;
    const QList<qreal> stops = FPane->ParagraphTabStops(Index);
    p.TabStopsPt.assign(stops.begin(), stops.end());
    return p;
}
