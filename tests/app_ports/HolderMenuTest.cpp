// "Who Holds Port..." in the real window's context and tray menu: the real QAction, the
// real dialog typed into and clicked, the answer in the output log.
#include "app/Main.h"
#include "controls/LogPane.h"
#include "controls/ValidateEdit.h"
#include "support/Controls.h"
#include "support/EndpointHolderChild.h"
#include "support/OfflineWorld.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace
{

class THolderMenu : public ::testing::Test
{
  protected:
    QStringList LogLines()
    {
        QStringList lines;
        auto* log = Control<TLogPane>(Form, "Memo1");
        for (int i = 0; i < log->LineCount(); ++i)
            lines << log->LineText(i);
        return lines;
    }
    bool AskThroughMenu(const std::function<void(QDialog&)>& Answer)
    {
        return ::AskThroughMenu(Form, "WhoHoldsPort1", Answer);
    }
    static void TypePort(QDialog& Dialog, const QString& Text, bool Udp)
    {
        auto* edit = Control<TValidateEdit>(Dialog, "HolderPortEdit");
        edit->setFocus();
        QTest::keyClicks(edit, Text);
        if (Udp) {
            // On the box itself: the row is wider than the box and its text.
            auto* box = Control<QCheckBox>(Dialog, "HolderUdpBox");
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
            EXPECT_TRUE(box->isChecked());
        }
        QTest::mouseClick(Control<QPushButton>(Dialog, "HolderOkButton"), Qt::LeftButton);
    }

    TWorld World;
    TForm1 Form{World.Services()};
};

} // namespace

TEST_F(THolderMenu, TheItemSitsInTheMenuTheTrayIconShows)
{
    QMenu* menu = Form.PopupMenu1();
    ASSERT_EQ(Form.TrayIcon1()->contextMenu(), menu);
    const QList<QAction*> actions = menu->actions();
    auto at = [&](const char* Name) {
        for (int i = 0; i < actions.size(); ++i)
            if (actions[i]->objectName() == QLatin1String(Name))
                return i;
        return -1;
    };
    ASSERT_GE(at("WhoHoldsPort1"), 0);
    EXPECT_EQ(actions[at("WhoHoldsPort1")]->text(), QStringLiteral("Who Holds Port..."));
    EXPECT_LT(at("WhoHoldsPort1"), at("Close1")); // Close stays the last item
}

TEST_F(THolderMenu, AnswersWithTheChildThatHoldsThePort)
{
    TEndpointHolderChild child(ENDPOINT_HOLDER_PATH,
                               std::vector<std::string>{"quillo-endpoint-holder", "--window"});
    const QString pid = QStringLiteral("pid %1").arg(child.Pid());
    struct TCase {
        std::uint16_t Port;
        bool Udp;
        QString Heading;
    };
    const TCase cases[] = {
        {child.Ports[0], false, QStringLiteral("TCP port %1 is held by:").arg(child.Ports[0])},
        {child.Ports[3], true, QStringLiteral("UDP port %1 is held by:").arg(child.Ports[3])},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(AskThroughMenu([&](QDialog& d) { TypePort(d, QString::number(c.Port), c.Udp); }));
        const QStringList lines = LogLines();
        ASSERT_GE(lines.size(), 3) << c.Port << "\n" << lines.join(QLatin1Char(10)).toStdString();
        EXPECT_EQ(lines[0], c.Heading);
        EXPECT_TRUE(lines[1].contains(pid)) << lines[1].toStdString();
        EXPECT_EQ(lines[2], QStringLiteral("    command line: quillo-endpoint-holder --window"));
    }
    EXPECT_TRUE(World.Errors.isEmpty()) << World.Errors.join('\n').toStdString();
}

TEST_F(THolderMenu, RefusedInputIsSaidAndCancelLeavesTheLogAlone)
{
    Form.AppendLogLine(QStringLiteral("kept"));
    // A number that is no port is refused and the dialog stays open for a better one; a
    // letter is not taken, and the dialog says so.
    struct TCase {
        QString Typed;
        QString Error;
        bool LetterRefused;
    };
    const TCase cases[] = {
        {QStringLiteral("70000"), QStringLiteral("from 1 to 65535"), false},
        {QStringLiteral("0x"), QStringLiteral("from 1 to 65535"), true},
        {QString(), QStringLiteral("No port number was given."), false},
        {QStringLiteral("abc"), QStringLiteral("No port number was given."), true},
    };
    for (const TCase& c : cases) {
        World.Errors.clear();
        bool stayedOpen = false;
        bool hinted = false;
        ASSERT_TRUE(AskThroughMenu([&](QDialog& d) {
            TypePort(d, c.Typed, false);
            stayedOpen = d.isVisible();
            hinted = Control<QLabel>(d, "HolderRefusedHint")->isVisible();
            QTest::mouseClick(Control<QPushButton>(d, "HolderCancelButton"), Qt::LeftButton);
        }));
        EXPECT_TRUE(stayedOpen) << c.Typed.toStdString();
        EXPECT_EQ(hinted, c.LetterRefused) << c.Typed.toStdString();
        ASSERT_EQ(World.Errors.size(), 1) << c.Typed.toStdString();
        EXPECT_TRUE(World.Errors[0].contains(c.Error)) << World.Errors[0].toStdString();
    }
    World.Errors.clear();
    ASSERT_TRUE(AskThroughMenu([](QDialog& d) {
        QTest::keyClicks(Control<TValidateEdit>(d, "HolderPortEdit"), QStringLiteral("22"));
        QTest::mouseClick(Control<QPushButton>(d, "HolderCancelButton"), Qt::LeftButton);
    }));
    EXPECT_TRUE(World.Errors.isEmpty());
    EXPECT_EQ(LogLines(), QStringList{QStringLiteral("kept")});
}
