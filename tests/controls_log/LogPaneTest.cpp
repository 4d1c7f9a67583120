#include "controls/LogPane.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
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
// The character formats of the text of line Index (one per fragment).
std::vector<QTextCharFormat> LineFormats(const TLogPane& Pane, int Index)
{
    std::vector<QTextCharFormat> formats;
    const QTextBlock block = Pane.document()->findBlockByNumber(Index);
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().isValid() && it.fragment().length() > 0)
            formats.push_back(it.fragment().charFormat());
    return formats;
}

// Every character of line Index has colour Colour, weight Weight and no other style.
void ExpectLineLooks(const TLogPane& Pane, int Index, const QColor& Colour, int Weight)
{
    SCOPED_TRACE(Index);
    const auto formats = LineFormats(Pane, Index);
    ASSERT_FALSE(formats.empty());
    for (const auto& f : formats) {
        EXPECT_EQ(f.foreground().color(), Colour);
        EXPECT_EQ(f.fontWeight(), Weight);
        EXPECT_FALSE(f.fontItalic());
        EXPECT_FALSE(f.fontUnderline());
        EXPECT_FALSE(f.fontStrikeOut());
    }
}

QStringList Lines(const TLogPane& Pane)
{
    QStringList lines;
    for (int i = 0; i < Pane.LineCount(); ++i)
        lines.append(Pane.LineText(i));
    return lines;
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

// A bold pane with the given wrapping, of Size, shown.
struct TShownPane : TBoldPane {
    TShownPane(QTextEdit::LineWrapMode Mode, QSize Size)
    {
        setLineWrapMode(Mode);
        resize(Size);
        show();
    }
    bool Exposed() { return QTest::qWaitForWindowExposed(this); }
};

const QColor Red(255, 0, 0);
const QColor Black(0, 0, 0);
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
    ExpectLineLooks(pane, 0, Red, QFont::Bold);
    ExpectLineLooks(pane, 1, Black, QFont::Bold);
    ExpectLineLooks(pane, 2, Red, QFont::Bold);
    ExpectLineLooks(pane, 3, Red, QFont::Bold);
    ExpectLineLooks(pane, 4, Black, QFont::Bold);

    // On a pane whose font is not bold the highlight still is.
    TLogPane thin;
    thin.AppendHighlightedLogLine(QStringLiteral("alarm"));
    thin.AppendLogLine(QStringLiteral("plain"));
    ExpectLineLooks(thin, 0, Red, QFont::Bold);
    ExpectLineLooks(thin, 1, Black, thin.font().weight());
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
    TBoldPane memo2;
    memo2.ShowCurrentItem(QStringLiteral("10.0.0.1"));
    memo2.ShowCurrentItem(QStringLiteral("10.0.0.2"));
    EXPECT_EQ(Lines(memo2), QStringList{"10.0.0.2"});
    memo2.ShowCurrentItem(QStringLiteral("10.0.0.10"));
    memo2.ShowCurrentItem(QStringLiteral("10.0.0.3"));
    EXPECT_EQ(Lines(memo2), QStringList{"10.0.0.3"});

    // Only line 0 is replaced.
    TBoldPane pane;
    pane.AppendLogLine(QStringLiteral("first"));
    pane.AppendLogLine(QStringLiteral("second"));
    pane.ShowCurrentItem(QStringLiteral("new"));
    EXPECT_EQ(Lines(pane), (QStringList{"new", "second"}));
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
}

TEST(LogPane, SetLogTextReplacesAllAndTheNextLineStartsOnANewLine)
{
    TBoldPane pane;
    pane.AppendHighlightedLogLine(QStringLiteral("old"));
    pane.SetLogText(QStringLiteral("report line 1\r\nreport line 2"));
    EXPECT_EQ(Lines(pane), (QStringList{"report line 1", "report line 2"}));
    ExpectLineLooks(pane, 0, Black, QFont::Bold);
    pane.AppendLogLine(QStringLiteral("appended"));
    pane.AppendHighlightedLogLine(QStringLiteral("red"));
    EXPECT_EQ(Lines(pane), (QStringList{"report line 1", "report line 2", "appended", "red"}));
    ExpectLineLooks(pane, 2, Black, QFont::Bold);
    ExpectLineLooks(pane, 3, Red, QFont::Bold);

    // A text that ends with a break takes the next line right after it.
    pane.SetLogText(QStringLiteral("a\r\n"));
    pane.AppendLogLine(QStringLiteral("b"));
    EXPECT_EQ(Lines(pane), (QStringList{"a", "b"}));
}

namespace
{
// The wrapping Information pane and the log that does not wrap alike.
void ScrollLogToStartOnAPane(QTextEdit::LineWrapMode Mode)
{
    SCOPED_TRACE(Mode);
    TShownPane pane(Mode, {300, 120});
    ASSERT_TRUE(pane.Exposed());
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many.append(QStringLiteral("line %1").arg(i));
    pane.SetLogText(many.join(QStringLiteral("\r\n")));
    pane.selectAll();
    pane.verticalScrollBar()->setValue(pane.verticalScrollBar()->maximum());
    ASSERT_GT(pane.verticalScrollBar()->value(), 0);

    pane.ScrollLogToStart();
    EXPECT_EQ(pane.textCursor().position(), 0);
    EXPECT_FALSE(pane.textCursor().hasSelection());
    EXPECT_EQ(pane.verticalScrollBar()->value(), 0);
    EXPECT_EQ(pane.horizontalScrollBar()->value(), 0);
}
} // namespace

TEST(LogPane, ScrollLogToStartPutsTheCaretAtZeroWithNoSelection)
{
    for (auto mode : {QTextEdit::WidgetWidth, QTextEdit::NoWrap})
        ScrollLogToStartOnAPane(mode);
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

    // The layout places the stops at those points.
    const qreal perPoint = pane.logicalDpiX() / 72.0;
    const auto tabs = pane.document()->findBlockByNumber(1).blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_DOUBLE_EQ(tabs[0].position, 250 * perPoint);
    EXPECT_DOUBLE_EQ(tabs[1].position, 300 * perPoint);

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
    ExpectLineLooks(pane, 0, Black, QFont::Bold);
    ExpectLineLooks(pane, 1, Red, QFont::Bold);
    ExpectLineLooks(pane, 2, Black, QFont::Bold);
    EXPECT_TRUE(pane.LineTabStops(0).isEmpty());
    EXPECT_EQ(pane.LineTabStops(1), stops);
    EXPECT_EQ(pane.LineTabStops(2), stops);

    pane.DeleteLine0();
    EXPECT_EQ(Lines(pane), before);
    ExpectLineLooks(pane, 0, Red, QFont::Bold);
    ExpectLineLooks(pane, 1, Black, QFont::Bold);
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
        ExpectLineLooks(pane, i, i % 2 ? Red : Black, QFont::Bold);
    }
}

// A batch gives the very document the same lines give one call at a time, whatever the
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
        EXPECT_EQ(batched.document()->toHtml(), oneByOne.document()->toHtml());
        for (int i = 0; i < oneByOne.LineCount(); ++i)
            EXPECT_EQ(batched.LineTabStops(i), oneByOne.LineTabStops(i)) << i;
        // Appending goes on the same way after a batch.
        oneByOne.AppendLogLine("after");
        batched.AppendLogLine("after");
        EXPECT_EQ(batched.document()->toHtml(), oneByOne.document()->toHtml());
    }
}

// Text after a tab is laid out at the stop the line's paragraph names, in the pane's pixels.
TEST(LogPane, TabbedTextStartsAtItsStop)
{
    TBoldPane pane;
    pane.setLineWrapMode(QTextEdit::NoWrap);
    pane.resize(900, 300);
    pane.SetLogTabStops(250, 300);
    pane.AppendLines({{"a\tb\tc", false}, {"d\te\tf", true}});
    const qreal perPoint = pane.logicalDpiX() / 72.0;
    for (int n : {0, 1}) {
        SCOPED_TRACE(n);
        const QTextBlock block = pane.document()->findBlockByNumber(n);
        // The log lays a paragraph out when it is asked where the paragraph is.
        pane.document()->documentLayout()->blockBoundingRect(block);
        QTextLayout* layout = block.layout();
        ASSERT_TRUE(layout && layout->lineCount() == 1);
        const QTextLine line = layout->lineAt(0);
        // Characters 2 and 4 follow the two tabs.
        EXPECT_NEAR(line.cursorToX(2) + pane.document()->documentMargin(), 250 * perPoint,
                    1.0 + pane.document()->documentMargin());
        EXPECT_NEAR(line.cursorToX(4) + pane.document()->documentMargin(), 300 * perPoint,
                    1.0 + pane.document()->documentMargin());
    }
}

namespace
{
// Where the character at Position starts, in the pane's viewport.
QRect CharRect(const TLogPane& Pane, int Position)
{
    QTextCursor c(Pane.document());
    c.setPosition(Position);
    return Pane.cursorRect(c);
}

// The text of the line under Point of the viewport.
QString LineAt(const TLogPane& Pane, QPoint Point)
{
    return Pane.cursorForPosition(Point).block().text();
}

// The centre of row Row of the viewport, a little right of the margin.
QPoint RowPoint(const TLogPane& Pane, int Row)
{
    const QRect first = CharRect(Pane, Pane.document()->findBlockByNumber(0).position());
    const QRect second = CharRect(Pane, Pane.document()->findBlockByNumber(1).position());
    const int step = second.top() - first.top();
    const int top = int(Pane.document()->documentMargin());
    return QPoint(top + 2, top + Row * step + step / 2);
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

// Where text is drawn and hit, each line keeps the stops it was written with, whichever
// layout the pane has; a click just right of a stop lands on the character after the tab.
TEST(LogPane, TabStopsPlaceTheTextWhereItIsDrawnAndHit)
{
    for (auto mode : {QTextEdit::NoWrap, QTextEdit::WidgetWidth}) {
        SCOPED_TRACE(mode);
        TShownPane pane(mode, {900, 300});
        ASSERT_TRUE(pane.Exposed());
        pane.SetLogTabStops(250, 300);
        pane.AppendLogLine(QStringLiteral("a\tb\tc"));
        pane.AppendHighlightedLogLine(QStringLiteral("d\te\tf"));
        pane.SetLogTabStops(100, 150);
        pane.AppendLogLine(QStringLiteral("g\th\ti"));
        pane.AppendLogLine(QStringLiteral("no tabs"));

        const qreal perPoint = pane.logicalDpiX() / 72.0;
        const qreal margin = pane.document()->documentMargin();
        struct TRow {
            int Line;
            qreal FirstPt, SecondPt;
        };
        for (const TRow& row : {TRow{0, 250, 300}, TRow{1, 250, 300}, TRow{2, 100, 150}}) {
            SCOPED_TRACE(row.Line);
            const int start = pane.document()->findBlockByNumber(row.Line).position();
            for (auto [offset, pt] : {std::pair{2, row.FirstPt}, std::pair{4, row.SecondPt}}) {
                const QRect at = CharRect(pane, start + offset);
                EXPECT_NEAR(at.left(), margin + pt * perPoint, 1.0);
                EXPECT_EQ(pane.cursorForPosition(QPoint(at.left() + 1, at.center().y())).position(),
                          start + offset);
            }
        }
    }
}

// Selecting with the mouse, Ctrl+C, Ctrl+A and the context menu's Copy give the log's text,
// and the selection shows.
TEST(LogPane, SelectionAndCopyGiveTheText)
{
    for (auto mode : {QTextEdit::NoWrap, QTextEdit::WidgetWidth}) {
        SCOPED_TRACE(mode);
        TShownPane pane(mode, {500, 200});
        ASSERT_TRUE(pane.Exposed());
        pane.SetLogTabStops(100, 150);
        pane.AppendLogLine(QStringLiteral("first line"));
        pane.AppendHighlightedLogLine(QStringLiteral("second\tline"));
        pane.AppendLogLine(QStringLiteral("third line"));
        QCoreApplication::processEvents();

        // From the "l" of the first line's "line" to the blank of the third.
        const int third = pane.document()->findBlockByNumber(2).position();
        const QPoint from = CharRect(pane, 6).center() - QPoint(CharRect(pane, 6).width() / 2, 0);
        const QPoint to = CharRect(pane, third + 5).center();
        QWidget* viewport = pane.viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        EXPECT_EQ(pane.textCursor().selectedText(), QStringLiteral("line\u2029second\tline\u2029third"));

        QApplication::clipboard()->clear();
        QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("line\nsecond\tline\nthird"));

        // The selected middle line is drawn on the highlight colour.
        const QImage image = viewport->grab().toImage();
        const QColor highlight = pane.palette().color(QPalette::Active, QPalette::Highlight);
        const int step = RowPoint(pane, 1).y() - RowPoint(pane, 0).y();
        const int margin = int(pane.document()->documentMargin());
        int marked = 0;
        for (int y = margin + step; y < margin + 2 * step; ++y)
            for (int x = 0; x < image.width(); ++x)
                marked += QColor(image.pixel(x, y)) == highlight ? 1 : 0;
        EXPECT_GT(marked, step * 20);

        QApplication::clipboard()->clear();
        QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
        const std::unique_ptr<QMenu> menu(pane.createStandardContextMenu());
        QAction* copy = menu->findChild<QAction*>(QStringLiteral("edit-copy"));
        ASSERT_NE(copy, nullptr);
        copy->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(),
                  QStringLiteral("first line\nsecond\tline\nthird line\n"));
    }
}

// The scroll range grows with the lines and reaches the last line and the end of a long
// line that was never drawn; PageDown and PageUp scroll by pages.
TEST(LogPane, ScrollRangeFollowsTheLines)
{
    TShownPane pane(QTextEdit::NoWrap, {300, 150});
    ASSERT_TRUE(pane.Exposed());
    QList<TLogPane::TLine> lines;
    for (int i = 0; i < 2000; ++i)
        lines.append({QStringLiteral("line %1").arg(i), i % 2 == 1});
    pane.AppendLines(lines.mid(0, 1000));
    QCoreApplication::processEvents();
    QScrollBar* v = pane.verticalScrollBar();
    const int step = RowPoint(pane, 1).y() - RowPoint(pane, 0).y();
    ASSERT_GE(step, pane.fontMetrics().height());
    const int before = v->maximum();
    pane.AppendLines(lines.mid(1000));
    QCoreApplication::processEvents();
    EXPECT_EQ(v->maximum() - before, 1000 * step);

    QString longLine = QStringLiteral("long:");
    for (int i = 0; i < 40; ++i)
        longLine += QStringLiteral(" word%1").arg(i);
    pane.AppendLogLine(longLine);
    QCoreApplication::processEvents();
    QScrollBar* h = pane.horizontalScrollBar();
    const int viewportWidth = pane.viewport()->width();
    const int textWidth = QFontMetrics(pane.HighlightFormat().font()).horizontalAdvance(longLine);
    EXPECT_NEAR(h->maximum(), textWidth + 2 * pane.document()->documentMargin() - viewportWidth, 4);

    v->setValue(v->maximum());
    h->setValue(h->maximum());
    QCoreApplication::processEvents();
    // The bottom row is the empty paragraph after the last line's break.
    const int bottom = pane.viewport()->height() - int(pane.document()->documentMargin()) - step / 2;
    EXPECT_EQ(LineAt(pane, QPoint(10, bottom)), QString());
    EXPECT_EQ(LineAt(pane, QPoint(10, bottom - step)), longLine);
    EXPECT_EQ(LineAt(pane, QPoint(10, bottom - 2 * step)), QStringLiteral("line 1999"));
    // The right edge of the viewport shows the end of the long line.
    const QTextCursor end = pane.cursorForPosition(QPoint(viewportWidth - 3, bottom - step));
    EXPECT_GE(end.positionInBlock(), longLine.size() - 2);

    pane.ScrollLogToStart();
    EXPECT_EQ(LineAt(pane, RowPoint(pane, 0)), QStringLiteral("line 0"));
    QTest::keyClick(&pane, Qt::Key_PageDown);
    const int paged = v->value();
    EXPECT_GT(paged, 0);
    EXPECT_LE(paged, pane.viewport()->height());
    QTest::keyClick(&pane, Qt::Key_PageUp);
    EXPECT_EQ(v->value(), 0);
}

// A log written while hidden draws its lines, red and bold where highlighted, once shown;
// lines inserted at the top, a cleared log and a new font move the lines that follow.
TEST(LogPane, AShownLogDrawsItsLinesWhereTheyAre)
{
    TBoldPane pane;
    pane.setLineWrapMode(QTextEdit::NoWrap);
    pane.resize(400, 200);
    for (int i = 0; i < 50; ++i)
        i % 2 ? pane.AppendHighlightedLogLine(QStringLiteral("LINE %1 LINE").arg(i))
              : pane.AppendLogLine(QStringLiteral("LINE %1 LINE").arg(i));
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    pane.verticalScrollBar()->setValue(0); // shown, it scrolled to the caret at the end
    const int step = RowPoint(pane, 1).y() - RowPoint(pane, 0).y();
    const int margin = int(pane.document()->documentMargin());
    QImage image = pane.viewport()->grab().toImage();
    image = image.copy(0, margin, image.width(), image.height() - margin);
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
    EXPECT_EQ(LineAt(pane, QPoint(margin + 2, margin + step / 2)), QStringLiteral("after the clear"));

    // Lines take the height of the pane's font.
    QFont big = pane.font();
    big.setPixelSize(40);
    pane.setFont(big);
    pane.ClearLog();
    pane.AppendLines({{"one", false}, {"two", true}, {"three", false}});
    const int bigStep = RowPoint(pane, 1).y() - RowPoint(pane, 0).y();
    EXPECT_GE(bigStep, QFontMetrics(big).height());
    EXPECT_EQ(LineAt(pane, RowPoint(pane, 2)), QStringLiteral("three"));
}

// A log switched back to wrapping wraps its long lines again, with no horizontal scrolling.
TEST(LogPane, ALogSwitchedToWrappingWrapsItsLines)
{
    TShownPane pane(QTextEdit::NoWrap, {200, 150});
    ASSERT_TRUE(pane.Exposed());
    const QString line = QStringLiteral("a line far wider than the two hundred pixels of this pane");
    pane.AppendLogLine(line);
    QCoreApplication::processEvents();
    EXPECT_GT(pane.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(CharRect(pane, int(line.size())).top(), CharRect(pane, 0).top());

    pane.setLineWrapMode(QTextEdit::WidgetWidth);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(CharRect(pane, int(line.size())).top(), CharRect(pane, 0).top());
    EXPECT_EQ(pane.LineText(0), line);
}
