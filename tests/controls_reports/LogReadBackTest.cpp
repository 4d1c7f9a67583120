// The log as the reports read it: a header line inserted as line 0 and deleted again
// leaves every line with its text, colours and tab stops.
#include "controls/LogDocumentSource.h"
#include "controls/LogPane.h"

#include <gtest/gtest.h>

namespace
{
// Every paragraph as text, runs with their attributes, and tab stops.
std::string Snapshot(const TLogSource& Log)
{
    std::string out;
    for (int i = 0; i < Log.ParagraphCount(); ++i) {
        const TLogParagraph p = Log.Paragraph(i);
        out += "[";
        for (const TLogRun& r : p.Runs)
            out += r.Text + "|" + std::to_string(r.Attributes.Color) + "|" +
                   std::to_string(r.Attributes.Style) + "|" + r.Attributes.FaceName + "|" +
                   std::to_string(r.Attributes.Points) + ";";
        out += " tabs";
        for (double t : p.TabStopsPt)
            out += " " + std::to_string(int(t));
        out += "]\n";
    }
    return out;
}
} // namespace

TEST(LogReadBack, HeaderInsertedAndDeletedLeavesTheLogAsItWas)
{
    struct {
        const char* Name;
        void (*Fill)(TLogPane&);
    } cases[] = {
        {"empty", [](TLogPane&) {}},
        {"port scan",
         [](TLogPane& p) {
             p.SetLogTabStops(250, 300);
             p.AppendHighlightedLogLine(QStringLiteral("a\t  port 1\t Not Open"));
             p.AppendLogLine(QStringLiteral("b\t  port 2\t Open"));
         }},
        {"text without a final break", [](TLogPane& p) { p.SetLogText(QStringLiteral("one\r\ntwo")); }},
        {"empty first line",
         [](TLogPane& p) {
             p.AppendLogLine(QString());
             p.AppendHighlightedLogLine(QStringLiteral("x"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TLogPane pane;
        QFont font(QStringLiteral("Arial Narrow"));
        font.setPixelSize(14);
        font.setBold(true);
        pane.setFont(font);
        pane.ClearLog();
        c.Fill(pane);
        const TLogPaneSource source(&pane);
        const std::string before = Snapshot(source);
        const int lines = pane.LineCount();
        QStringList texts;
        std::vector<std::vector<double>> tabs;
        for (int i = 0; i < lines; ++i) {
            texts << pane.LineText(i);
            tabs.push_back(source.Paragraph(i).TabStopsPt);
        }

        pane.InsertLine(QStringLiteral("*******  Saved ON x"));
        ASSERT_EQ(pane.LineCount(), lines + 1);
        EXPECT_EQ(pane.LineText(0), QStringLiteral("*******  Saved ON x"));
        EXPECT_TRUE(source.Paragraph(0).TabStopsPt.empty());
        for (int i = 0; i < lines; ++i) {
            EXPECT_EQ(pane.LineText(i + 1), texts[i]);
            EXPECT_EQ(source.Paragraph(i + 1).TabStopsPt, tabs[size_t(i)]);
        }

        pane.DeleteLine0();
        EXPECT_EQ(Snapshot(source), before);
        EXPECT_EQ(pane.LineCount(), lines);
    }
}
