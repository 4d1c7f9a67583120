// The Ping and range commands in the real window, against loopback only.
#include "Testbed.h"
#include "app/Main.h"
#include "support/Controls.h"
#include <QPushButton>

#include "controls/CircularProgress.h"
#include "controls/IPAddressEdit.h"
#include "controls/InfoPane.h"
#include "controls/LogPane.h"
#include "net/PingCommand.h"
#include "scan/TestThread2.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <memory>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// The window's outside world: offline except that the public address is a loopback one,
// so every address field starts at 127.0.0.1; message boxes are recorded.
struct TWorld {
    QStringList Errors;
    TForm1Services Services()
    {
        TForm1Services s = TForm1Services::System();
        s.InternetConnected = [] { return true; };
        s.GetLocalHostInfo = [](std::string& h, std::string& a, std::string&) {
            h = "test-host";
            a = "127.0.0.1";
            return true;
        };
        s.GetPublicAddress = [](const std::string&) { return std::string("127.0.0.1"); };
        s.GetPublicAddressInBackground = nullptr; // the start-up fetch answers at once, above
        s.PublicAddressUrl = "https://address.test/";
        s.ShowError = [this](QWidget*, const QString& text) { Errors << text; };
        s.TrayAvailable = [] { return false; };
        return s;
    }
};

QStringList Lines(const TLogPane* Pane)
{
    QStringList lines;
    for (int i = 0; i < Pane->LineCount(); ++i)
        lines << Pane->LineText(i);
    return lines;
}

// Empties one field of a four-field address edit, as a user deleting its digits.
void ClearField(TIPAddressEdit* Edit, int Index)
{
    auto fields = Edit->findChildren<QLineEdit*>();
    ASSERT_GT(fields.size(), Index);
    fields[Index]->clear();
}

bool ScanButtonsEnabled(TForm1& F)
{
    EXPECT_EQ(Control<QPushButton>(F, "StartIpScanButton")->isEnabled(),
              Control<QPushButton>(F, "ScanForPortsButton")->isEnabled());
    return Control<QPushButton>(F, "StartIpScanButton")->isEnabled();
}

// Until the worker has ended: its last hand-over (hiding the indicator) is done by then.
bool WaitForRangeEnd(TForm1& F)
{
    return QTest::qWaitFor([&] { return !F.RangeScanWorker() || F.RangeScanWorker()->isFinished(); },
                           20000) &&
           ScanButtonsEnabled(F);
}
// Runs Body with the calling thread, and the threads it starts meanwhile, in a network
// namespace of its own (whose ping_group_range is the kernel's empty default) and without
// CAP_NET_RAW in effect: neither kind of ICMP socket can be opened there. Namespaces and
// capabilities belong to a thread, so the rest of the process is untouched and the thread
// returns to its own afterwards. False when that cannot be set up here.
bool WithoutIcmpPermission(const std::function<void()>& Body)
{
    const int home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (home < 0)
        return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    if (syscall(SYS_capget, &header, saved) != 0 || unshare(CLONE_NEWNET) != 0) {
        close(home);
        return false;
    }
    __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
    reduced[0].effective &= ~(1u << CAP_NET_RAW);
    syscall(SYS_capset, &header, reduced);
    // Nor an ICMP helper to fall back to: as where none is installed.
    setenv("QUILLO_ICMP_HELPER", "/nonexistent/quillo-icmp-helper", 1);
    Body();
    unsetenv("QUILLO_ICMP_HELPER");
    syscall(SYS_capset, &header, saved);
    const bool back = setns(home, CLONE_NEWNET) == 0;
    close(home);
    EXPECT_TRUE(back) << "the test thread could not return to its network namespace";
    return true;
}
} // namespace

TEST(PingCommand, LoopbackWritesTheFourLines)
{
    QUILLO_ICMP_TEST();
    TWorld world;
    TForm1 form(world.Services());
    Control<TIPAddressEdit>(form, "Edit4")->SetText("127.0.0.1");
    QTest::mouseClick(Control<QPushButton>(form, "PingBtn"), Qt::LeftButton);
    const QStringList lines = Lines(Control<TLogPane>(form, "Memo1"));
    ASSERT_EQ(lines.size(), 4) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "Resolving host '127.0.0.1'");
    EXPECT_EQ(lines[1], "Host '127.0.0.1' is 127.0.0.1");
    EXPECT_EQ(lines[2], "Sending 56 bytes to 127.0.0.1 (127.0.0.1)");
    EXPECT_TRUE(QRegularExpression("^Received 56 bytes from 127\\.0\\.0\\.1 in \\d+ msecs$")
                    .match(lines[3])
                    .hasMatch())
        << lines[3].toStdString();
    EXPECT_TRUE(world.Errors.isEmpty());

    // A second Ping replaces the component and starts a fresh log.
    Control<TIPAddressEdit>(form, "Edit4")->SetText("127.0.0.2");
    QTest::mouseClick(Control<QPushButton>(form, "PingBtn"), Qt::LeftButton);
    EXPECT_EQ(Lines(Control<TLogPane>(form, "Memo1")).size(), 4);
    EXPECT_EQ(Lines(Control<TLogPane>(form, "Memo1"))[0], "Resolving host '127.0.0.2'");
}

TEST(PingCommand, AllOnesAddressIsLoggedAsInvalidWithoutSending)
{
    QUILLO_ICMP_TEST();
    TWorld world;
    TForm1 form(world.Services());
    Control<TIPAddressEdit>(form, "Edit4")->SetText("255.255.255.255");
    QTest::mouseClick(Control<QPushButton>(form, "PingBtn"), Qt::LeftButton);
    const QStringList lines = Lines(Control<TLogPane>(form, "Memo1"));
    ASSERT_EQ(lines.size(), 4) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "Resolving host '255.255.255.255'");
    EXPECT_EQ(lines[1], "Host '255.255.255.255' is 255.255.255.255");
    EXPECT_EQ(lines[2], "Invalid IPv4 host address");
    EXPECT_TRUE(lines[3].startsWith("Cannot ping host (255.255.255.255) : "));
    EXPECT_TRUE(lines[3].endsWith(". Status = 0"));
}

TEST(PingCommand, IllegalAddressIsRefusedAndTheLogKept)
{
    TWorld world;
    TForm1 form(world.Services());
    form.AppendLogLine("kept");
    ClearField(Control<TIPAddressEdit>(form, "Edit4"), 2);
    QTest::mouseClick(Control<QPushButton>(form, "PingBtn"), Qt::LeftButton);
    EXPECT_EQ(world.Errors, QStringList{"Ping Ip Not Legal "});
    EXPECT_EQ(Lines(Control<TLogPane>(form, "Memo1")).last(), "kept");
    EXPECT_EQ(form.PingFlow(), nullptr);
}

// An offline start: the public address fetch fails, so the ping fields show 0.0.0.0. Linux
// would answer that address from loopback; Ping refuses it and the range counts it silent.
TEST(PingCommand, OfflineStartAddressIsNoHost)
{
    QUILLO_ICMP_TEST();
    TWorld world;
    TForm1Services services = world.Services();
    services.GetPublicAddress = [](const std::string&) { return std::string("error"); };
    TForm1 form(services);
    ASSERT_EQ(Control<TIPAddressEdit>(form, "Edit4")->Text(), "0.0.0.0");
    QTest::mouseClick(Control<QPushButton>(form, "PingBtn"), Qt::LeftButton);
    EXPECT_EQ(Lines(Control<TLogPane>(form, "Memo1")),
              QStringList({"Resolving host '0.0.0.0'", "Host '0.0.0.0' is 0.0.0.0", "Bad Destination",
                           "Cannot ping host (0.0.0.0) : Bad Destination. Status = 0"}));

    ASSERT_EQ(Control<TIPAddressEdit>(form, "Edit7")->Text(), "0.0.0.0");
    Control<TIPAddressEdit>(form, "Edit8")->SetText("0.0.0.3");
    QTest::mouseClick(Control<QPushButton>(form, "StartIpScanButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitForRangeEnd(form));
    EXPECT_EQ(Lines(Control<TLogPane>(form, "Memo1")), QStringList({"Testing For Range of IP", ""}));
    EXPECT_EQ(Control<TInfoPane>(form, "Memo2")->LineText(0), "0.0.0.3");
}

TEST(RangeCommand, SweepLogsAnsweringAddressesAndGivesTheButtonsBack)
{
    QUILLO_ICMP_TEST();
    TWorld world;
    TForm1 form(world.Services());
    Control<TIPAddressEdit>(form, "Edit7")->SetText("127.0.0.10");
    Control<TIPAddressEdit>(form, "Edit8")
        ->SetText("10.9.9.14"); // only the last field of the second address counts
    QTest::mouseClick(Control<QPushButton>(form, "StartIpScanButton"), Qt::LeftButton);
    EXPECT_FALSE(ScanButtonsEnabled(form));
    EXPECT_FALSE(Control<TCircularProgress>(form, "CircularProgress1")->isHidden());
    EXPECT_EQ(form.RangePrefix(), "127.0.0.");
    EXPECT_EQ(form.RangeFirst(), 10);
    EXPECT_EQ(form.RangeSecond(), 14);
    ASSERT_TRUE(WaitForRangeEnd(form));
    EXPECT_EQ(
        Lines(Control<TLogPane>(form, "Memo1")),
        QStringList({"Testing For Range of IP", "", "Test Ip  127.0.0.10  Ok", "Test Ip  127.0.0.11  Ok",
                     "Test Ip  127.0.0.12  Ok", "Test Ip  127.0.0.13  Ok", "Test Ip  127.0.0.14  Ok"}));
    EXPECT_EQ(Control<TInfoPane>(form, "Memo2")->LineText(0), "127.0.0.14");
    EXPECT_TRUE(Control<TCircularProgress>(form, "CircularProgress1")->isHidden());
    ASSERT_NE(form.RangeScanWorker(), nullptr); // an ended worker stays until the next command frees it

    // Stop after the worker ended by itself: it is freed, the indicator hidden.
    QTest::mouseClick(Control<QPushButton>(form, "StopScanIPButton"), Qt::LeftButton);
    EXPECT_EQ(form.RangeScanWorker(), nullptr);
    EXPECT_TRUE(ScanButtonsEnabled(form));
    EXPECT_TRUE(Control<TCircularProgress>(form, "CircularProgress1")->isHidden());
    EXPECT_TRUE(world.Errors.isEmpty());

    // Equal last fields probe exactly one address.
    Control<TIPAddressEdit>(form, "Edit8")->SetText("127.0.0.10");
    QTest::mouseClick(Control<QPushButton>(form, "StartIpScanButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitForRangeEnd(form));
    EXPECT_EQ(Lines(Control<TLogPane>(form, "Memo1")),
              QStringList({"Testing For Range of IP", "", "Test Ip  127.0.0.10  Ok"}));
}

TEST(RangeCommand, RefusalsAndTheirOrder)
{
    TWorld world;
    TForm1 form(world.Services());
    form.AppendLogLine("kept");

    ClearField(Control<TIPAddressEdit>(form, "Edit8"),
               1); // an illegal second address is refused before the log is cleared
    QTest::mouseClick(Control<QPushButton>(form, "StartIpScanButton"), Qt::LeftButton);
    EXPECT_EQ(world.Errors, QStringList{"Second Ping Ip Not Legal "});
    EXPECT_EQ(Lines(Control<TLogPane>(form, "Memo1")).last(), "kept");

    ClearField(Control<TIPAddressEdit>(form, "Edit7"), 0);
    QTest::mouseClick(Control<QPushButton>(form, "StartIpScanButton"), Qt::LeftButton);
    EXPECT_EQ(world.Errors.last(), "First Ping Ip Not Legal ");

    Control<TIPAddressEdit>(form, "Edit7")->SetText("127.0.0.30");
    Control<TIPAddressEdit>(form, "Edit8")->SetText("127.0.0.20");
    QTest::mouseClick(Control<QPushButton>(form, "StartIpScanButton"), Qt::LeftButton);
    EXPECT_EQ(world.Errors.last(), "Second Ip is smaller the first Ip ");
    EXPECT_EQ(Lines(Control<TLogPane>(form, "Memo1")), QStringList({"Testing For Range of IP", ""}));
    EXPECT_EQ(form.RangeScanWorker(), nullptr);
    EXPECT_TRUE(ScanButtonsEnabled(form));
    EXPECT_EQ(world.Errors.size(), 3);
}

// Stop while the worker waits on its first hand-over: that address is finished, then the
// worker is freed and the Stop command restores the buttons and hides the indicator.
TEST(RangeCommand, StopMidSweep)
{
    QUILLO_ICMP_TEST();
    TWorld world;
    TForm1 form(world.Services());
    QTest::mouseClick(Control<QPushButton>(form, "StopScanIPButton"),
                      Qt::LeftButton); // no worker: nothing happens
    EXPECT_TRUE(ScanButtonsEnabled(form));

    Control<TIPAddressEdit>(form, "Edit7")->SetText("127.0.0.0");
    Control<TIPAddressEdit>(form, "Edit8")->SetText("127.0.0.255");
    QTest::mouseClick(Control<QPushButton>(form, "StartIpScanButton"), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(form, "StopScanIPButton"), Qt::LeftButton);
    EXPECT_EQ(form.RangeScanWorker(), nullptr);
    EXPECT_TRUE(ScanButtonsEnabled(form));
    EXPECT_TRUE(Control<TCircularProgress>(form, "CircularProgress1")->isHidden());
    const QStringList lines = Lines(Control<TLogPane>(form, "Memo1"));
    ASSERT_EQ(lines.size(), 3) << lines.join('|').toStdString();
    EXPECT_EQ(lines[2], "Test Ip  127.0.0.0  Ok");
    EXPECT_EQ(Control<TInfoPane>(form, "Memo2")->LineText(0), "127.0.0.0");
}

// Where no ICMP socket may be opened the sweep writes one line after the heading that
// says so and how to allow it (the same line quillo-cli writes), rather than a silent list.
TEST(RangeCommand, SaysSoWhenPingingIsNotPermitted)
{
    TWorld world;
    TForm1 form(world.Services());
    Control<TIPAddressEdit>(form, "Edit7")->SetText("127.0.0.1");
    Control<TIPAddressEdit>(form, "Edit8")->SetText("127.0.0.3");
    const bool ran = WithoutIcmpPermission([&] {
        QTest::mouseClick(Control<QPushButton>(form, "StartIpScanButton"), Qt::LeftButton);
        EXPECT_TRUE(WaitForRangeEnd(form));
    });
    if (!ran)
        GTEST_SKIP() << "no network namespace may be made here";
    EXPECT_EQ(Lines(Control<TLogPane>(form, "Memo1")),
              QStringList({"Testing For Range of IP", "", QString::fromLatin1(PingText::PingNotPermitted)}));
    EXPECT_EQ(Control<TInfoPane>(form, "Memo2")->LineText(0),
              "127.0.0.3"); // every address was still gone through
    EXPECT_TRUE(Control<TCircularProgress>(form, "CircularProgress1")->isHidden());

    // With permission again, the same window's next sweep has no such line.
    QTest::mouseClick(Control<QPushButton>(form, "StartIpScanButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitForRangeEnd(form));
    EXPECT_EQ(Lines(Control<TLogPane>(form, "Memo1")),
              QStringList({"Testing For Range of IP", "", "Test Ip  127.0.0.1  Ok", "Test Ip  127.0.0.2  Ok",
                           "Test Ip  127.0.0.3  Ok"}));
}

// A new range command ends the running sweep (after its current address) before the new one.
TEST(RangeCommand, RestartEndsTheRunningSweepFirst)
{
    QUILLO_ICMP_TEST();
    TWorld world;
    TForm1 form(world.Services());
    Control<TIPAddressEdit>(form, "Edit7")->SetText("127.0.0.0");
    Control<TIPAddressEdit>(form, "Edit8")->SetText("127.0.0.255");
    QTest::mouseClick(Control<QPushButton>(form, "StartIpScanButton"), Qt::LeftButton);
    Control<QPushButton>(form, "StartIpScanButton")->setEnabled(true); // as the port scan's Stop does
    Control<TIPAddressEdit>(form, "Edit7")->SetText("127.0.1.7");
    Control<TIPAddressEdit>(form, "Edit8")->SetText("127.0.1.8");
    QTest::mouseClick(Control<QPushButton>(form, "StartIpScanButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitForRangeEnd(form));
    EXPECT_EQ(
        Lines(Control<TLogPane>(form, "Memo1")),
        QStringList({"Testing For Range of IP", "", "Test Ip  127.0.1.7  Ok", "Test Ip  127.0.1.8  Ok"}));
}

// The window closes and is destroyed mid-sweep. The sweep is provably still under way when
// the close comes: the window thread carries out hand-overs only until the first addresses
// have shown, and without it the worker cannot go on. After the close the worker ends by
// itself, short of its end steps, without another hand-over carried out; destruction joins
// it and nothing touches a freed object (run under the sanitizers).
TEST(RangeCommand, WindowClosingMidSweep)
{
    QUILLO_ICMP_TEST();
    TWorld world;
    auto form = std::make_unique<TForm1>(world.Services());
    Control<TIPAddressEdit>(*form, "Edit7")->SetText("127.0.0.0");
    Control<TIPAddressEdit>(*form, "Edit8")->SetText("127.0.0.255");
    form->show();
    QTest::mouseClick(Control<QPushButton>(*form, "StartIpScanButton"), Qt::LeftButton);
    TTestThread2* worker = form->RangeScanWorker();
    ASSERT_NE(worker, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    form->Queue().WaitUntil([&] {
        return Lines(Control<TLogPane>(*form, "Memo1")).size() > 3 ||
               std::chrono::steady_clock::now() > deadline;
    });
    ASSERT_TRUE(worker->isRunning());
    ASSERT_FALSE(worker->isFinished());
    const QStringList logAtClose = Lines(Control<TLogPane>(*form, "Memo1"));
    const QString shownAtClose = Control<TInfoPane>(*form, "Memo2")->LineText(0);
    ASSERT_GT(logAtClose.size(), 3) << "no address was reported";
    EXPECT_LT(logAtClose.size(), 2 + 256) << "the sweep had already reported every address";
    EXPECT_NE(shownAtClose, "127.0.0.255");

    form->close();
    EXPECT_TRUE(form->Queue().IsShut());
    EXPECT_EQ(form->RangeScanWorker(), worker); // the close only asks the worker to end
    ASSERT_TRUE(worker->wait(10000)) << "the worker did not end after the window closed";
    EXPECT_FALSE(worker->EndedNormally());
    QCoreApplication::processEvents();
    EXPECT_EQ(Lines(Control<TLogPane>(*form, "Memo1")), logAtClose);
    EXPECT_EQ(Control<TInfoPane>(*form, "Memo2")->LineText(0), shownAtClose);
    EXPECT_FALSE(Control<QPushButton>(*form, "StartIpScanButton")->isEnabled()); // the end steps never ran
    form.reset();
}
