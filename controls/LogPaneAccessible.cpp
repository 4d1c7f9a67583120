#include "controls/LogPaneAccessible.h"

#include "controls/LogPane.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace
{
QAccessibleInterface* LogPaneFactory(const QString&, QObject* Object)
{
    if (auto* pane = qobject_cast<TLogPane*>(Object))
        return new TLogPaneAccessible(pane);
    return nullptr;
}
} // namespace

TLogPaneAccessible::TLogPaneAccessible(TLogPane* Pane) : QAccessibleWidget(Pane, QAccessible::EditableText) {}

void TLogPaneAccessible::Install()
{
    static const bool installed = [] {
        QAccessible::installFactory(LogPaneFactory);
        return true;
    }();
    (void)installed;
}

TLogPane* TLogPaneAccessible::Pane() const
{
    return static_cast<TLogPane*>(widget());
}

void* TLogPaneAccessible::interface_cast(QAccessible::InterfaceType Type)
{
    if (Type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(Type);
}

QAccessible::State TLogPaneAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

QString TLogPaneAccessible::text(QAccessible::Text Kind) const
{
    // The value is the text itself only for a short log: a long one is read through the
    // text interface, a piece at a time.
    if (Kind == QAccessible::Value)
        return characterCount() <= 4096 ? text(0, characterCount()) : QString();
    return QAccessibleWidget::text(Kind);
}

// ---- selection and caret ----

void TLogPaneAccessible::selection(int SelectionIndex, int* StartOffset, int* EndOffset) const
{
    *StartOffset = *EndOffset = 0;
    if (SelectionIndex != 0 || !Pane()->HasSelection())
        return;
    const int a = Pane()->OffsetOf(Pane()->Anchor());
    const int c = Pane()->OffsetOf(Pane()->Caret());
    *StartOffset = std::min(a, c);
    *EndOffset = std::max(a, c);
}

int TLogPaneAccessible::selectionCount() const
{
    return Pane()->HasSelection() ? 1 : 0;
}

void TLogPaneAccessible::addSelection(int StartOffset, int EndOffset)
{
    setSelection(0, StartOffset, EndOffset);
}

void TLogPaneAccessible::removeSelection(int SelectionIndex)
{
    if (SelectionIndex == 0)
        Pane()->Select(Pane()->Caret(), Pane()->Caret());
}

void TLogPaneAccessible::setSelection(int SelectionIndex, int StartOffset, int EndOffset)
{
    if (SelectionIndex == 0)
        Pane()->Select(Pane()->PointOfOffset(StartOffset), Pane()->PointOfOffset(EndOffset));
}

int TLogPaneAccessible::cursorPosition() const
{
    return Pane()->OffsetOf(Pane()->Caret());
}

void TLogPaneAccessible::setCursorPosition(int Position)
{
    const TLogPane::TTextPoint at = Pane()->PointOfOffset(Position);
    Pane()->Select(at, at);
}

// ---- text ----

int TLogPaneAccessible::characterCount() const
{
    return Pane()->CharacterCount();
}

QString TLogPaneAccessible::text(int StartOffset, int EndOffset) const
{
    const int count = characterCount();
    if (EndOffset < 0 || EndOffset > count)
        EndOffset = count;
    StartOffset = std::clamp(StartOffset, 0, EndOffset);
    const TLogPane::TTextPoint from = Pane()->PointOfOffset(StartOffset);
    const TLogPane::TTextPoint to = Pane()->PointOfOffset(EndOffset);
    if (from.Line == to.Line)
        return Pane()->ParagraphText(from.Line).mid(from.Column, to.Column - from.Column);
    QString text = Pane()->ParagraphText(from.Line).mid(from.Column);
    for (int i = from.Line + 1; i < to.Line; ++i)
        text += QLatin1Char('\n') + Pane()->ParagraphText(i);
    text += QLatin1Char('\n') + Pane()->ParagraphText(to.Line).left(to.Column);
    return text;
}

QString TLogPaneAccessible::Piece(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                                  int* EndOffset) const
{
    const int count = characterCount();
    *StartOffset = *EndOffset = -1;
    if (Offset < 0 || Offset > count)
        return {};
    if (Boundary == QAccessible::NoBoundary) {
        *StartOffset = 0;
        *EndOffset = count;
        return text(0, count);
    }
    const TLogPane::TTextPoint at = Pane()->PointOfOffset(Offset);
    const int lineStart = Offset - at.Column;
    const QString line = Pane()->ParagraphText(at.Line);
    // A line is read with its break, as a text editor's lines are.
    if (Boundary == QAccessible::LineBoundary || Boundary == QAccessible::ParagraphBoundary) {
        const bool last = at.Line == Pane()->ParagraphCount() - 1;
        *StartOffset = lineStart;
        *EndOffset = lineStart + int(line.size()) + (last ? 0 : 1);
        return text(*StartOffset, *EndOffset);
    }
    if (Boundary == QAccessible::CharBoundary) {
        if (Offset >= count)
            return {};
        *StartOffset = Offset;
        *EndOffset = Offset + 1;
        return text(Offset, Offset + 1);
    }
    // Words and sentences inside the line, found as Qt's own text widgets find them.
    const auto kind =
        Boundary == QAccessible::WordBoundary ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence;
    QTextBoundaryFinder finder(kind, line);
    finder.setPosition(at.Column);
    int from = at.Column;
    if (!finder.isAtBoundary())
        from = int(finder.toPreviousBoundary());
    finder.setPosition(at.Column);
    int to = int(finder.toNextBoundary());
    if (from < 0)
        from = 0;
    if (to < 0)
        to = int(line.size());
    *StartOffset = lineStart + from;
    *EndOffset = lineStart + to;
    return line.mid(from, to - from);
}

QString TLogPaneAccessible::textAtOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                                         int* EndOffset) const
{
    return Piece(Offset, Boundary, StartOffset, EndOffset);
}

QString TLogPaneAccessible::textBeforeOffset(int Offset, QAccessible::TextBoundaryType Boundary,
                                             int* StartOffset, int* EndOffset) const
{
    int start = 0, end = 0;
    Piece(Offset, Boundary, &start, &end);
    *StartOffset = *EndOffset = -1;
    if (start <= 0)
        return {};
    return Piece(start - 1, Boundary, StartOffset, EndOffset);
}

QString TLogPaneAccessible::textAfterOffset(int Offset, QAccessible::TextBoundaryType Boundary,
                                            int* StartOffset, int* EndOffset) const
{
    int start = 0, end = 0;
    Piece(Offset, Boundary, &start, &end);
    *StartOffset = *EndOffset = -1;
    if (end < 0 || end >= characterCount())
        return {};
    return Piece(end, Boundary, StartOffset, EndOffset);
}

// ---- geometry ----

QRect TLogPaneAccessible::characterRect(int Offset) const
{
    const QRect r = Pane()->CharRect(Pane()->PointOfOffset(Offset));
    return QRect(Pane()->viewport()->mapToGlobal(r.topLeft()), r.size());
}

int TLogPaneAccessible::offsetAtPoint(const QPoint& Point) const
{
    const QPoint local = Pane()->viewport()->mapFromGlobal(Point);
    if (!Pane()->viewport()->rect().contains(local))
        return -1;
    return Pane()->OffsetOf(Pane()->PointAt(local));
}

void TLogPaneAccessible::scrollToSubstring(int StartIndex, int EndIndex)
{
    // Shows the substring by selecting it; the caret at its end brings it into view.
    Pane()->Select(Pane()->PointOfOffset(StartIndex), Pane()->PointOfOffset(EndIndex));
}

QString TLogPaneAccessible::attributes(int Offset, int* StartOffset, int* EndOffset) const
{
    // A highlighted line is red and bold: a screen reader can say so.
    const TLogPane::TTextPoint at = Pane()->PointOfOffset(Offset);
    const int lineStart = Pane()->OffsetOf({at.Line, 0});
    *StartOffset = lineStart;
    *EndOffset = lineStart + Pane()->ParagraphLength(at.Line);
    if (!Pane()->ParagraphHighlighted(at.Line))
        return {};
    return QStringLiteral("font-weight:700;color:rgb(255,0,0);");
}
