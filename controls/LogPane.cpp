#include "controls/LogPane.h"

#include "controls/LogLineLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace
{
// Rich text breaks paragraphs at CR LF, at a lone CR and at a lone LF alike.
QStringList SplitLines(const QString& Text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return Text.split(breaks);
}
} // namespace

TLogPane::TLogPane(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    document()->setUndoRedoEnabled(false);
    // Laying out a line with tabs asks the layout's device for its resolution once per
    // tab, which for a widget means finding its screen among all screens. Without a device
    // the layout takes the primary screen's logical resolution, which is what the pane's
    // pixel-sized fonts and pixel tab positions are measured in anyway.
    document()->documentLayout()->setPaintDevice(nullptr);
    FHook = new TRichEditStyleHookColor(this);
}

void TLogPane::setLineWrapMode(LineWrapMode Mode)
{
    QTextDocument* doc = document();
    const bool own = qobject_cast<TLogLineLayout*>(doc->documentLayout()) != nullptr;
    if (Mode == NoWrap && !own) {
        doc->setDocumentLayout(new TLogLineLayout(doc));
    } else if (Mode != NoWrap && own) {
        // The document makes its own layout again when asked for one.
        doc->setDocumentLayout(nullptr);
        doc->documentLayout()->setPaintDevice(nullptr);
    }
    QTextEdit::setLineWrapMode(Mode);
}

QTextCharFormat TLogPane::DefaultFormat() const
{
    QTextCharFormat f;
    f.setFont(font());
    f.setForeground(DefaultColour());
    return f;
}

void TLogPane::ClearLog()
{
    clear();
    FTabStopsPt.clear();
    setCurrentCharFormat(DefaultFormat());
}

void TLogPane::AppendLogLine(const QString& Text)
{
    AppendLines({TLine{Text, false}});
}

void TLogPane::AppendHighlightedLogLine(const QString& Text)
{
    AppendLines({TLine{Text, true}});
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

void TLogPane::AppendLines(const QList<TLine>& Lines)
{
    if (Lines.isEmpty())
        return;
    QTextDocument* doc = document();
    QTextCursor c(doc);
    c.beginEditBlock();
    // Placed inside the edit, the cursor does not lay out the paragraph it is put in.
    c.setPosition(doc->characterCount() - 1);
    // The formats are made once for the whole batch; the document keeps one copy of each.
    const QTextCharFormat plain = DefaultFormat();
    const QTextCharFormat highlight = HighlightFormat();
    QTextBlockFormat bf = c.blockFormat();
    if (!FTabStopsPt.isEmpty()) {
        QList<QTextOption::Tab> tabs;
        const qreal perPt = logicalDpiX() / 72.0;
        for (qreal pt : FTabStopsPt)
            tabs.append(QTextOption::Tab(pt * perPt, QTextOption::LeftTab));
        bf.setTabPositions(tabs);
        bf.setProperty(TabStopsPtProperty, QVariant::fromValue(FTabStopsPt));
    }

    // A log that ends with a line break goes on doing so; one whose last line has none (after
    // SetLogText) starts each line with a break instead.
    const bool endsWithBreak = doc->isEmpty() || doc->lastBlock().length() <= 1;
    bool lastBlockHasFormat = false; // the empty paragraph at the end already has bf
    for (const TLine& line : Lines) {
        const QTextCharFormat& format = line.Highlighted ? highlight : plain;
        if (!endsWithBreak)
            c.insertBlock(bf, format);
        else if (!lastBlockHasFormat)
            c.setBlockFormat(bf);
        // Most lines hold no line break: they skip the split.
        if (line.Text.contains(QLatin1Char('\n')) || line.Text.contains(QLatin1Char('\r'))) {
            const QStringList parts = SplitLines(line.Text);
            for (int i = 0; i < parts.size(); ++i) {
                if (i > 0)
                    c.insertBlock(bf, format);
                c.insertText(parts[i], format);
            }
        } else {
            c.insertText(line.Text, format);
        }
        if (endsWithBreak) {
            c.insertBlock(bf, plain);
            lastBlockHasFormat = true;
        }
    }
    c.endEditBlock();
}

void TLogPane::SetLogTabStops(double FirstPt, double SecondPt)
{
    FTabStopsPt = {FirstPt, SecondPt};
    // The paragraph at the insertion point (the next line to be written) takes them too.
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    QTextBlockFormat bf = c.blockFormat();
    const qreal perPt = logicalDpiX() / 72.0;
    bf.setTabPositions({QTextOption::Tab(FirstPt * perPt, QTextOption::LeftTab),
                        QTextOption::Tab(SecondPt * perPt, QTextOption::LeftTab)});
    bf.setProperty(TabStopsPtProperty, QVariant::fromValue(FTabStopsPt));
    c.setBlockFormat(bf);
}

void TLogPane::SetLogText(const QString& Text)
{
    clear();
    QTextCursor c(document());
    c.beginEditBlock();
    const QStringList lines = SplitLines(Text);
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            c.insertBlock(QTextBlockFormat(), DefaultFormat());
        c.insertText(lines[i], DefaultFormat());
    }
    c.endEditBlock();
}

void TLogPane::ScrollLogToStart()
{
    QTextCursor c(document());
    c.movePosition(QTextCursor::Start);
    setTextCursor(c);
    ensureCursorVisible();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void TLogPane::ShowCurrentItem(const QString& Text)
{
    QTextCursor c(document()->firstBlock());
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(Text, DefaultFormat());
}

int TLogPane::LineCount() const
{
    const QTextDocument* doc = document();
    if (doc->isEmpty())
        return 0;
    int n = doc->blockCount();
    if (n > 1 && doc->lastBlock().length() <= 1)
        --n; // the empty position after a final line break is no line
    return n;
}

QString TLogPane::LineText(int Index) const
{
    if (Index < 0 || Index >= LineCount())
        return {};
    return document()->findBlockByNumber(Index).text().left(MaxReadBackChars);
}

QList<qreal> TLogPane::LineTabStops(int Index) const
{
    const QTextBlock b = document()->findBlockByNumber(Index);
    if (!b.isValid())
        return {};
    return b.blockFormat().property(TabStopsPtProperty).value<QList<qreal>>();
}

void TLogPane::InsertLine(const QString& Text)
{
    QTextCursor c(document());
    c.movePosition(QTextCursor::Start);
    // The old line 0 moves down with its own paragraph format (its tab stops); the new
    // line 0 is a plain paragraph.
    const QTextBlockFormat oldFormat = c.blockFormat();
    const QTextCharFormat oldCharFormat = c.block().charFormat();
    c.beginEditBlock();
    c.insertBlock(oldFormat, oldCharFormat);
    c.movePosition(QTextCursor::Start);
    c.setBlockFormat(QTextBlockFormat());
    c.setBlockCharFormat(DefaultFormat());
    c.insertText(Text, DefaultFormat());
    c.endEditBlock();
}

void TLogPane::DeleteLine0()
{
    if (LineCount() == 0)
        return;
    const QTextBlock next = document()->firstBlock().next();
    QTextCursor c(document()->firstBlock());
    if (!next.isValid()) {
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        return;
    }
    // Merging keeps the first paragraph's format: give it the format of the line that
    // becomes line 0, so an insert and a delete leave the log as it was.
    const QTextBlockFormat keepFormat = next.blockFormat();
    const QTextCharFormat keepCharFormat = next.charFormat();
    c.beginEditBlock();
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    c.setBlockFormat(keepFormat);
    c.setBlockCharFormat(keepCharFormat);
    c.endEditBlock();
}

TRichEditStyleHookColor::TRichEditStyleHookColor(QTextEdit* AControl) : QObject(AControl), FControl(AControl)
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
