#include "app/Main.h"
#include "controls/CircularProgress.h"
#include "controls/IPAddressEdit.h"
#include "controls/LogPane.h"
#include "controls/ValidateEdit.h"
#include "support/Controls.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// The outside world as one test sees it: what each service answers and what the
// window asked.
struct TWorld {
    bool Connected = true;
    bool LocalOk = true;
    std::string HostName = "bench-host";
    std::string LocalAddress = "10.0.0.5";
    std::string LocalError = "WSAENetDown";
    std::string Public = "203.0.113.7\n";
    bool Tray = true;
    QStringList Errors;
    int Fetches = 0;

    TForm1Services Services()
    {
        TForm1Services s;
        s.InternetConnected = [this] { return Connected; };
        s.GetLocalHostInfo = [this](std::string& h, std::string& a, std::string& e) {
            if (!LocalOk) {
                e = LocalError;
                return false;
            }
            h = HostName;
            a = LocalAddress;
            return true;
        };
        s.GetPublicAddress = [this](const std::string& url) {
            EXPECT_EQ(url, "https://address.test/");
            ++Fetches;
            return Public;
        };
        s.PublicAddressUrl = "https://address.test/";
        s.ShowError = [this](QWidget*, const QString& text) { Errors << text; };
        s.TrayAvailable = [this] { return Tray; };
        return s;
    }
};

QStringList AddressFields(TForm1& f)
{
    return {Control<TIPAddressEdit>(f, "Edit2")->Text(), Control<TIPAddressEdit>(f, "Edit3")->Text(),
            Control<TIPAddressEdit>(f, "Edit4")->Text(), Control<TIPAddressEdit>(f, "Edit7")->Text(),
            Control<TIPAddressEdit>(f, "Edit8")->Text()};
}
} // namespace

TEST(MainWindowRefresh, NotConnectedLeavesEverythingAtItsStartValues)
{
    TWorld world;
    world.Connected = false;
    TForm1 form(world.Services());
    EXPECT_EQ(Control<QLabel>(form, "Panel3")->text(), "Panel3");
    EXPECT_EQ(AddressFields(form), QStringList(5, "0.0.0.0"));
    EXPECT_EQ(form.TrayIcon1()->toolTip(), "Quillo");
    EXPECT_TRUE(world.Errors.isEmpty());
    EXPECT_EQ(world.Fetches, 0);

    QTest::mouseClick(Control<QPushButton>(form, "QuilloButton"), Qt::LeftButton);
    EXPECT_EQ(Control<QLabel>(form, "Panel3")->text(), "Panel3");
    EXPECT_EQ(AddressFields(form), QStringList(5, "0.0.0.0"));
    EXPECT_EQ(form.TrayIcon1()->toolTip(), "Quillo");
    EXPECT_EQ(world.Fetches, 0);
}

TEST(MainWindowRefresh, SuccessfulStartFillsNameAddressesAndTrayHint)
{
    TWorld world;
    TForm1 form(world.Services());
    EXPECT_EQ(Control<QLabel>(form, "Panel3")->text(), "bench-host");
    EXPECT_EQ(AddressFields(form),
              QStringList({"10.0.0.5", "203.0.113.7", "203.0.113.7", "203.0.113.7", "203.0.113.7"}));
    EXPECT_EQ(form.TrayIcon1()->toolTip(), "Quillo>>203.0.113.7");
    EXPECT_TRUE(world.Errors.isEmpty());
}

TEST(MainWindowRefresh, LocalHostQueryFailingShowsTheErrorAndKeepsTheFields)
{
    TWorld world;
    world.LocalOk = false;
    TForm1 form(world.Services());
    EXPECT_EQ(world.Errors, QStringList{"WSAENetDown"});
    EXPECT_EQ(Control<QLabel>(form, "Panel3")->text(), "Panel3");
    EXPECT_EQ(AddressFields(form), QStringList(5, "0.0.0.0"));
    EXPECT_EQ(form.TrayIcon1()->toolTip(), "Quillo");
    EXPECT_EQ(world.Fetches, 0);

    // A later successful refresh followed by a failing one keeps the good values.
    world.LocalOk = true;
    form.QuilloButtonClick();
    world.LocalOk = false;
    form.QuilloButtonClick();
    EXPECT_EQ(world.Errors.size(), 2);
    EXPECT_EQ(Control<QLabel>(form, "Panel3")->text(), "bench-host");
    EXPECT_EQ(Control<TIPAddressEdit>(form, "Edit2")->Text(), "10.0.0.5");
    EXPECT_EQ(form.TrayIcon1()->toolTip(), "Quillo>>203.0.113.7");
}

TEST(MainWindowRefresh, FetchFailingShowsZerosWithoutAMessage)
{
    TWorld world;
    world.Public = "error";
    TForm1 form(world.Services());
    EXPECT_EQ(AddressFields(form), QStringList({"10.0.0.5", "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0"}));
    EXPECT_EQ(form.TrayIcon1()->toolTip(), "Quillo>>0.0.0.0");
    EXPECT_TRUE(world.Errors.isEmpty());
}

TEST(MainWindowRefresh, LaterRefreshLeavesThePingAndRangeFieldsAlone)
{
    TWorld world;
    TForm1 form(world.Services());
    Control<TIPAddressEdit>(form, "Edit4")->SetText("127.0.0.1");
    Control<TIPAddressEdit>(form, "Edit7")->SetText("127.0.0.2");
    Control<TIPAddressEdit>(form, "Edit8")->SetText("127.0.0.9");
    world.HostName = "renamed";
    world.LocalAddress = "10.0.0.6";
    world.Public = "198.51.100.4";
    QTest::mouseClick(Control<QPushButton>(form, "QuilloButton"), Qt::LeftButton);
    EXPECT_EQ(Control<QLabel>(form, "Panel3")->text(), "renamed");
    EXPECT_EQ(AddressFields(form),
              QStringList({"10.0.0.6", "198.51.100.4", "127.0.0.1", "127.0.0.2", "127.0.0.9"}));
    EXPECT_EQ(form.TrayIcon1()->toolTip(), "Quillo>>198.51.100.4");
    EXPECT_EQ(world.Fetches, 2);
}

TEST(MainWindow, StartStateAndInventory)
{
    TWorld world;
    TForm1 form(world.Services());
    EXPECT_TRUE(Control<QRadioButton>(form, "RadioButton1")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(form, "All")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(form, "CheckBox1")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(form, "CheckBox2")->isChecked());
    EXPECT_FALSE(Control<TCircularProgress>(form, "CircularProgress1")->isVisibleTo(&form));
    EXPECT_EQ(Control<QPushButton>(form, "ScanForPortsButton")->text().split('\n'),
              QStringList({"Scan for", "Open PORTS"}));
    EXPECT_EQ(Control<QPushButton>(form, "StopScanForPortsButton")->text(), "Stop ");
    EXPECT_EQ(Control<TIPAddressEdit>(form, "Edit8")->toolTip(), "Seconf IP for Range");
    EXPECT_EQ(Control<QToolButton>(form, "SpeedButton1")->toolTip(), "bout");
    EXPECT_EQ(Control<QLineEdit>(form, "Edit9")->text(), "SkyPe.exe");
    EXPECT_EQ(Control<TIPAddressEdit>(form, "Edit1")->Text(), "127.0.0.1");
    EXPECT_EQ(Control<TValidateEdit>(form, "Edit5")->Text(), "0");
    EXPECT_EQ(Control<TValidateEdit>(form, "Edit6")->Text(), "65535");
    EXPECT_TRUE(form.windowTitle().startsWith(" Quillo       "));

    QStringList items;
    for (QAction* a : form.PopupMenu1()->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The menu's first items as they were, with the Connections window's and the port
    // holder's and the support snapshot's items beside them.
    EXPECT_EQ(items, QStringList({"Hide", "Show", "Connections...", "Who Holds Port...",
                                  "Support Snapshot...", "-", "Close"}));
}

TEST(MainWindow, StayOnTopTwiceRestoresTheFlagWithoutMovingTheWindow)
{
    TWorld world;
    TForm1 form(world.Services());
    form.move(40, 50);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect before = form.geometry();
    const bool onTop = form.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    Control<QCheckBox>(form, "CheckBox1")->setChecked(true);
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(form.geometry(), before);
    EXPECT_TRUE(form.isVisible());
    Control<QCheckBox>(form, "CheckBox1")->setChecked(false);
    EXPECT_EQ(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
    EXPECT_EQ(form.geometry(), before);
}

TEST(MainWindow, HideAndShowKeepTheContents)
{
    for (bool tray : {true, false}) {
        TWorld world;
        world.Tray = tray;
        TForm1 form(world.Services());
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.AppendLogLine("kept");
        form.Hide1Click();
        if (tray)
            EXPECT_FALSE(form.isVisible());
        else // without a notification area Hide minimises, so the window can come back
            EXPECT_TRUE(form.isMinimized() || form.windowState().testFlag(Qt::WindowMinimized));
        form.Show1Click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(form.isMinimized());
        EXPECT_EQ(Control<TLogPane>(form, "Memo1")->LineText(0), "kept");
        EXPECT_EQ(Control<QLabel>(form, "Panel3")->text(), "bench-host");
    }
}

TEST(MainWindow, CloseFromTheMenuClosesAndShutsTheHandOverQueue)
{
    TWorld world;
    TForm1 form(world.Services());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Close1Click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.Queue().IsShut());
}

TEST(MainWindow, FirstShowGivesTheFocusToTheTopStrip)
{
    TWorld world;
    TForm1 form(world.Services());
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), Control<QLabel>(form, "Panel3"));
}
