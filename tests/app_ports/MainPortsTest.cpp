// The port commands of the real main window: All Ports, Find, the port scan and Stop,
// on real loopback sockets held by this test.
#include "app/Main.h"
#include "controls/CircularProgress.h"
#include "controls/LogPane.h"
#include "controls/ValidateEdit.h"
#include "net_tcp/LoopbackSockets.h"
#include "scan/TestThread1.h"
#include "support/Controls.h"
#include "support/OfflineWorld.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <QFontMetrics>
#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace
{

const QString Self = QStringLiteral("test_app_ports");

class TMainPorts : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Listener = Sockets.Listen("127.0.0.1");
        Port = TLoopbackSockets::LocalPort(Listener);
        for (int i = 0; i < 2; ++i)
            ClientPorts.push_back(TLoopbackSockets::LocalPort(Sockets.Connect(Listener).first));
    }
    // Waits for the worker's own end, carrying out its hand-overs.
    void WaitForScan()
    {
        ASSERT_NE(Form.PortScanWorker(), nullptr);
        Form.PortScanWorker()->WaitForEnd();
    }
    QStringList LogLines()
    {
        QStringList lines;
        for (int i = 0; i < Control<TLogPane>(Form, "Memo1")->LineCount(); ++i)
            lines << Control<TLogPane>(Form, "Memo1")->LineText(i);
        return lines;
    }
    bool ScanButtonsEnabled()
    {
        return Control<QPushButton>(Form, "ScanForPortsButton")->isEnabled() &&
               Control<QPushButton>(Form, "StartIpScanButton")->isEnabled();
    }

    TLoopbackSockets Sockets;
    int Listener = -1;
    std::uint16_t Port = 0;
    std::vector<std::uint16_t> ClientPorts;
    TWorld World;
    TForm1 Form{World.Services()};
};

} // namespace

// All Ports: every endpoint once (also when clicked twice), sorted by name as the list
// compares, five columns wide enough for their widest entry, the button enabled again.
TEST_F(TMainPorts, AllPortsListsEveryEndpointOnceSortedByName)
{
    QTreeWidget* list = Control<QTreeWidget>(Form, "ListView1");
    for (int click = 0; click < 2; ++click) {
        Control<QPushButton>(Form, "Button3")->click();
        ASSERT_EQ(list->columnCount(), 5);
        int own = 0;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            // Only the test's own endpoints: the listener and the two accepted connections.
            // Another process's old connection may have used the same port number.
            if (item->text(2) != QString::number(Port))
                continue;
            const std::uint16_t remotePort = item->text(4).toUShort();
            if (remotePort != 0 &&
                std::find(ClientPorts.begin(), ClientPorts.end(), remotePort) == ClientPorts.end())
                continue;
            ++own;
            EXPECT_EQ(item->text(0), Self);
            EXPECT_EQ(item->text(1), QStringLiteral("127.0.0.1"));
        }
        EXPECT_EQ(own, 3);
    }
    for (int i = 1; i < list->topLevelItemCount(); ++i)
        ASSERT_LE(
            QString::localeAwareCompare(list->topLevelItem(i - 1)->text(0), list->topLevelItem(i)->text(0)),
            0)
            << i;
    const QFontMetrics fm(list->font());
    for (int c = 0; c < 5; ++c) {
        int widest = 0;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            widest = std::max(widest, fm.horizontalAdvance(list->topLevelItem(i)->text(c)));
        EXPECT_GE(list->header()->sectionSize(c), widest) << c;
    }
    EXPECT_TRUE(Control<QPushButton>(Form, "Button3")->isEnabled());
    EXPECT_FALSE(list->topLevelItem(0)->flags() & Qt::ItemIsEditable);
}

// Find: the program's endpoints in table order, matched in any ASCII case mix; no match
// and an empty name show "No ports Found".
TEST_F(TMainPorts, FindShowsTheProgramsPortsOrNoPortsFound)
{
    Control<QLineEdit>(Form, "Edit9")->setText(Self.toUpper());
    Control<QPushButton>(Form, "Button4")->click();
    const QString text = Control<QPlainTextEdit>(Form, "Memo3")->toPlainText();
    const QString listening = QStringLiteral("Loc %1 - Rem 0\n").arg(Port);
    EXPECT_TRUE(text.contains(listening)) << text.toStdString();
    const int first = text.indexOf(
        QStringLiteral("Loc %1 - Rem %2\n").arg(Port).arg(std::min(ClientPorts[0], ClientPorts[1])));
    const int second = text.indexOf(
        QStringLiteral("Loc %1 - Rem %2\n").arg(Port).arg(std::max(ClientPorts[0], ClientPorts[1])));
    EXPECT_LT(text.indexOf(listening), first);
    EXPECT_LT(first, second);
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));

    for (const char* name : {"no-such-program", ""}) {
        Control<QLineEdit>(Form, "Edit9")->setText(QString::fromUtf8(name));
        Control<QPushButton>(Form, "Button4")->click();
        EXPECT_EQ(Control<QPlainTextEdit>(Form, "Memo3")->toPlainText(), QStringLiteral("No ports Found"))
            << name;
    }
}

// A server listening on [::] with IPv4 allowed (as most language runtimes do by default) is
// a row on 0.0.0.0; a listener on ::1 is a row with its IPv6 address. Both are in the list
// and in Find's lines.
TEST_F(TMainPorts, AllPortsAndFindShowDualStackAndIPv6Listeners)
{
    const std::uint16_t dualPort = TLoopbackSockets::LocalPort(Sockets.Listen6("::", false));
    const std::uint16_t v6Port = TLoopbackSockets::LocalPort(Sockets.Listen6("::1", true));
    QTest::mouseClick(Control<QPushButton>(Form, "Button3"), Qt::LeftButton);
    QTreeWidget* list = Control<QTreeWidget>(Form, "ListView1");
    QStringList own;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->text(0) == Self &&
            (item->text(2) == QString::number(dualPort) || item->text(2) == QString::number(v6Port)))
            own << QStringList{item->text(1), item->text(2), item->text(3), item->text(4)}.join(
                QLatin1Char(' '));
    }
    own.sort();
    QStringList expected{QStringLiteral("0.0.0.0 %1 0.0.0.0 0").arg(dualPort),
                         QStringLiteral("::1 %1 :: 0").arg(v6Port)};
    expected.sort();
    EXPECT_EQ(own, expected);

    Control<QLineEdit>(Form, "Edit9")->setText(Self);
    QTest::mouseClick(Control<QPushButton>(Form, "Button4"), Qt::LeftButton);
    const QString text = Control<QPlainTextEdit>(Form, "Memo3")->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Loc %1 - Rem 0\n").arg(dualPort))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Loc %1 - Rem 0\n").arg(v6Port))) << text.toStdString();
}

// A scan that runs to its end restores the buttons and hides the indicator itself; Stop
// afterwards frees the worker and leaves them so. Stop with no worker changes nothing.
TEST_F(TMainPorts, ScanToItsEndThenStop)
{
    Control<QPushButton>(Form, "StopScanForPortsButton")->click();
    EXPECT_TRUE(ScanButtonsEnabled());
    EXPECT_TRUE(Control<TCircularProgress>(Form, "CircularProgress1")->isHidden());
    EXPECT_EQ(Form.PortScanWorker(), nullptr);

    Control<TValidateEdit>(Form, "Edit5")->setText(QString::number(Port));
    Control<TValidateEdit>(Form, "Edit6")->setText(QString::number(Port));
    Control<TLogPane>(Form, "Memo1")->AppendLogLine(QStringLiteral("left from before"));
    Control<QPushButton>(Form, "ScanForPortsButton")->click();
    EXPECT_FALSE(ScanButtonsEnabled());
    EXPECT_FALSE(Control<TCircularProgress>(Form, "CircularProgress1")->isHidden());
    WaitForScan();
    const QString notOpen = Self + QStringLiteral("\t  port %1\t Not Open").arg(Port);
    EXPECT_EQ(LogLines(), (QStringList{QStringLiteral("Check for All  LOCAL IP PORTS On  127.0.0.1"),
                                       QString(), notOpen, notOpen, notOpen}));
    EXPECT_TRUE(ScanButtonsEnabled());
    EXPECT_TRUE(Control<TCircularProgress>(Form, "CircularProgress1")->isHidden());

    // A second scan frees the ended worker and starts from an empty log.
    Control<QRadioButton>(Form, "RadioButton4")->setChecked(true);
    ASSERT_FALSE(Control<QRadioButton>(Form, "All")->isChecked());
    Control<QPushButton>(Form, "ScanForPortsButton")->click();
    WaitForScan();
    EXPECT_EQ(LogLines(),
              (QStringList{QStringLiteral("Check for All Open  LOCAL IP PORTS On  127.0.0.1"), QString()}));

    Control<QPushButton>(Form, "StopScanForPortsButton")->click();
    EXPECT_EQ(Form.PortScanWorker(), nullptr);
    EXPECT_TRUE(ScanButtonsEnabled());
    EXPECT_TRUE(Control<TCircularProgress>(Form, "CircularProgress1")->isHidden());
}

// Stop right after the start: the worker ends after at most one row, the lines written
// stay, and Stop restores the buttons and the indicator.
TEST_F(TMainPorts, StopMidScan)
{
    Control<QPushButton>(Form, "ScanForPortsButton")->click();
    Control<QPushButton>(Form, "StopScanForPortsButton")->click();
    EXPECT_EQ(Form.PortScanWorker(), nullptr);
    EXPECT_LE(Control<TLogPane>(Form, "Memo1")->LineCount(), 3);
    EXPECT_TRUE(ScanButtonsEnabled());
    EXPECT_TRUE(Control<TCircularProgress>(Form, "CircularProgress1")->isHidden());
}

// A port text that is no integer: one message box naming the field, and the scan ends as
// a finished one instead of leaving both buttons disabled and the indicator turning.
TEST_F(TMainPorts, InvalidPortTextShowsAMessageAndEndsTheScan)
{
    Control<TValidateEdit>(Form, "Edit6")->setText(QStringLiteral("99999999999"));
    Control<QPushButton>(Form, "ScanForPortsButton")->click();
    WaitForScan();
    ASSERT_EQ(World.Errors.size(), 1);
    EXPECT_TRUE(World.Errors[0].startsWith(QLatin1String("Up to this Port to Scan")))
        << World.Errors[0].toStdString();
    EXPECT_EQ(Control<TLogPane>(Form, "Memo1")->LineCount(), 0);
    EXPECT_TRUE(ScanButtonsEnabled());
    EXPECT_TRUE(Control<TCircularProgress>(Form, "CircularProgress1")->isHidden());
}
