// The port scan worker on real loopback sockets, driving real widgets through the
// hand-over queue as the window does.
#include "common/OwnNetwork.h"
#include "controls/LogPane.h"
#include "net/Ipv4Text.h"
#include "net_tcp/LoopbackSockets.h"
#include "scan/HandOverQueue.h"
#include "scan/TestThread1.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// The controls the scan reads and writes, as a small real window.
class TPortWindow : public QWidget, public TPortScanHost
{
  public:
    TPortWindow()
    {
        auto* layout = new QVBoxLayout(this);
        for (QWidget* w :
             std::initializer_list<QWidget*>{Memo1, Edit5, Edit6, All, RadioButton4, RadioButton5, CheckBox2,
                                             Edit1, ScanForPortsButton, StartIpScanButton, CircularProgress1})
            layout->addWidget(w);
        auto* group = new QButtonGroup(this);
        group->addButton(All);
        group->addButton(RadioButton4);
        group->addButton(RadioButton5);
        All->setChecked(true);
        Edit5->setText(QStringLiteral("0"));
        Edit6->setText(QStringLiteral("65535"));
        Edit1->setText(QStringLiteral("127.0.0.1"));
        // As the scan command leaves them.
        ScanForPortsButton->setEnabled(false);
        StartIpScanButton->setEnabled(false);
    }

    void ClearLog() override { Memo1->ClearLog(); }
    void AppendLogLine(const QString& Text) override
    {
        Memo1->AppendLogLine(Text);
        if (OnLine)
            OnLine();
    }
    void AppendHighlightedLogLine(const QString& Text) override
    {
        Memo1->AppendHighlightedLogLine(Text);
        if (OnLine)
            OnLine();
    }
    void SetLogTabStops(double FirstPt, double SecondPt) override
    {
        Memo1->SetLogTabStops(FirstPt, SecondPt);
    }
    void ShowCurrentItem(const QString& Text) override { Memo1->ShowCurrentItem(Text); }
    void ClearInformation() override {}
    void SetScanButtonsEnabled(bool Enabled) override
    {
        ScanForPortsButton->setEnabled(Enabled);
        StartIpScanButton->setEnabled(Enabled);
    }
    void SetProgressVisible(bool Visible) override { CircularProgress1->setVisible(Visible); }
    QString FirstPortText() override { return Edit5->text(); }
    QString LastPortText() override { return Edit6->text(); }
    TPortChoice PortChoice() override
    {
        if (All->isChecked())
            return TPortChoice::All;
        if (RadioButton4->isChecked())
            return TPortChoice::Open;
        if (RadioButton5->isChecked())
            return TPortChoice::Close;
        return TPortChoice::None;
    }
    bool RemotePortsChecked() override { return CheckBox2->isChecked(); }
    QString PortScanAddress() override { return Edit1->text(); }
    void ShowPortScanError(const QString& Text) override { Messages << Text; }

    // Starts the worker and waits for its end as the window's Stop does.
    TScanEnd Scan()
    {
        CircularProgress1->setVisible(true);
        Worker = new TTestThread1(*this, Queue);
        Worker->start();
        Worker->WaitForEnd();
        const TScanEnd end = Worker->EndedAs();
        delete Worker;
        Worker = nullptr;
        return end;
    }

    QStringList Lines() const
    {
        QStringList lines;
        for (int i = 0; i < Memo1->LineCount(); ++i)
            lines << Memo1->LineText(i);
        return lines;
    }
    bool Highlighted(int Line) const { return Memo1->LineHighlighted(Line); }
    int IndexOf(const QString& Line) const { return Lines().indexOf(Line); }
    bool EndStepsRan() const
    {
        return ScanForPortsButton->isEnabled() && StartIpScanButton->isEnabled() &&
               CircularProgress1->isHidden();
    }

    TLogPane* Memo1 = new TLogPane;
    QLineEdit* Edit5 = new QLineEdit;
    QLineEdit* Edit6 = new QLineEdit;
    QRadioButton* All = new QRadioButton(QStringLiteral("All"));
    QRadioButton* RadioButton4 = new QRadioButton(QStringLiteral("Open"));
    QRadioButton* RadioButton5 = new QRadioButton(QStringLiteral("Close"));
    QCheckBox* CheckBox2 = new QCheckBox(QStringLiteral("Loc/Rem"));
    QLineEdit* Edit1 = new QLineEdit;
    QPushButton* ScanForPortsButton = new QPushButton;
    QPushButton* StartIpScanButton = new QPushButton;
    QWidget* CircularProgress1 = new QWidget;
    QStringList Messages;
    std::function<void()> OnLine; // runs on the window thread after each appended line
    THandOverQueue Queue;
    TTestThread1* Worker = nullptr;
};

const QString Self = QStringLiteral("test_scan_ports");

QString Line(std::uint16_t Port, const char* Verdict)
{
    return Self + QStringLiteral("\t  port ") + QString::number(Port) + QLatin1Char('\t') +
           QLatin1String(Verdict);
}

// Two listeners: one holds its port on 127.0.0.1 (Not Open there), the other holds its
// port only on 127.0.0.2, so the same port on 127.0.0.1 is free (Open). The scan reads
// the whole TCP table, so each test runs in a network of its own where it can: there no
// other process holds a row on the ports it scans.
class TPortScan : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        HeldPort = TLoopbackSockets::LocalPort(Sockets.Listen("127.0.0.1"));
        FreeListener = Sockets.Listen("127.0.0.2");
        FreePort = TLoopbackSockets::LocalPort(FreeListener);
        Window.Edit5->setText(QString::number(std::min(HeldPort, FreePort)));
        Window.Edit6->setText(QString::number(std::max(HeldPort, FreePort)));
    }
    TOwnNetwork Network; // first in, last out: the sockets below live in it
    TLoopbackSockets Sockets;
    TPortWindow Window;
    std::uint16_t HeldPort = 0, FreePort = 0;
    int FreeListener = -1;
};

} // namespace

TEST_F(TPortScan, HeldPortIsNotOpenInRedAndFreePortIsOpen)
{
    EXPECT_EQ(Window.Scan(), TScanEnd::Finished);
    const QStringList lines = Window.Lines();
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Check for All  LOCAL IP PORTS On  127.0.0.1"));
    EXPECT_EQ(lines[1], QString());
    const int held = Window.IndexOf(Line(HeldPort, " Not Open"));
    const int free = Window.IndexOf(Line(FreePort, " Open"));
    ASSERT_GE(held, 2) << lines.join('\n').toStdString();
    ASSERT_GE(free, 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(Window.Highlighted(held));
    EXPECT_FALSE(Window.Highlighted(free));
    EXPECT_FALSE(Window.Highlighted(0));
    EXPECT_EQ(Window.Memo1->LineTabStops(held), (QList<qreal>{250, 300}));
    EXPECT_TRUE(Window.EndStepsRan());
    EXPECT_TRUE(Window.Messages.isEmpty());
}

// IPv6 sockets are rows of the scan too: a dual-stack listener on [::] holds its port for
// IPv4 (Not Open on 127.0.0.1), a v6-only listener on ::1 does not (Open there).
TEST_F(TPortScan, DualStackAndIPv6ListenersAreScanned)
{
    const std::uint16_t dualPort = TLoopbackSockets::LocalPort(Sockets.Listen6("::", false));
    const std::uint16_t v6Port = TLoopbackSockets::LocalPort(Sockets.Listen6("::1", true));
    Window.Edit5->setText(QString::number(std::min(dualPort, v6Port)));
    Window.Edit6->setText(QString::number(std::max(dualPort, v6Port)));
    EXPECT_EQ(Window.Scan(), TScanEnd::Finished);
    const QStringList lines = Window.Lines();
    const int dual = Window.IndexOf(Line(dualPort, " Not Open"));
    ASSERT_GE(dual, 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(Window.Highlighted(dual));
    EXPECT_GE(Window.IndexOf(Line(v6Port, " Open")), 2) << lines.join('\n').toStdString();
}

// The choice decides which verdicts are written; every row in range is still probed.
TEST_F(TPortScan, AllOpenCloseFilter)
{
    struct TCase {
        QRadioButton* Button;
        const char* Heading;
        bool HeldShown, FreeShown;
    };
    const TCase cases[] = {
        {Window.All, "Check for All  LOCAL IP PORTS On  127.0.0.1", true, true},
        {Window.RadioButton4, "Check for All Open  LOCAL IP PORTS On  127.0.0.1", false, true},
        {Window.RadioButton5, "Check for All Close LOCAL IP PORTS On  127.0.0.1", true, false},
    };
    for (const auto& c : cases) {
        Window.ClearLog();
        c.Button->setChecked(true);
        EXPECT_EQ(Window.Scan(), TScanEnd::Finished);
        const QStringList lines = Window.Lines();
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0], QLatin1String(c.Heading));
        EXPECT_EQ(Window.IndexOf(Line(HeldPort, " Not Open")) >= 0, c.HeldShown) << c.Heading;
        EXPECT_EQ(Window.IndexOf(Line(FreePort, " Open")) >= 0, c.FreeShown) << c.Heading;
        for (int i = 2; i < lines.size(); ++i) {
            if (!c.HeldShown) {
                EXPECT_FALSE(lines[i].endsWith(QLatin1String(" Not Open"))) << lines[i].toStdString();
            }
            if (!c.FreeShown) {
                EXPECT_TRUE(lines[i].endsWith(QLatin1String(" Not Open"))) << lines[i].toStdString();
            }
        }
    }
}

// Loc/Rem: the lines show remote ports (0 for a listener) while the range test and the
// probe keep the local port: the accepted end's remote port is held on 127.0.0.1, yet
// the line says Open because its local port is free there.
TEST_F(TPortScan, RemotePortsShownLocalPortProbed)
{
    const int client = Sockets.Connect(FreeListener, "127.0.0.1").first;
    const std::uint16_t clientPort = TLoopbackSockets::LocalPort(client);
    Window.Edit5->setText(QString::number(FreePort));
    Window.Edit6->setText(QString::number(FreePort));
    Window.CheckBox2->setChecked(true);
    EXPECT_EQ(Window.Scan(), TScanEnd::Finished);
    const QStringList expected = {QStringLiteral("Check for All  REMOTE IP PORTS On  127.0.0.1"), QString(),
                                  Line(0, " Open"), Line(clientPort, " Open")};
    EXPECT_EQ(Window.Lines(), expected);
}

// A change of Loc/Rem or of the choice during the scan applies from the next row on; the
// heading keeps the values of the start.
TEST_F(TPortScan, ChangesDuringTheScanApplyToLaterRows)
{
    const int listener = Sockets.Listen("127.0.0.2");
    for (int i = 0; i < 3; ++i)
        Sockets.Connect(listener, "127.0.0.1");
    const QString port = QString::number(TLoopbackSockets::LocalPort(listener));
    Window.Edit5->setText(port);
    Window.Edit6->setText(port);
    Window.OnLine = [&] {
        if (Window.Memo1->LineCount() == 3) // after the first row's line
            Window.CheckBox2->setChecked(true);
    };
    Window.Scan();
    const QStringList lines = Window.Lines();
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].contains(QLatin1String(" LOCAL IP PORTS On  ")));
    EXPECT_EQ(lines[2], Self + QStringLiteral("\t  port ") + port + QStringLiteral("\t Open"));
    for (int i = 3; i < 6; ++i)
        EXPECT_FALSE(lines[i].contains(QStringLiteral("port ") + port + QLatin1Char('\t')))
            << lines[i].toStdString();
}

TEST_F(TPortScan, FirstGreaterThanLastWritesOnlyTheHeading)
{
    Window.Edit5->setText(QString::number(HeldPort + 1));
    Window.Edit6->setText(QString::number(HeldPort));
    EXPECT_EQ(Window.Scan(), TScanEnd::Finished);
    EXPECT_EQ(Window.Lines(),
              (QStringList{QStringLiteral("Check for All  LOCAL IP PORTS On  127.0.0.1"), QString()}));
    EXPECT_TRUE(Window.EndStepsRan());
}

// Stop after the fifth row's line: the scan ends after that row, the lines stay, and the
// end steps are left to the one who stopped it. The window closing (queue shut) likewise.
TEST_F(TPortScan, StopAndCloseMidScan)
{
    const int listener = Sockets.Listen("127.0.0.1");
    for (int i = 0; i < 20; ++i)
        Sockets.Connect(listener);
    Window.Edit5->setText(QStringLiteral("0"));
    Window.Edit6->setText(QStringLiteral("65535"));

    Window.OnLine = [&] {
        if (Window.Memo1->LineCount() == 7)
            Window.Worker->requestInterruption();
    };
    EXPECT_EQ(Window.Scan(), TScanEnd::Stopped);
    EXPECT_EQ(Window.Memo1->LineCount(), 7);
    EXPECT_FALSE(Window.EndStepsRan());
    EXPECT_FALSE(Window.CircularProgress1->isHidden());

    Window.ClearLog();
    Window.OnLine = [&] {
        if (Window.Memo1->LineCount() == 7)
            Window.Queue.Shut();
    };
    EXPECT_EQ(Window.Scan(), TScanEnd::Stopped);
    EXPECT_EQ(Window.Memo1->LineCount(), 7);
    EXPECT_FALSE(Window.EndStepsRan());
}

// A port text that is no integer: a message naming the field, nothing in the log, and the
// scan ends as a finished one (buttons enabled, indicator hidden).
TEST_F(TPortScan, InvalidPortTextEndsWithAMessage)
{
    struct TCase {
        const char* First;
        const char* Last;
        const char* Field;
    };
    const TCase cases[] = {
        {"12a", "65535", "First Port To Scan"},  {"", "65535", "First Port To Scan"},
        {"-", "65535", "First Port To Scan"},    {"0", "99999999999", "Up to this Port to Scan"},
        {"0", "80 ", "Up to this Port to Scan"},
    };
    for (const auto& c : cases) {
        Window.Messages.clear();
        Window.SetScanButtonsEnabled(false);
        Window.Edit5->setText(QString::fromUtf8(c.First));
        Window.Edit6->setText(QString::fromUtf8(c.Last));
        EXPECT_EQ(Window.Scan(), TScanEnd::Refused) << c.First << " " << c.Last;
        ASSERT_EQ(Window.Messages.size(), 1);
        EXPECT_TRUE(Window.Messages[0].startsWith(QLatin1String(c.Field)))
            << Window.Messages[0].toStdString();
        EXPECT_EQ(Window.Memo1->LineCount(), 0);
        EXPECT_TRUE(Window.EndStepsRan());
    }
}

TEST(PortTextToInt, IntegerRule)
{
    struct TCase {
        const char* Text;
        bool Ok;
        qint32 Value;
    };
    const TCase cases[] = {
        {"0", true, 0},
        {"65535", true, 65535},
        {"  80", true, 80},
        {"+80", true, 80},
        {"-5", true, -5},
        {"$1F", true, 31},
        {"0x10", true, 16},
        {"0X1f", true, 31},
        {"-$10", true, -16},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"$FFFFFFFF", true, -1},
        {"2147483648", false, 0},
        {"99999999999", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"+", false, 0},
        {"80 ", false, 0},
        {"8 0", false, 0},
        {"1e3", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"$1FFFFFFFF", false, 0},
        {"٣", false, 0} /* Arabic-Indic three */,
    };
    for (const auto& c : cases) {
        qint32 v = 12345;
        EXPECT_EQ(PortTextToInt(std::string(c.Text), v), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(v, c.Value) << c.Text;
        }
    }
}
