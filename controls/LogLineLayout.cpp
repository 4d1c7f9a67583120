#include "controls/LogLineLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>

namespace
{
// Where the tab at X (pixels from the start of the text) ends: at the first stop of the
// paragraph beyond X, else at the next multiple of the document's tab distance.
qreal NextTabStop(qreal X, const QList<QTextOption::Tab>& Tabs, qreal Distance)
{
    for (const QTextOption::Tab& t : Tabs)
        if (t.position > X)
            return t.position;
    if (Distance <= 0)
        Distance = 80;
    return (std::floor(X / Distance) + 1) * Distance;
}

// The entry of a cache kept by format number, made empty when the number is new.
template <typename T> T& Entry(std::vector<T>& Cache, int Index)
{
    if (size_t(Index) >= Cache.size())
        Cache.resize(size_t(Index) + 1);
    return Cache[size_t(Index)];
}
} // namespace

TLogLineLayout::TLogLineLayout(QTextDocument* Document) : QAbstractTextDocumentLayout(Document)
{
    // The text edit then sets the page width once and leaves the document alone when the
    // viewport is resized: nothing here depends on the viewport's width.
    setProperty("contentHasAlignment", false);
    FDefaultFont = Document->defaultFont();
    UpdateLineHeight(FDefaultFont);
    documentChanged(0, 0, Document->characterCount());
}

qreal TLogLineLayout::Top(int Number) const
{
    return document()->documentMargin() + Number * FLineHeight;
}

void TLogLineLayout::UpdateLineHeight(const QFont& Font)
{
    // Whole pixels, so that lines far down the log do not sit between pixels.
    FLineHeight = std::max(FLineHeight, qreal(qCeil(QFontMetricsF(Font).height())));
}

QSizeF TLogLineLayout::documentSize() const
{
    const qreal margin = document()->documentMargin();
    // One pixel more for the caret after the end of the widest line.
    return QSizeF(std::ceil(FWidth) + 2 * margin + 1, FBlockCount * FLineHeight + 2 * margin);
}

QRectF TLogLineLayout::frameBoundingRect(QTextFrame*) const
{
    return QRectF(QPointF(0, 0), documentSize());
}

const TLogLineLayout::TAdvances& TLogLineLayout::AdvancesFor(const QTextFragment& Fragment)
{
    // Format numbers stay with their format until the document is cleared, which empties
    // the cache: the number alone finds the entry.
    TAdvances& a = Entry(FAdvances, Fragment.charFormatIndex());
    if (!a.Made) {
        a.Made = true;
        a.Font = Fragment.charFormat().font();
        const QFontMetricsF metrics(a.Font);
        for (int c = 32; c < 127; ++c)
            a.Ascii[size_t(c)] = metrics.horizontalAdvance(QChar(c));
        UpdateLineHeight(a.Font);
    }
    return a;
}

const QList<QTextOption::Tab>& TLogLineLayout::StopsFor(const QTextBlock& Block)
{
    TStops& s = Entry(FStops, Block.blockFormatIndex());
    if (!s.Made) {
        s.Made = true;
        s.Tabs = Block.blockFormat().tabPositions();
    }
    return s.Tabs;
}

qreal TLogLineLayout::Measure(const QTextBlock& Block, qreal TabDistance)
{
    const QList<QTextOption::Tab>& tabs = StopsFor(Block);
    qreal x = 0;
    for (auto it = Block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const TAdvances& a = AdvancesFor(fragment);
        const QString text = fragment.text();
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            if (c == u'\t')
                x = NextTabStop(x, tabs, TabDistance);
            else if (c >= 32 && c < 127)
                x += a.Ascii[c];
            else
                x += QFontMetricsF(a.Font).horizontalAdvance(ch);
        }
    }
    return x;
}

void TLogLineLayout::documentChanged(int From, int /*CharsRemoved*/, int CharsAdded)
{
    QTextDocument* doc = document();
    FBlockCount = doc->blockCount();
    const qreal oldLineHeight = FLineHeight;
    const bool whole = From == 0 && CharsAdded >= doc->characterCount();
    if (doc->isEmpty() || doc->defaultFont() != FDefaultFont || whole) {
        // Cleared, a new font or a new page or text option: everything is measured and
        // laid out again (the caches hold format numbers a clear gives out anew).
        FDefaultFont = doc->defaultFont();
        FAdvances.clear();
        FStops.clear();
        FWidth = 0;
        FPendingWidth = 0;
        FLineHeight = 0;
        UpdateLineHeight(FDefaultFont);
        From = 0;
        CharsAdded = doc->characterCount();
    }
    // The changed paragraphs are measured, and laid out again when next shown. A removed
    // line may have been the widest: the width stays, which is harmless.
    const int end = From + CharsAdded;
    const qreal tabDistance = doc->defaultTextOption().tabStopDistance();
    const QTextBlock first = doc->findBlock(From);
    int position = first.position();
    for (QTextBlock b = first; b.isValid() && position <= end; b = b.next()) {
        b.clearLayout();
        if (CharsAdded > 0)
            FWidth = std::max(FWidth, Measure(b, tabDistance));
        position += b.length();
    }
    SizeMayHaveChanged();
    // Everything from the first changed paragraph down may have moved; all of it when the
    // lines changed height.
    const qreal top = first.isValid() && FLineHeight == oldLineHeight ? Top(first.blockNumber()) : 0;
    emit update(QRectF(0, top, 1e9, 1e9));
}

void TLogLineLayout::SizeMayHaveChanged()
{
    const QSizeF size = documentSize();
    if (size != FReportedSize) {
        FReportedSize = size;
        emit documentSizeChanged(size);
    }
}

void TLogLineLayout::Widen(qreal Width) const
{
    if (Width <= FWidth)
        return;
    FPendingWidth = std::max(FPendingWidth, Width);
    if (FWidenQueued)
        return;
    FWidenQueued = true;
    // Not while the text edit paints: the scroll bars follow once the paint is over.
    auto* self = const_cast<TLogLineLayout*>(this);
    QMetaObject::invokeMethod(
        self,
        [self] {
            self->FWidenQueued = false;
            self->FWidth = std::max(self->FWidth, self->FPendingWidth);
            self->FPendingWidth = 0;
            self->SizeMayHaveChanged();
        },
        Qt::QueuedConnection);
}

QTextLayout* TLogLineLayout::LaidOut(const QTextBlock& Block, int Number) const
{
    QTextLayout* layout = Block.layout();
    if (layout->lineCount() == 0) {
        QTextOption option = document()->defaultTextOption();
        option.setWrapMode(QTextOption::NoWrap);
        option.setTabs(Block.blockFormat().tabPositions());
        layout->setTextOption(option);
        layout->beginLayout();
        // A paragraph is one line (the log splits its texts at line breaks before they
        // get here; text after a Unicode line separator inside a paragraph is not shown).
        QTextLine line = layout->createLine();
        if (line.isValid()) {
            line.setNumColumns(int(Block.length()));
            line.setPosition(QPointF(0, 0));
        }
        layout->endLayout();
        if (line.isValid())
            Widen(line.naturalTextWidth());
    }
    layout->setPosition(QPointF(document()->documentMargin(), Top(Number)));
    return layout;
}

QRectF TLogLineLayout::blockBoundingRect(const QTextBlock& Block) const
{
    if (!Block.isValid())
        return {};
    const int number = Block.blockNumber();
    const QTextLayout* layout = LaidOut(Block, number);
    const qreal width = std::max(FWidth, layout->lineCount() ? layout->lineAt(0).naturalTextWidth() : 0);
    return QRectF(layout->position(), QSizeF(width, FLineHeight));
}

int TLogLineLayout::hitTest(const QPointF& Point, Qt::HitTestAccuracy Accuracy) const
{
    const QTextDocument* doc = document();
    const qreal margin = doc->documentMargin();
    int number = int(std::floor((Point.y() - margin) / FLineHeight));
    if (number < 0 || number >= FBlockCount) {
        if (Accuracy == Qt::ExactHit)
            return -1;
        number = std::clamp(number, 0, FBlockCount - 1);
    }
    const QTextBlock block = doc->findBlockByNumber(number);
    if (!block.isValid())
        return -1;
    const QTextLayout* layout = LaidOut(block, number);
    if (layout->lineCount() == 0)
        return block.position();
    const QTextLine line = layout->lineAt(0);
    const qreal x = Point.x() - layout->position().x();
    if (Accuracy == Qt::ExactHit && (x < 0 || x > line.naturalTextWidth()))
        return -1;
    return block.position() + line.xToCursor(x, QTextLine::CursorBetweenCharacters);
}

void TLogLineLayout::draw(QPainter* Painter, const PaintContext& Context)
{
    const QTextDocument* doc = document();
    if (FBlockCount == 0 || FLineHeight <= 0)
        return;
    const QRectF clip = Context.clip.isValid() ? Context.clip : QRectF(QPointF(0, 0), documentSize());
    const qreal margin = doc->documentMargin();
    const int first = std::clamp(int(std::floor((clip.top() - margin) / FLineHeight)), 0, FBlockCount - 1);
    const int last = std::clamp(int(std::floor((clip.bottom() - margin) / FLineHeight)), 0, FBlockCount - 1);
    bool widthOk = false;
    int cursorWidth = property("cursorWidth").toInt(&widthOk);
    if (!widthOk)
        cursorWidth = 1;

    Painter->save();
    Painter->setPen(Context.palette.color(QPalette::Text));
    QTextBlock block = doc->findBlockByNumber(first);
    for (int n = first; n <= last && block.isValid(); ++n, block = block.next()) {
        QTextLayout* layout = LaidOut(block, n);
        const int start = block.position();
        const int length = block.length(); // with the paragraph's end, so a selected break shows
        QList<QTextLayout::FormatRange> selections;
        for (const Selection& s : Context.selections) {
            const int from = s.cursor.selectionStart() - start;
            const int to = s.cursor.selectionEnd() - start;
            if (from < length && to > 0 && to > from) {
                QTextLayout::FormatRange r;
                r.start = std::max(from, 0);
                r.length = std::min(to, length) - r.start;
                r.format = s.format;
                selections.append(r);
            } else if (!s.cursor.hasSelection() && s.format.hasProperty(QTextFormat::FullWidthSelection) &&
                       block.contains(s.cursor.position())) {
                QTextLayout::FormatRange r;
                r.start = s.cursor.position() - start;
                r.length = 1;
                r.format = s.format;
                selections.append(r);
            }
        }
        layout->draw(Painter, QPointF(0, 0), selections, clip);
        const int cursor = Context.cursorPosition;
        if (cursor >= start && cursor < start + length)
            layout->drawCursor(Painter, QPointF(0, 0), cursor - start, cursorWidth);
    }
    Painter->restore();
}
