// The output log as a screen reader and a mouse user read it: its text, lines, caret and
// selection through Qt's accessibility interfaces, and words and lines picked by clicks.
#include "controls/LogPane.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
using TPoint = TLogPane::TTextPoint;

struct TShown : TLogPane {
    TShown()
    {
        resize(400, 160);
        show();
    }
};

QAccessibleTextInterface* TextOf(TLogPane& Pane)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&Pane);
    return iface ? iface->textInterface() : nullptr;
}

// The whole log as a reader sees it: the paragraphs joined by line breaks.
QString Joined(const TLogPane& Pane)
{
    QStringList all;
    for (int i = 0; i < Pane.ParagraphCount(); ++i)
        all << Pane.ParagraphText(i);
    return all.join(QLatin1Char('\n'));
}

} // namespace

TEST(LogPaneAccess, AReaderReadsTheTextLineByLine)
{
    TShown pane;
    pane.SetLogTabStops(100, 150);
    pane.AppendLogLine(QStringLiteral("Testing For Range of IP"));
    pane.AppendHighlightedLogLine(QStringLiteral("Test Ip  127.0.0.2  Time Out"));
    pane.AppendLogLine(QStringLiteral("Test Ip  127.0.0.3\tOk"));

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&pane);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_TRUE(iface->state().readOnly);
    EXPECT_TRUE(iface->state().multiLine);
    QAccessibleTextInterface* text = iface->textInterface();
    ASSERT_NE(text, nullptr);

    const QString all = Joined(pane);
    ASSERT_EQ(text->characterCount(), all.size());
    EXPECT_EQ(text->text(0, text->characterCount()), all);
    EXPECT_EQ(iface->text(QAccessible::Value), all);

    // Line by line from an offset inside the second line, each with its break.
    const int inSecond = int(all.indexOf(QStringLiteral("127.0.0.2")));
    int start = -1, end = -1;
    EXPECT_EQ(text->textAtOffset(inSecond, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("Test Ip  127.0.0.2  Time Out\n"));
    EXPECT_EQ(all.mid(start, end - start), QStringLiteral("Test Ip  127.0.0.2  Time Out\n"));
    EXPECT_EQ(text->textBeforeOffset(inSecond, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("Testing For Range of IP\n"));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(text->textAfterOffset(inSecond, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("Test Ip  127.0.0.3\tOk\n"));
    EXPECT_EQ(text->textAtOffset(inSecond, QAccessible::CharBoundary, &start, &end), QStringLiteral("1"));
    EXPECT_EQ(text->textAtOffset(inSecond + 1, QAccessible::WordBoundary, &start, &end).isEmpty(), false);
    EXPECT_EQ(text->textAtOffset(0, QAccessible::NoBoundary, &start, &end), all);

    // The highlighted line says it is bold and red.
    EXPECT_TRUE(text->attributes(inSecond, &start, &end).contains(QStringLiteral("font-weight:700")));
    EXPECT_TRUE(text->attributes(0, &start, &end).isEmpty());
}

TEST(LogPaneAccess, OffsetsFollowEveryChangeOfTheLog)
{
    TShown pane;
    QAccessibleTextInterface* text = TextOf(pane);
    ASSERT_NE(text, nullptr);
    struct TStep {
        const char* What;
        void (*Change)(TLogPane&);
    };
    const TStep steps[] = {
        {"append", [](TLogPane& P) { P.AppendLogLine(QStringLiteral("alpha")); }},
        {"append two",
         [](TLogPane& P) {
             P.AppendLines({{QStringLiteral("beta"), false}, {QStringLiteral("gamma"), true}});
         }},
        {"insert line 0", [](TLogPane& P) { P.InsertLine(QStringLiteral("a much longer first line")); }},
        {"append after insert", [](TLogPane& P) { P.AppendLogLine(QStringLiteral("delta\r\nepsilon")); }},
        {"delete line 0", [](TLogPane& P) { P.DeleteLine0(); }},
        {"current item", [](TLogPane& P) { P.ShowCurrentItem(QStringLiteral("x")); }},
        {"set text", [](TLogPane& P) { P.SetLogText(QStringLiteral("one\ntwo")); }},
        {"append to set text", [](TLogPane& P) { P.AppendLogLine(QStringLiteral("three")); }},
        {"clear", [](TLogPane& P) { P.ClearLog(); }},
    };
    for (const TStep& step : steps) {
        // Asked before and after the change: nothing stale survives it.
        (void)text->characterCount();
        step.Change(pane);
        const QString all = Joined(pane);
        EXPECT_EQ(text->characterCount(), all.size()) << step.What;
        EXPECT_EQ(text->text(0, -1), all) << step.What;
        for (int line = 0; line < pane.ParagraphCount(); ++line) {
            const int offset = pane.OffsetOf({line, 0});
            EXPECT_EQ(pane.PointOfOffset(offset), (TPoint{line, 0})) << step.What << " line " << line;
            EXPECT_EQ(all.mid(offset, pane.ParagraphLength(line)), pane.ParagraphText(line)) << step.What;
        }
    }
}

TEST(LogPaneAccess, CaretAndSelectionAreReadAndMoved)
{
    TShown pane;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    for (int i = 0; i < 200; ++i)
        pane.AppendLogLine(QStringLiteral("line %1 of the log").arg(i));
    QAccessibleTextInterface* text = TextOf(pane);
    ASSERT_NE(text, nullptr);

    // A click puts the caret where it lands.
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, pane.CharRect({2, 5}).topLeft() + QPoint(1, 2));
    EXPECT_EQ(text->cursorPosition(), pane.OffsetOf({2, 5}));
    EXPECT_EQ(text->selectionCount(), 0);

    // A reader selects lines 3 and 4: the pane selects them and copies the same text.
    const int from = pane.OffsetOf({3, 0});
    const int to = pane.OffsetOf({5, 0});
    text->setSelection(0, from, to);
    EXPECT_EQ(pane.SelectedText(), QStringLiteral("line 3 of the log\nline 4 of the log\n"));
    ASSERT_EQ(text->selectionCount(), 1);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(from, to));

    // Moving the caret far down clears the selection and scrolls the caret into view.
    text->setCursorPosition(pane.OffsetOf({190, 2}));
    EXPECT_FALSE(pane.HasSelection());
    EXPECT_EQ(pane.Caret(), (TPoint{190, 2}));
    EXPECT_GT(pane.verticalScrollBar()->value(), 0);
    EXPECT_TRUE(pane.viewport()->rect().contains(pane.CharRect(pane.Caret()).center()));
    EXPECT_EQ(text->offsetAtPoint(pane.viewport()->mapToGlobal(pane.CharRect({190, 2}).center())),
              pane.OffsetOf({190, 2}));
}

// Double click takes a word with its dots and digits (never a full stop after it); a
// third click takes the whole line with its break.
TEST(LogPaneAccess, DoubleAndTripleClicksPickWordsAndLines)
{
    struct TCase {
        QString Line;
        int Column; // where the double click lands
        QString Word;
    };
    const TCase cases[] = {
        {QStringLiteral("python3.11 holds 8080"), 2, QStringLiteral("python3.11")},
        {QStringLiteral("Reply from 10.0.0.1."), 13, QStringLiteral("10.0.0.1")},
        {QStringLiteral("host.example, then"), 3, QStringLiteral("host.example")},
        {QStringLiteral("end. Next"), 1, QStringLiteral("end")},
        {QStringLiteral("a_b-c"), 0, QStringLiteral("a_b")},
    };
    for (const TCase& c : cases) {
        TShown pane;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        pane.AppendLogLine(QStringLiteral("before"));
        pane.AppendLogLine(c.Line);
        pane.AppendLogLine(QStringLiteral("after"));
        const QPoint at = pane.CharRect({1, c.Column}).center();
        QTest::mouseDClick(pane.viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(pane.SelectedText(), c.Word) << c.Line.toStdString();
        QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(pane.SelectedText(), c.Line + QLatin1Char('\n')) << c.Line.toStdString();
    }
}
