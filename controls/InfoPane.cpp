#include "controls/InfoPane.h"

#include "controls/LogPane.h"

#include <QTextBlock>
#include <QTextCursor>

TInfoPane::TInfoPane(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    document()->setUndoRedoEnabled(false);
    FHook = new TRichEditStyleHookColor(this);
}

QTextCharFormat TInfoPane::DefaultFormat() const
{
    QTextCharFormat f;
    f.setFont(font());
    f.setForeground(DefaultColour());
    return f;
}

void TInfoPane::ClearLog()
{
    clear();
    setCurrentCharFormat(DefaultFormat());
}

void TInfoPane::ShowCurrentItem(const QString& Text)
{
    QTextCursor c(document()->firstBlock());
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(Text, DefaultFormat());
}

int TInfoPane::LineCount() const
{
    const QTextDocument* doc = document();
    if (doc->isEmpty())
        return 0;
    int n = doc->blockCount();
    if (n > 1 && doc->lastBlock().length() <= 1)
        --n; // the empty position after a final line break is no line
    return n;
}

QString TInfoPane::LineText(int Index) const
{
    if (Index < 0 || Index >= LineCount())
        return {};
    return document()->findBlockByNumber(Index).text().left(MaxReadBackChars);
}
