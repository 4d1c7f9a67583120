#include "controls/LogPane.h"
#include "controls/InfoPane.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

// Failures show texts as text.
void PrintTo(const QString& Text, std::ostream* Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace
{
using TPoint = TLogPane::TTextPoint;

QStringList Lines(const TLogPane& Pane)
{
    QStringList lines;
    for (int i = 0; i < Pane.LineCount(); ++i)
        lines.append(Pane.LineText(i));
    return lines;
}

// Everything the pane keeps of a paragraph, one text per paragraph.
QStringList Paragraphs(const TLogPane& Pane)
{
    QStringList all;
    for (int i = 0; i < Pane.ParagraphCount(); ++i) {
        QStringList stops;
        for (qreal pt : Pane.ParagraphTabStops(i))
            stops.append(QString::number(pt));
        all.append(QStringLiteral("%1|%2|%3|%4")
                       .arg(Pane.ParagraphText(i))
                       .arg(Pane.ParagraphHighlighted(i))
                       .arg(Pane.ParagraphEndHighlighted(i))
                       .arg(stops.join(',')));
    }
    return all;
}

// A pane with the log's bold font, as the window sets it up.
struct TBoldPane : TLogPane {
    TBoldPane()
    {
        QFont f = font();
        f.setBold(true);
        setFont(f);
    }
};

// A bold pane of Size, shown.
struct TShownPane : TBoldPane {
    explicit TShownPane(QSize Size)
    {
        resize(Size);
        show();
    }
    bool Exposed() { return QTest::qWaitForWindowExposed(this); }
};

// The text of the paragraph under Point of the viewport.
QString LineAt(const TLogPane& Pane, QPoint Point)
{
    return Pane.ParagraphText(Pane.PointAt(Point).Line);
}

// The centre of row Row of the viewport, a little right of the margin.
QPoint RowPoint(const TLogPane& Pane, int Row)
{
    return QPoint(TLogPane::Margin + 2, TLogPane::Margin + Row * Pane.LineHeight() + Pane.LineHeight() / 2);
}

// Pixels of the middle half of Row (of height Step) of Image that Ink accepts.
int InkInRow(const QImage& Image, int Row, int Step, const std::function<bool(QColor)>& Ink)
{
    int n = 0;
    for (int y = Row * Step + Step / 4; y < Row * Step + 3 * Step / 4 && y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            n += Ink(QColor(Image.pixel(x, y))) ? 1 : 0;
    return n;
}

bool IsRed(QColor C)
{
    return C.red() > 200 && C.green() < 80 && C.blue() < 80;
}
bool IsDark(QColor C)
{
    return C.red() < 100 && C.green() < 100 && C.blue() < 100;
}
} // namespace

TEST(LogPane, LinesAreCountedWithoutThePositionAfterTheLastBreak)
{
    TBoldPane pane;
    EXPECT_EQ(pane.LineCount(), 0);
    pane.AppendLogLine(QStringLiteral("old"));
    pane.ClearLog();
    EXPECT_EQ(pane.LineCount(), 0);
    pane.AppendLogLine(QString());
    pane.AppendLogLine(QStringLiteral("text"));
    EXPECT_EQ(Lines(pane), (QStringList{QString(), QStringLiteral("text")}));
    EXPECT_EQ(pane.LineText(2), QString()); // beyond the last line
    EXPECT_EQ(pane.LineText(-1), QString());
}

TEST(LogPane, HighlightIsRedBoldForItsOwnCallOnly)
{
    TBoldPane pane;
    pane.AppendHighlightedLogLine(QStringLiteral("alarm"));
    pane.AppendLogLine(QStringLiteral("plain"));
    pane.AppendHighlightedLogLine(QStringLiteral("two\r\nlines"));
    pane.AppendLogLine(QStringLiteral("plain again"));
    ASSERT_EQ(pane.LineCount(), 5);
    EXPECT_TRUE(pane.LineHighlighted(0));
    EXPECT_FALSE(pane.LineHighlighted(1));
    EXPECT_TRUE(pane.LineHighlighted(2));
    EXPECT_TRUE(pane.LineHighlighted(3));
    EXPECT_FALSE(pane.LineHighlighted(4));

    EXPECT_FALSE(pane.LineHighlighted(5)); // beyond the last line

    // The highlight is red and bold, and nothing else, also on a pane whose font is not bold.
    TLogPane thin;
    const QTextCharFormat red = thin.HighlightFormat();
    EXPECT_EQ(red.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(red.fontWeight(), QFont::Bold);
    EXPECT_FALSE(red.fontItalic() || red.fontUnderline() || red.fontStrikeOut());
    EXPECT_EQ(thin.DefaultFormat().foreground().color(), QColor(0, 0, 0));
    EXPECT_EQ(thin.DefaultFormat().fontWeight(), thin.font().weight());
}

TEST(LogPane, LineBreaksInsideATextStartNewLines)
{
    TBoldPane pane;
    pane.AppendLogLine(QStringLiteral("one\r\ntwo\r\nthree"));
    EXPECT_EQ(Lines(pane), (QStringList{"one", "two", "three"}));
    pane.AppendLogLine(QStringLiteral("four\r\n"));
    pane.AppendLogLine(QStringLiteral("five"));
    EXPECT_EQ(Lines(pane), (QStringList{"one", "two", "three", "four", "", "five"}));
}

TEST(LogPane, ShowCurrentItemKeepsJustOneLine)
{
    TInfoPane memo2;
    memo2.ShowCurrentItem(QStringLiteral("10.0.0.1"));
    memo2.ShowCurrentItem(QStringLiteral("10.0.0.2"));
    EXPECT_EQ(memo2.LineCount(), 1);
    EXPECT_EQ(memo2.LineText(0), "10.0.0.2");
    memo2.ShowCurrentItem(QStringLiteral("10.0.0.10"));
    memo2.ShowCurrentItem(QStringLiteral("10.0.0.3"));
    EXPECT_EQ(memo2.LineCount(), 1);
    EXPECT_EQ(memo2.LineText(0), "10.0.0.3");

    // Only line 0 is replaced.
    TBoldPane pane;
    pane.AppendLogLine(QStringLiteral("first"));
    pane.AppendLogLine(QStringLiteral("second"));
    pane.ShowCurrentItem(QStringLiteral("new"));
    EXPECT_EQ(Lines(pane), (QStringList{"new", "second"}));
    // The text given back each time is the item's own, never a line after it.
    pane.ShowCurrentItem(QStringLiteral("newer"));
    pane.AppendLogLine(QStringLiteral("third"));
    pane.ShowCurrentItem(QStringLiteral("newest"));
    EXPECT_EQ(Lines(pane), (QStringList{"newest", "second", "third"}));
}

TEST(LogPane, LongLinesReadBackCutTo4096Characters)
{
    TBoldPane pane;
    QString line;
    for (int i = 0; i < 5000; ++i)
        line.append(QChar(u'a' + i % 26));
    pane.AppendLogLine(line);
    pane.AppendLogLine(QStringLiteral("after"));
    ASSERT_EQ(pane.LineCount(), 2);
    EXPECT_EQ(pane.LineText(0), line.left(4096));
    EXPECT_EQ(pane.LineText(1), QStringLiteral("after"));

    // Whole lines for the reports, one longer than the pane keeps in one piece among them.
    QString huge;
    for (int i = 0; i < 70000; ++i)
        huge.append(QChar(u'A' + i % 26));
    pane.AppendHighlightedLogLine(huge);
    pane.AppendLogLine(QStringLiteral("last"));
    EXPECT_EQ(pane.ParagraphText(0), line);
    EXPECT_EQ(pane.ParagraphText(2), huge);
    EXPECT_TRUE(pane.LineHighlighted(2));
    EXPECT_EQ(pane.LineText(3), QStringLiteral("last"));
}

TEST(LogPane, SetLogTextReplacesAllAndTheNextLineStartsOnANewLine)
{
    TBoldPane pane;
    pane.AppendHighlightedLogLine(QStringLiteral("old"));
    pane.SetLogText(QStringLiteral("report line 1\r\nreport line 2"));
    EXPECT_EQ(Lines(pane), (QStringList{"report line 1", "report line 2"}));
    EXPECT_FALSE(pane.LineHighlighted(0));
    pane.AppendLogLine(QStringLiteral("appended"));
    pane.AppendHighlightedLogLine(QStringLiteral("red"));
    EXPECT_EQ(Lines(pane), (QStringList{"report line 1", "report line 2", "appended", "red"}));
    EXPECT_FALSE(pane.LineHighlighted(2));
    EXPECT_TRUE(pane.LineHighlighted(3));

    // A text that ends with a break takes the next line right after it.
    pane.SetLogText(QStringLiteral("a\r\n"));
    pane.AppendLogLine(QStringLiteral("b"));
    EXPECT_EQ(Lines(pane), (QStringList{"a", "b"}));
}

TEST(LogPane, ScrollLogToStartShowsTheFirstLineWithNoSelection)
{
    TShownPane pane({300, 120});
    ASSERT_TRUE(pane.Exposed());
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many.append(QStringLiteral("line %1 with some more words to be wider than the pane").arg(i));
    pane.SetLogText(many.join(QStringLiteral("\r\n")));
    pane.SelectAll();
    pane.verticalScrollBar()->setValue(pane.verticalScrollBar()->maximum());
    pane.horizontalScrollBar()->setValue(pane.horizontalScrollBar()->maximum());
    ASSERT_GT(pane.verticalScrollBar()->value(), 0);
    ASSERT_GT(pane.horizontalScrollBar()->value(), 0);

    pane.ScrollLogToStart();
    EXPECT_EQ(pane.Caret(), (TPoint{0, 0}));
    EXPECT_FALSE(pane.HasSelection());
    EXPECT_EQ(pane.verticalScrollBar()->value(), 0);
    EXPECT_EQ(pane.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(LineAt(pane, RowPoint(pane, 0)), many[0]);
}

TEST(LogPane, TabStopsInPointsOnLinesAppendedAfterSettingThem)
{
    TBoldPane pane;
    pane.AppendLogLine(QStringLiteral("before"));
    pane.SetLogTabStops(250, 300);
    pane.AppendLogLine(QStringLiteral("a\tb\tc"));
    pane.AppendHighlightedLogLine(QStringLiteral("d\te\tf"));
    EXPECT_TRUE(pane.LineTabStops(0).isEmpty());
    const QList<qreal> expected{250, 300};
    EXPECT_EQ(pane.LineTabStops(1), expected);
    EXPECT_EQ(pane.LineTabStops(2), expected);

    // The first append after SetLogText, which adds a break first, takes the stops too.
    pane.SetLogText(QStringLiteral("text"));
    pane.SetLogTabStops(100, 150);
    pane.AppendLogLine(QStringLiteral("x\ty"));
    EXPECT_EQ(pane.LineTabStops(1), (QList<qreal>{100, 150}));
}

TEST(LogPane, InsertLineAndDeleteLine0RoundTrip)
{
    TBoldPane pane;
    pane.SetLogTabStops(250, 300);
    pane.AppendHighlightedLogLine(QStringLiteral("red\tfirst"));
    pane.AppendLogLine(QStringLiteral("tabbed\tline"));
    const QStringList before = Lines(pane);
    const QList<qreal> stops{250, 300};

    pane.InsertLine(QStringLiteral("Header 12/12/2026"));
    EXPECT_EQ(Lines(pane), QStringList{"Header 12/12/2026"} + before);
    EXPECT_FALSE(pane.LineHighlighted(0));
    EXPECT_TRUE(pane.LineHighlighted(1));
    EXPECT_FALSE(pane.LineHighlighted(2));
    EXPECT_TRUE(pane.LineTabStops(0).isEmpty());
    EXPECT_EQ(pane.LineTabStops(1), stops);
    EXPECT_EQ(pane.LineTabStops(2), stops);

    pane.DeleteLine0();
    EXPECT_EQ(Lines(pane), before);
    EXPECT_TRUE(pane.LineHighlighted(0));
    EXPECT_FALSE(pane.LineHighlighted(1));
    EXPECT_EQ(pane.LineTabStops(0), stops);
    EXPECT_EQ(pane.LineTabStops(1), stops);

    // Lines appended afterwards still follow on.
    pane.AppendLogLine(QStringLiteral("more"));
    EXPECT_EQ(Lines(pane), before + QStringList{"more"});

    // On an empty pane and on a single line without a break.
    TBoldPane empty;
    empty.InsertLine(QStringLiteral("only"));
    EXPECT_EQ(Lines(empty), QStringList{"only"});
    empty.DeleteLine0();
    EXPECT_EQ(empty.LineCount(), 0);
    empty.SetLogText(QStringLiteral("single"));
    empty.DeleteLine0();
    EXPECT_EQ(empty.LineCount(), 0);
    empty.DeleteLine0();
    EXPECT_EQ(empty.LineCount(), 0);
}

TEST(LogPane, ColoursStayWhiteAndBlackUnderADarkPalette)
{
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(group, QPalette::Base, QColor(20, 20, 20));
        dark.setColor(group, QPalette::Window, QColor(30, 30, 30));
        dark.setColor(group, QPalette::Text, QColor(230, 230, 230));
        dark.setColor(group, QPalette::WindowText, QColor(230, 230, 230));
    }

    TBoldPane before; // made before the palette changes
    QApplication::setPalette(dark);
    TBoldPane after; // and after
    for (TLogPane* pane : {static_cast<TLogPane*>(&before), static_cast<TLogPane*>(&after)}) {
        pane->resize(300, 150);
        pane->AppendLogLine(QStringLiteral("plain plain plain"));
        pane->AppendHighlightedLogLine(QStringLiteral("HIGHLIGHT HIGHLIGHT"));
        pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane));
        EXPECT_EQ(pane->viewport()->palette().color(QPalette::Base), QColor(Qt::white));

        const QImage image = pane->viewport()->grab().toImage();
        const int lineHeight = pane->fontMetrics().height();
        int white = 0, darkInk = 0, redInk = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                if (c == Qt::white)
                    ++white;
                else if (y < lineHeight + 4 && c.red() < 100 && c.green() < 100 && c.blue() < 100)
                    ++darkInk; // text of the plain line
                else if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                    ++redInk;
            }
        EXPECT_GT(white, image.width() * image.height() / 2); // a white background
        EXPECT_GT(darkInk, 0);
        EXPECT_GT(redInk, 0);
        pane->hide();
    }
    QApplication::setPalette(saved);
}

TEST(LogPane, AppendsKeepTheirOrderOverManyLines)
{
    TBoldPane pane;
    for (int i = 0; i < 3000; ++i) {
        if (i % 2)
            pane.AppendHighlightedLogLine(QString::number(i));
        else
            pane.AppendLogLine(QString::number(i));
    }
    ASSERT_EQ(pane.LineCount(), 3000);
    for (int i : {0, 1, 1499, 2998, 2999}) {
        EXPECT_EQ(pane.LineText(i), QString::number(i));
        EXPECT_EQ(pane.LineHighlighted(i), i % 2 == 1);
    }
}

// A batch gives the very paragraphs the same lines give one call at a time, whatever the
// log held before: nothing, lines, a text without a final break, lines set with tab stops.
TEST(LogPane, AppendLinesEqualsOneCallPerLine)
{
    using TLine = TLogPane::TLine;
    const QList<TLine> batch{{"plain", false},
                             {"red", true},
                             {"", false},
                             {"two\r\nlines", true},
                             {"lone\rbreaks\nhere", false},
                             {"port\t  port 80\t Open", false},
                             {"port\t  port 81\t Not Open", true}};
    struct TStart {
        const char* Name;
        std::function<void(TLogPane&)> Fill;
    };
    const std::vector<TStart> starts{
        {"empty", [](TLogPane&) {}},
        {"after lines",
         [](TLogPane& P) {
             P.AppendLogLine("first");
             P.AppendHighlightedLogLine("second");
         }},
        {"after SetLogText", [](TLogPane& P) { P.SetLogText("report\r\nwithout final break"); }},
        {"with tab stops",
         [](TLogPane& P) {
             P.AppendLogLine("before the stops");
             P.SetLogTabStops(250, 300);
         }},
        {"after SetLogText with tab stops",
         [](TLogPane& P) {
             P.SetLogText("text");
             P.SetLogTabStops(100, 150);
         }},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.Name);
        TBoldPane oneByOne, batched;
        start.Fill(oneByOne);
        start.Fill(batched);
        for (const auto& line : batch)
            line.Highlighted ? oneByOne.AppendHighlightedLogLine(line.Text)
                             : oneByOne.AppendLogLine(line.Text);
        batched.AppendLines(batch.mid(0, 3));
        batched.AppendLines(batch.mid(3));
        EXPECT_EQ(Lines(batched), Lines(oneByOne));
        EXPECT_EQ(Paragraphs(batched), Paragraphs(oneByOne));
        // Appending goes on the same way after a batch.
        oneByOne.AppendLogLine("after");
        batched.AppendLogLine("after");
        EXPECT_EQ(Paragraphs(batched), Paragraphs(oneByOne));
    }
}

// Where text is drawn and hit, each line keeps the stops it was written with; a click just
// right of a stop lands on the character after the tab.
TEST(LogPane, TabStopsPlaceTheTextWhereItIsDrawnAndHit)
{
    TShownPane pane({900, 300});
    ASSERT_TRUE(pane.Exposed());
    pane.SetLogTabStops(250, 300);
    pane.AppendLogLine(QStringLiteral("a\tb\tc"));
    pane.AppendHighlightedLogLine(QStringLiteral("d\te\tf"));
    pane.SetLogTabStops(100, 150);
    pane.AppendLogLine(QStringLiteral("g\th\ti"));
    pane.AppendLogLine(QStringLiteral("no tabs"));

    const qreal perPoint = pane.logicalDpiX() / 72.0;
    struct TRow {
        int Line;
        qreal FirstPt, SecondPt;
    };
    for (const TRow& row : {TRow{0, 250, 300}, TRow{1, 250, 300}, TRow{2, 100, 150}}) {
        SCOPED_TRACE(row.Line);
        for (auto [column, pt] : {std::pair{2, row.FirstPt}, std::pair{4, row.SecondPt}}) {
            const QRect at = pane.CharRect({row.Line, column});
            EXPECT_NEAR(at.left(), TLogPane::Margin + pt * perPoint, 1.0);
            EXPECT_EQ(pane.PointAt(QPoint(at.left() + 1, at.center().y())), (TPoint{row.Line, column}));
        }
    }
}

// Selecting with the mouse, Ctrl+C, Ctrl+A and the context menu's Copy give the log's text,
// and the selection shows.
TEST(LogPane, SelectionAndCopyGiveTheText)
{
    TShownPane pane({500, 200});
    ASSERT_TRUE(pane.Exposed());
    pane.SetLogTabStops(100, 150);
    pane.AppendLogLine(QStringLiteral("first line"));
    pane.AppendHighlightedLogLine(QStringLiteral("second\tline"));
    pane.AppendLogLine(QStringLiteral("third line"));
    QCoreApplication::processEvents();
    const std::unique_ptr<QMenu> empty(pane.CreateContextMenu(nullptr));
    EXPECT_FALSE(empty->findChild<QAction*>(QStringLiteral("edit-copy"))->isEnabled());

    // From the "l" of the first line's "line" to the blank of the third.
    const QRect l = pane.CharRect({0, 6});
    const QPoint from(l.left() + 1, l.center().y());
    const QPoint to = pane.CharRect({2, 5}).center() - QPoint(pane.CharRect({2, 5}).width() / 2 - 1, 0);
    QWidget* viewport = pane.viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    EXPECT_EQ(pane.SelectedText(), QStringLiteral("line\nsecond\tline\nthird"));

    QApplication::clipboard()->clear();
    QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("line\nsecond\tline\nthird"));

    // The selected middle line is drawn on the highlight colour.
    const QImage image = viewport->grab().toImage();
    const QColor highlight = pane.palette().color(QPalette::Active, QPalette::Highlight);
    const int step = pane.LineHeight();
    int marked = 0;
    for (int y = TLogPane::Margin + step; y < TLogPane::Margin + 2 * step; ++y)
        for (int x = 0; x < image.width(); ++x)
            marked += QColor(image.pixel(x, y)) == highlight ? 1 : 0;
    EXPECT_GT(marked, step * 20);

    // Shift and a click extend the selection; a double click takes a word.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier,
                      pane.CharRect({0, 0}).topLeft() + QPoint(1, 2));
    EXPECT_EQ(pane.SelectedText(), QStringLiteral("first "));
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, pane.CharRect({2, 7}).center());
    EXPECT_EQ(pane.SelectedText(), QStringLiteral("line"));

    QApplication::clipboard()->clear();
    QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
    const std::unique_ptr<QMenu> menu(pane.CreateContextMenu(nullptr));
    QAction* copy = menu->findChild<QAction*>(QStringLiteral("edit-copy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isEnabled());
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("first line\nsecond\tline\nthird line\n"));
}

// The scroll range grows with the lines and reaches the last line and the end of a long
// line that was never drawn; PageDown and PageUp scroll by pages.
TEST(LogPane, ScrollRangeFollowsTheLines)
{
    TShownPane pane({300, 150});
    ASSERT_TRUE(pane.Exposed());
    QList<TLogPane::TLine> lines;
    for (int i = 0; i < 2000; ++i)
        lines.append({QStringLiteral("line %1").arg(i), i % 2 == 1});
    pane.AppendLines(lines.mid(0, 1000));
    QCoreApplication::processEvents();
    QScrollBar* v = pane.verticalScrollBar();
    const int step = pane.LineHeight();
    ASSERT_GE(step, pane.fontMetrics().height());
    const int before = v->maximum();
    pane.AppendLines(lines.mid(1000));
    QCoreApplication::processEvents();
    EXPECT_EQ(v->maximum() - before, 1000 * step);

    QString longLine = QStringLiteral("long:");
    for (int i = 0; i < 40; ++i)
        longLine += QStringLiteral(" word%1").arg(i);
    pane.AppendHighlightedLogLine(longLine);
    QCoreApplication::processEvents();
    QScrollBar* h = pane.horizontalScrollBar();
    const int viewportWidth = pane.viewport()->width();
    const int textWidth = QFontMetrics(pane.HighlightFormat().font()).horizontalAdvance(longLine);
    EXPECT_NEAR(h->maximum(), textWidth + 2 * TLogPane::Margin - viewportWidth, 4);

    v->setValue(v->maximum());
    h->setValue(h->maximum());
    QCoreApplication::processEvents();
    // The bottom row is the empty paragraph after the last line's break.
    const int bottom = pane.viewport()->height() - TLogPane::Margin - step / 2;
    EXPECT_EQ(LineAt(pane, QPoint(10, bottom)), QString());
    EXPECT_EQ(LineAt(pane, QPoint(10, bottom - step)), longLine);
    EXPECT_EQ(LineAt(pane, QPoint(10, bottom - 2 * step)), QStringLiteral("line 1999"));
    // The right edge of the viewport shows the end of the long line.
    const TPoint end = pane.PointAt(QPoint(viewportWidth - 3, bottom - step));
    EXPECT_GE(end.Column, longLine.size() - 2);

    pane.ScrollLogToStart();
    EXPECT_EQ(LineAt(pane, RowPoint(pane, 0)), QStringLiteral("line 0"));
    QTest::keyClick(&pane, Qt::Key_PageDown);
    const int paged = v->value();
    EXPECT_GT(paged, 0);
    EXPECT_LE(paged, pane.viewport()->height());
    QTest::keyClick(&pane, Qt::Key_PageUp);
    EXPECT_EQ(v->value(), 0);
    QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(v->value(), v->maximum());
}

// A log written while hidden draws its lines, red and bold where highlighted, once shown;
// lines inserted at the top, a cleared log and a new font move the lines that follow.
TEST(LogPane, AShownLogDrawsItsLinesWhereTheyAre)
{
    TBoldPane pane;
    pane.resize(400, 200);
    for (int i = 0; i < 50; ++i)
        i % 2 ? pane.AppendHighlightedLogLine(QStringLiteral("LINE %1 LINE").arg(i))
              : pane.AppendLogLine(QStringLiteral("LINE %1 LINE").arg(i));
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    const int step = pane.LineHeight();
    QImage image = pane.viewport()->grab().toImage();
    image = image.copy(0, TLogPane::Margin, image.width(), image.height() - TLogPane::Margin);
    for (int row : {0, 1, 2, 3}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(LineAt(pane, RowPoint(pane, row)), QStringLiteral("LINE %1 LINE").arg(row));
        EXPECT_EQ(InkInRow(image, row, step, IsRed) > 0, row % 2 == 1);
        EXPECT_EQ(InkInRow(image, row, step, IsDark) > 0, row % 2 == 0);
    }

    pane.InsertLine(QStringLiteral("Header"));
    EXPECT_EQ(LineAt(pane, RowPoint(pane, 0)), QStringLiteral("Header"));
    EXPECT_EQ(LineAt(pane, RowPoint(pane, 1)), QStringLiteral("LINE 0 LINE"));
    pane.DeleteLine0();
    EXPECT_EQ(LineAt(pane, RowPoint(pane, 0)), QStringLiteral("LINE 0 LINE"));

    pane.ClearLog();
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.verticalScrollBar()->maximum(), 0);
    pane.AppendLogLine(QStringLiteral("after the clear"));
    EXPECT_EQ(LineAt(pane, RowPoint(pane, 0)), QStringLiteral("after the clear"));

    // Lines take the height of the pane's font, and the widths follow it.
    QFont big = pane.font();
    big.setPixelSize(40);
    const int narrow = pane.horizontalScrollBar()->maximum();
    pane.AppendLogLine(QStringLiteral("a line wider than the pane once the font is big"));
    pane.setFont(big);
    EXPECT_GE(pane.LineHeight(), QFontMetrics(big).height());
    EXPECT_GT(pane.horizontalScrollBar()->maximum(), narrow);
    pane.ClearLog();
    pane.AppendLines({{"one", false}, {"two", true}, {"three", false}});
    EXPECT_EQ(LineAt(pane, RowPoint(pane, 2)), QStringLiteral("three"));
}
