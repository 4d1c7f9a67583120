#include "controls/LogPane.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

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

TEST(LogPane, ScrollLogToStartPutsTheCaretAtZeroWithNoSelection)
{
    TBoldPane pane;
    pane.resize(300, 120);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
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
