#include "controls/LogPane.h"

#include "controls/LogPaneAccessible.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// Rich text breaks paragraphs at CR LF, at a lone CR and at a lone LF alike.
QStringList SplitLines(const QString& Text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return Text.split(breaks);
}

bool HasBreak(const QString& Text)
{
    return Text.contains(QLatin1Char('\n')) || Text.contains(QLatin1Char('\r'));
}

// The distance between default tab stops, pixels, as a text layout has it.
constexpr qreal DefaultTabDistance = 80;

// Where the tab at X (pixels from the start of the text) ends: at the first stop beyond
// X, else at the next multiple of the default tab distance.
qreal NextTabStop(qreal X, const QList<QTextOption::Tab>& Tabs)
{
    for (const QTextOption::Tab& t : Tabs)
        if (t.position > X)
            return t.position;
    return (std::floor(X / DefaultTabDistance) + 1) * DefaultTabDistance;
}

bool IsWordChar(QChar C)
{
    return C.isLetterOrNumber() || C == QLatin1Char('_') || C.isMark();
}

// A dot between two word characters belongs to the word: "python3.11", "10.0.0.1" and
// "host.example" are selected whole, while a full stop after a word is left out.
bool InWord(QStringView Text, qsizetype At)
{
    if (At < 0 || At >= Text.size())
        return false;
    if (IsWordChar(Text[At]))
        return true;
    return Text[At] == QLatin1Char('.') && At > 0 && At + 1 < Text.size() && IsWordChar(Text[At - 1]) &&
           IsWordChar(Text[At + 1]);
}
} // namespace

TLogPane::TLogPane(QWidget* parent) : QAbstractScrollArea(parent)
{
    TLogPaneAccessible::Install();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    FParagraphs.push_back({});
    MeasureFonts();
    FHook = new TRichEditStyleHookColor(this);
    UpdateScrollBars();
}

TLogPane::~TLogPane() = default;

QTextCharFormat TLogPane::DefaultFormat() const
{
    QTextCharFormat f;
    f.setFont(font());
    f.setForeground(DefaultColour());
    return f;
}

QTextCharFormat TLogPane::HighlightFormat() const
{
    QTextCharFormat f = DefaultFormat();
    f.setForeground(HighlightColour());
    f.setFontWeight(QFont::Bold);
    f.setFontItalic(false);
    f.setFontUnderline(false);
    f.setFontStrikeOut(false);
    return f;
}

// ---- the store ----

void TLogPane::Reset()
{
    FChunks.clear();
    FChunks.shrink_to_fit();
    FParagraphs.assign(1, TParagraph{});
    FParagraphs.shrink_to_fit();
    FStopSets.clear();
    FTabStopsIndex = -1;
    FWidth = 0;
    FAnchor = FCaret = {};
    FSelecting = false;
    ForgetStarts();
}

int TLogPane::CurrentStops()
{
    if (FTabStopsPt.isEmpty())
        return -1;
    if (FTabStopsIndex < 0) {
        // A scan sets the same stops as the one before: they share one set.
        if (FStopSets.empty() || FStopSets.back() != FTabStopsPt)
            FStopSets.push_back(FTabStopsPt);
        FTabStopsIndex = int(FStopSets.size()) - 1;
    }
    return FTabStopsIndex;
}

void TLogPane::Store(TParagraph& P, QStringView Text)
{
    P.Length = int(Text.size());
    if (Text.isEmpty())
        return;
    // A chunk is reserved once and filled up to its capacity: text that is written never
    // moves, and no append copies what is already there.
    if (FChunks.empty() || FChunks.back().capacity() - FChunks.back().size() < Text.size()) {
        QString chunk;
        chunk.reserve(std::max<qsizetype>(ChunkChars, Text.size()));
        FChunks.push_back(std::move(chunk));
    }
    QString& chunk = FChunks.back();
    P.Chunk = int(FChunks.size()) - 1;
    P.Offset = int(chunk.size());
    chunk.append(Text);
}

void TLogPane::Release(const TParagraph& P)
{
    // The text of a line that goes again right after it came (a report's header line, the
    // current item) is given back; any other stays in its chunk until the log is cleared.
    if (P.Length > 0 && P.Chunk == int(FChunks.size()) - 1 && P.Offset + P.Length == FChunks.back().size())
        FChunks.back().truncate(P.Offset);
}

void TLogPane::PushParagraph(QStringView Text, int Stops, bool Highlighted, bool EndHighlighted)
{
    TParagraph p;
    Store(p, Text);
    p.Stops = Stops;
    p.Highlighted = Highlighted && !Text.isEmpty();
    p.EndHighlighted = EndHighlighted;
    FWidth = std::max(FWidth, Measure(p));
    FParagraphs.push_back(p);
}

void TLogPane::FillLastParagraph(QStringView Text, bool Highlighted)
{
    // Only the empty paragraph after a final break is filled: a whole line goes in.
    TParagraph& p = FParagraphs.back();
    Store(p, Text);
    p.Highlighted = Highlighted && !Text.isEmpty();
    FWidth = std::max(FWidth, Measure(p));
}

void TLogPane::ClearLog()
{
    FTabStopsPt.clear();
    Reset();
    UpdateScrollBars();
    viewport()->update();
}

void TLogPane::AppendLogLine(const QString& Text)
{
    AppendLines({TLine{Text, false}});
}

void TLogPane::AppendHighlightedLogLine(const QString& Text)
{
    AppendLines({TLine{Text, true}});
}

void TLogPane::AppendLines(const QList<TLine>& Lines)
{
    if (Lines.isEmpty())
        return;
    const int firstChanged = ParagraphCount() - 1;
    const int stops = CurrentStops();
    // A log that ends with a line break goes on doing so; one whose last line has none
    // (after SetLogText) starts each line with a break instead.
    const bool endsWithBreak = FParagraphs.back().Length == 0;
    for (const TLine& line : Lines) {
        const bool hl = line.Highlighted;
        auto put = [&](QStringView Part, bool First) {
            if (First && endsWithBreak) {
                FParagraphs.back().Stops = stops;
                FillLastParagraph(Part, hl);
            } else {
                PushParagraph(Part, stops, hl, hl);
            }
        };
        if (HasBreak(line.Text)) {
            const QStringList parts = SplitLines(line.Text);
            for (int i = 0; i < parts.size(); ++i)
                put(parts[i], i == 0);
        } else {
            put(line.Text, true);
        }
        if (endsWithBreak)
            PushParagraph({}, stops, false, false);
    }
    UpdateScrollBars();
    ChangedFrom(firstChanged);
    NotifyInserted(firstChanged);
}

void TLogPane::SetLogTabStops(double FirstPt, double SecondPt)
{
    FTabStopsPt = {FirstPt, SecondPt};
    FTabStopsIndex = -1;
    // The paragraph at the insertion point (the next line to be written) takes them too.
    FParagraphs.back().Stops = CurrentStops();
    FWidth = std::max(FWidth, Measure(FParagraphs.back()));
    UpdateScrollBars();
    ChangedFrom(ParagraphCount() - 1);
}

void TLogPane::SetLogText(const QString& Text)
{
    Reset();
    const QStringList lines = SplitLines(Text);
    FillLastParagraph(lines[0], false);
    for (int i = 1; i < lines.size(); ++i)
        PushParagraph(lines[i], -1, false, false);
    UpdateScrollBars();
    viewport()->update();
}

void TLogPane::ReplaceFirst(const QStringList& Parts)
{
    const TParagraph old = FParagraphs.front();
    FParagraphs.pop_front();
    ForgetStarts();
    Release(old);
    for (int i = int(Parts.size()) - 1; i >= 0; --i) {
        TParagraph p;
        Store(p, Parts[i]);
        p.Stops = old.Stops;
        // The old paragraph's end stays at the end of the last part.
        p.EndHighlighted = i == Parts.size() - 1 && old.EndHighlighted;
        FWidth = std::max(FWidth, Measure(p));
        FParagraphs.push_front(p);
    }
    FAnchor = FCaret = Clamped(FCaret);
    UpdateScrollBars();
    viewport()->update();
}

void TLogPane::ShowCurrentItem(const QString& Text)
{
    // The first line's text is replaced in plain text; its paragraph keeps its stops.
    ReplaceFirst(SplitLines(Text));
}

void TLogPane::InsertLine(const QString& Text)
{
    // The old line 0 moves down with its own stops and end; the new line 0 is a plain
    // paragraph without stops.
    TParagraph p;
    Store(p, Text);
    FWidth = std::max(FWidth, Measure(p));
    FParagraphs.push_front(p);
    ForgetStarts();
    FAnchor = FCaret = {};
    UpdateScrollBars();
    viewport()->update();
}

void TLogPane::DeleteLine0()
{
    if (LineCount() == 0)
        return;
    Release(FParagraphs.front());
    ForgetStarts();
    // The line that becomes line 0 keeps its own stops and end.
    if (FParagraphs.size() == 1) {
        FParagraphs.front().Length = 0;
        FParagraphs.front().Highlighted = false;
    } else {
        FParagraphs.pop_front();
    }
    FAnchor = FCaret = {};
    UpdateScrollBars();
    viewport()->update();
}

int TLogPane::LineCount() const
{
    const int n = ParagraphCount();
    if (n == 1)
        return FParagraphs[0].Length == 0 ? 0 : 1;
    // The empty position after a final line break is no line.
    return FParagraphs.back().Length == 0 ? n - 1 : n;
}

QString TLogPane::LineText(int Index) const
{
    if (Index < 0 || Index >= LineCount())
        return {};
    return TextOf(FParagraphs[size_t(Index)]).left(MaxReadBackChars).toString();
}

QList<qreal> TLogPane::LineTabStops(int Index) const
{
    return ParagraphTabStops(Index);
}

bool TLogPane::LineHighlighted(int Index) const
{
    return Index >= 0 && Index < LineCount() && FParagraphs[size_t(Index)].Highlighted;
}

QString TLogPane::ParagraphText(int Index) const
{
    if (Index < 0 || Index >= ParagraphCount())
        return {};
    return TextOf(FParagraphs[size_t(Index)]).toString();
}

bool TLogPane::ParagraphHighlighted(int Index) const
{
    return Index >= 0 && Index < ParagraphCount() && FParagraphs[size_t(Index)].Highlighted;
}

bool TLogPane::ParagraphEndHighlighted(int Index) const
{
    return Index >= 0 && Index < ParagraphCount() && FParagraphs[size_t(Index)].EndHighlighted;
}

int TLogPane::ParagraphLength(int Index) const
{
    return Index >= 0 && Index < ParagraphCount() ? FParagraphs[size_t(Index)].Length : 0;
}

int TLogPane::OffsetOf(TTextPoint Point) const
{
    Point = Clamped(Point);
    // Each paragraph but the last is followed by its line break, one character.
    if (FStarts.empty())
        FStarts.push_back(0);
    while (int(FStarts.size()) <= Point.Line) {
        const size_t i = FStarts.size() - 1;
        FStarts.push_back(FStarts[i] + FParagraphs[i].Length + 1);
    }
    return FStarts[size_t(Point.Line)] + Point.Column;
}

int TLogPane::CharacterCount() const
{
    const int last = ParagraphCount() - 1;
    return OffsetOf({last, FParagraphs.back().Length});
}

TLogPane::TTextPoint TLogPane::PointOfOffset(int Offset) const
{
    const int last = ParagraphCount() - 1;
    OffsetOf({last, 0}); // every start known
    Offset = std::clamp(Offset, 0, CharacterCount());
    const auto after = std::upper_bound(FStarts.begin(), FStarts.begin() + last + 1, Offset);
    const int line = int(after - FStarts.begin()) - 1;
    return Clamped({line, Offset - FStarts[size_t(line)]});
}

QList<qreal> TLogPane::ParagraphTabStops(int Index) const
{
    if (Index < 0 || Index >= ParagraphCount())
        return {};
    const int stops = FParagraphs[size_t(Index)].Stops;
    return stops < 0 ? QList<qreal>() : FStopSets[size_t(stops)];
}

// ---- measuring ----

void TLogPane::MeasureFonts()
{
    auto make = [](TAdvances& A, const QFont& Font) {
        A.Font = Font;
        const QFontMetricsF metrics(Font);
        for (int c = 32; c < 127; ++c)
            A.Ascii[size_t(c)] = metrics.horizontalAdvance(QChar(c));
    };
    QFont bold = font();
    bold.setBold(true);
    bold.setItalic(false);
    bold.setUnderline(false);
    bold.setStrikeOut(false);
    make(FPlain, font());
    make(FBold, bold);
    // Whole pixels, so that lines far down the log do not sit between pixels.
    FLineHeight =
        std::max(qCeil(QFontMetricsF(FPlain.Font).height()), qCeil(QFontMetricsF(FBold.Font).height()));
    FLineHeight = std::max(FLineHeight, 1);
}

QList<QTextOption::Tab> TLogPane::TabsOf(int Stops) const
{
    QList<QTextOption::Tab> tabs;
    if (Stops < 0)
        return tabs;
    const qreal perPt = logicalDpiX() / 72.0;
    for (qreal pt : FStopSets[size_t(Stops)])
        tabs.append(QTextOption::Tab(pt * perPt, QTextOption::LeftTab));
    return tabs;
}

qreal TLogPane::Measure(const TParagraph& P) const
{
    const TAdvances& a = P.Highlighted ? FBold : FPlain;
    QList<QTextOption::Tab> tabs;
    bool tabsMade = false;
    qreal x = 0;
    for (const QChar ch : TextOf(P)) {
        const char16_t c = ch.unicode();
        if (c >= 32 && c < 127) {
            x += a.Ascii[c];
        } else if (c == u'\t') {
            if (!tabsMade) {
                tabs = TabsOf(P.Stops);
                tabsMade = true;
            }
            x = NextTabStop(x, tabs);
        } else {
            x += QFontMetricsF(a.Font).horizontalAdvance(ch);
        }
    }
    return x;
}

void TLogPane::RemeasureAll()
{
    MeasureFonts();
    FWidth = 0;
    for (const TParagraph& p : FParagraphs)
        FWidth = std::max(FWidth, Measure(p));
    UpdateScrollBars();
    viewport()->update();
}

void TLogPane::UpdateScrollBars()
{
    const QSize view = viewport()->size();
    // One pixel more for the caret after the end of the widest line.
    const int width = qCeil(FWidth) + 2 * Margin + 1;
    const qint64 height = qint64(ParagraphCount()) * FLineHeight + 2 * Margin;
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    v->setRange(0, int(std::clamp<qint64>(height - view.height(), 0, INT_MAX)));
    v->setPageStep(std::max(view.height(), 1));
    v->setSingleStep(FLineHeight);
    h->setRange(0, std::max(width - view.width(), 0));
    h->setPageStep(std::max(view.width(), 1));
    h->setSingleStep(20);
}

int TLogPane::TopOf(int Index) const
{
    return int(std::clamp<qint64>(qint64(Index) * FLineHeight + Margin - verticalScrollBar()->value(),
                                  INT_MIN / 2, INT_MAX / 2));
}

void TLogPane::ChangedFrom(int First)
{
    const int top = TopOf(std::max(First, 0));
    if (top < viewport()->height())
        viewport()->update(QRect(0, std::max(top, 0), viewport()->width(), viewport()->height()));
}

// ---- drawing ----

void TLogPane::LayOut(QTextLayout& Layout, int Index) const
{
    const TParagraph& p = FParagraphs[size_t(Index)];
    Layout.setText(TextOf(p).toString());
    Layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabs(TabsOf(p.Stops));
    Layout.setTextOption(option);
    if (p.Highlighted && p.Length > 0) {
        QTextLayout::FormatRange r;
        r.start = 0;
        r.length = p.Length;
        r.format = HighlightFormat();
        Layout.setFormats({r});
    }
    Layout.beginLayout();
    QTextLine line = Layout.createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    Layout.endLayout();
    Layout.setPosition(QPointF(Margin - horizontalScrollBar()->value(), TopOf(Index)));
}

void TLogPane::paintEvent(QPaintEvent* Event)
{
    QPainter painter(viewport());
    const QRect clip = Event->rect();
    const qint64 scrolled = verticalScrollBar()->value();
    const int n = ParagraphCount();
    const int first = int(std::clamp<qint64>((clip.top() + scrolled - Margin) / FLineHeight, 0, n - 1));
    const int last = int(std::clamp<qint64>((clip.bottom() + scrolled - Margin) / FLineHeight, 0, n - 1));
    const TTextPoint from = std::min(FAnchor, FCaret);
    const TTextPoint to = std::max(FAnchor, FCaret);
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    painter.setPen(palette().color(QPalette::Text));
    for (int i = first; i <= last; ++i) {
        QTextLayout layout;
        LayOut(layout, i);
        QList<QTextLayout::FormatRange> selections;
        if (from != to && i >= from.Line && i <= to.Line) {
            QTextLayout::FormatRange r;
            r.start = i == from.Line ? from.Column : 0;
            // A selected break shows as one character more.
            const int end = i == to.Line ? to.Column : FParagraphs[size_t(i)].Length + 1;
            r.length = end - r.start;
            r.format = selected;
            if (r.length > 0)
                selections.append(r);
        }
        layout.draw(&painter, QPointF(0, 0), selections, clip);
    }
}

void TLogPane::resizeEvent(QResizeEvent* Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    UpdateScrollBars();
}

void TLogPane::changeEvent(QEvent* Event)
{
    QAbstractScrollArea::changeEvent(Event);
    if (Event->type() == QEvent::FontChange)
        RemeasureAll();
}

// ---- geometry ----

TLogPane::TTextPoint TLogPane::Clamped(TTextPoint Point) const
{
    Point.Line = std::clamp(Point.Line, 0, ParagraphCount() - 1);
    Point.Column = std::clamp(Point.Column, 0, FParagraphs[size_t(Point.Line)].Length);
    return Point;
}

QRect TLogPane::CharRect(TTextPoint Point) const
{
    Point = Clamped(Point);
    QTextLayout layout;
    LayOut(layout, Point.Line);
    const QTextLine line = layout.lineAt(0);
    const qreal x = line.cursorToX(Point.Column);
    qreal right = x;
    if (Point.Column < FParagraphs[size_t(Point.Line)].Length)
        right = line.cursorToX(Point.Column + 1);
    const QPointF at = layout.position();
    return QRectF(at.x() + std::min(x, right), at.y(), std::max(std::abs(right - x), 1.0), FLineHeight)
        .toAlignedRect();
}

TLogPane::TTextPoint TLogPane::PointAt(QPoint ViewportPoint) const
{
    const qint64 y = qint64(ViewportPoint.y()) + verticalScrollBar()->value() - Margin;
    TTextPoint p;
    p.Line = int(std::clamp<qint64>(y < 0 ? -1 : y / FLineHeight, 0, ParagraphCount() - 1));
    if (y < 0)
        return p;
    if (y / FLineHeight >= ParagraphCount()) {
        p.Column = FParagraphs[size_t(p.Line)].Length;
        return p;
    }
    QTextLayout layout;
    LayOut(layout, p.Line);
    const QTextLine line = layout.lineAt(0);
    p.Column = line.xToCursor(ViewportPoint.x() - layout.position().x(), QTextLine::CursorBetweenCharacters);
    return Clamped(p);
}

void TLogPane::EnsureVisible(TTextPoint Point)
{
    const QRect r = CharRect(Point);
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    if (r.top() < 0)
        v->setValue(v->value() + r.top());
    else if (r.bottom() >= viewport()->height())
        v->setValue(v->value() + r.bottom() - viewport()->height() + 1);
    if (r.left() < 0)
        h->setValue(h->value() + r.left());
    else if (r.right() >= viewport()->width())
        h->setValue(h->value() + r.right() - viewport()->width() + 1);
}

// ---- selection ----

void TLogPane::SetSelection(TTextPoint Anchor, TTextPoint Caret)
{
    Anchor = Clamped(Anchor);
    Caret = Clamped(Caret);
    if (Anchor == FAnchor && Caret == FCaret)
        return;
    FAnchor = Anchor;
    FCaret = Caret;
    viewport()->update();
    NotifySelection();
}

void TLogPane::Select(TTextPoint Anchor, TTextPoint Caret)
{
    SetSelection(Anchor, Caret);
    EnsureVisible(FCaret);
}

void TLogPane::NotifySelection()
{
    if (!QAccessible::isActive())
        return;
    const int caret = OffsetOf(FCaret);
    QAccessibleTextCursorEvent moved(this, caret);
    QAccessible::updateAccessibility(&moved);
    const int anchor = OffsetOf(FAnchor);
    QAccessibleTextSelectionEvent selected(this, std::min(anchor, caret), std::max(anchor, caret));
    selected.setCursorPosition(caret);
    QAccessible::updateAccessibility(&selected);
}

void TLogPane::NotifyInserted(int FirstParagraph)
{
    if (!QAccessible::isActive())
        return;
    FirstParagraph = std::clamp(FirstParagraph, 0, ParagraphCount() - 1);
    const int from = OffsetOf({FirstParagraph, 0});
    QString text;
    for (int i = FirstParagraph; i < ParagraphCount(); ++i) {
        if (i > FirstParagraph)
            text += QLatin1Char('\n');
        text += TextOf(FParagraphs[size_t(i)]);
    }
    QAccessibleTextInsertEvent inserted(this, from, text);
    QAccessible::updateAccessibility(&inserted);
}

QVariant TLogPane::inputMethodQuery(Qt::InputMethodQuery Query) const
{
    if (Query == Qt::ImCursorRectangle) {
        // The caret's place in the pane, kept inside the visible part.
        QRect r = CharRect(FCaret).translated(viewport()->pos());
        r.moveTopLeft(QPoint(std::clamp(r.left(), 0, std::max(width() - 1, 0)),
                             std::clamp(r.top(), 0, std::max(height() - r.height(), 0))));
        return r;
    }
    return QAbstractScrollArea::inputMethodQuery(Query);
}

QString TLogPane::SelectedText() const
{
    if (!HasSelection())
        return {};
    const TTextPoint from = std::min(FAnchor, FCaret);
    const TTextPoint to = std::max(FAnchor, FCaret);
    if (from.Line == to.Line)
        return TextOf(FParagraphs[size_t(from.Line)]).mid(from.Column, to.Column - from.Column).toString();
    QString text = TextOf(FParagraphs[size_t(from.Line)]).mid(from.Column).toString();
    for (int i = from.Line + 1; i < to.Line; ++i) {
        text += QLatin1Char('\n');
        text += TextOf(FParagraphs[size_t(i)]);
    }
    text += QLatin1Char('\n');
    text += TextOf(FParagraphs[size_t(to.Line)]).left(to.Column);
    return text;
}

void TLogPane::SelectAll()
{
    SetSelection({0, 0}, {ParagraphCount() - 1, FParagraphs.back().Length});
    CopyTo(QClipboard::Selection);
}

void TLogPane::CopyTo(int Mode) const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto mode = QClipboard::Mode(Mode);
    if (!HasSelection() || !clipboard || (mode == QClipboard::Selection && !clipboard->supportsSelection()))
        return;
    clipboard->setText(SelectedText(), mode);
}

void TLogPane::Copy() const
{
    CopyTo(QClipboard::Clipboard);
}

TLogPane::TTextPoint TLogPane::WordStart(TTextPoint Point) const
{
    const QStringView text = TextOf(FParagraphs[size_t(Point.Line)]);
    while (Point.Column > 0 && InWord(text, Point.Column - 1))
        --Point.Column;
    return Point;
}

TLogPane::TTextPoint TLogPane::WordEnd(TTextPoint Point) const
{
    const QStringView text = TextOf(FParagraphs[size_t(Point.Line)]);
    while (Point.Column < text.size() && InWord(text, Point.Column))
        ++Point.Column;
    return Point;
}

QMenu* TLogPane::CreateContextMenu(QWidget* Parent)
{
    auto* menu = new QMenu(Parent);
    QAction* copy = menu->addAction(tr("&Copy"), this, &TLogPane::Copy);
    copy->setObjectName(QStringLiteral("edit-copy"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(HasSelection());
    menu->addSeparator();
    QAction* all = menu->addAction(tr("Select All"), this, &TLogPane::SelectAll);
    all->setObjectName(QStringLiteral("select-all"));
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(LineCount() > 0);
    return menu;
}

void TLogPane::contextMenuEvent(QContextMenuEvent* Event)
{
    QMenu* menu = CreateContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(Event->globalPos());
}

// ---- input ----

void TLogPane::keyPressEvent(QKeyEvent* Event)
{
    if (Event == QKeySequence::Copy) {
        Copy();
        return;
    }
    if (Event == QKeySequence::SelectAll) {
        SelectAll();
        return;
    }
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    switch (Event->key()) {
    case Qt::Key_Up:
        v->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        v->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        v->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Left:
        h->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Home:
        if (Event->modifiers() & Qt::ControlModifier)
            v->triggerAction(QAbstractSlider::SliderToMinimum);
        h->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        if (Event->modifiers() & Qt::ControlModifier)
            v->triggerAction(QAbstractSlider::SliderToMaximum);
        else
            h->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    default:
        Event->ignore();
        return;
    }
    Event->accept();
}

void TLogPane::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) {
        Event->ignore();
        return;
    }
    const TTextPoint at = PointAt(Event->position().toPoint());
    // A third click soon after a double click, where it was, selects the whole line and its
    // break, as a text editor does.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (FDoubleClickMs >= 0 && now - FDoubleClickMs <= QApplication::doubleClickInterval() &&
        (Event->position().toPoint() - FDoubleClickAt).manhattanLength() <=
            QApplication::startDragDistance()) {
        FDoubleClickMs = -1;
        const bool last = at.Line == ParagraphCount() - 1;
        SetSelection({at.Line, 0},
                     last ? TTextPoint{at.Line, ParagraphLength(at.Line)} : TTextPoint{at.Line + 1, 0});
        FSelecting = false;
        CopyTo(QClipboard::Selection);
        Event->accept();
        return;
    }
    FSelecting = true;
    if (Event->modifiers() & Qt::ShiftModifier)
        SetSelection(FAnchor, at);
    else
        SetSelection(at, at);
    Event->accept();
}

void TLogPane::mouseMoveEvent(QMouseEvent* Event)
{
    if (!FSelecting || !(Event->buttons() & Qt::LeftButton)) {
        Event->ignore();
        return;
    }
    const QPoint pos = Event->position().toPoint();
    const TTextPoint at = PointAt(pos);
    SetSelection(FAnchor, at);
    // Dragging past an edge scrolls the text that way.
    if (!viewport()->rect().contains(pos))
        EnsureVisible(at);
    Event->accept();
}

void TLogPane::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton || !FSelecting) {
        Event->ignore();
        return;
    }
    FSelecting = false;
    CopyTo(QClipboard::Selection);
    Event->accept();
}

void TLogPane::mouseDoubleClickEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) {
        Event->ignore();
        return;
    }
    const TTextPoint at = PointAt(Event->position().toPoint());
    SetSelection(WordStart(at), WordEnd(at));
    FSelecting = false;
    FDoubleClickAt = Event->position().toPoint();
    FDoubleClickMs = QDateTime::currentMSecsSinceEpoch();
    CopyTo(QClipboard::Selection);
    Event->accept();
}

void TLogPane::ScrollLogToStart()
{
    SetSelection({0, 0}, {0, 0});
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

// ---- colours ----

TRichEditStyleHookColor::TRichEditStyleHookColor(QWidget* AControl) : QObject(AControl), FControl(AControl)
{
    AControl->installEventFilter(this);
    UpdateColors();
}

void TRichEditStyleHookColor::UpdateColors()
{
    if (FUpdating)
        return;
    FUpdating = true;
    QPalette p = FControl->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Base, Qt::white);
        p.setColor(group, QPalette::Text, Qt::black);
    }
    // A disabled pane takes the disabled edit box colours.
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(240, 240, 240));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(109, 109, 109));
    FControl->setPalette(p);
    FUpdating = false;
}

bool TRichEditStyleHookColor::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FControl) {
        switch (Event->type()) {
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::EnabledChange:
            UpdateColors();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(Watched, Event);
}
