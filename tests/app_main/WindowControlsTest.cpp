// The window's controls as a user meets them: every button clicked and every menu item
// triggered through the real widgets, where the window opens, and what covers what.
#include "Testbed.h"
#include "app/About.h"
#include "app/Main.h"
#include "controls/CircularProgress.h"
#include "controls/IPAddressEdit.h"
#include "controls/LogPane.h"
#include "controls/ValidateEdit.h"
#include "controls/dock/DockPanel.h"
#include "scan/TestThread1.h"
#include "scan/TestThread2.h"
#include "support/Controls.h"
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPrinter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <arpa/inet.h>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Offline except for loopback: every address field is set to a loopback address before a
// command runs, the dialog and the printer are answered here.
struct TWorld {
    std::string HostName = "test-host";
    QStringList Errors;
    QStringList DialogFilters; // the first entry of each save dialog opened
    int Fetches = 0;

    TForm1Services Services()
    {
        TForm1Services s;
        s.InternetConnected = [] { return true; };
        s.GetLocalHostInfo = [this](std::string& h, std::string& a, std::string&) {
            h = HostName;
            a = "127.0.0.1";
            return true;
        };
        s.GetPublicAddress = [this](const std::string&) {
            ++Fetches;
            return std::string("127.0.0.1");
        };
        s.PublicAddressUrl = "https://address.test/";
        s.ShowError = [this](QWidget*, const QString& text) { Errors << text; };
        s.TrayAvailable = [] { return true; };
        s.ExecuteSaveDialog = [this](QWidget*, TSaveDialog& Dialog) {
            DialogFilters << Dialog.Filter.value(0).Description;
            return false;
        };
        s.DefaultPrinter = []() -> std::unique_ptr<QPrinter> { return nullptr; };
        return s;
    }
};

// A listening socket on loopback, so the TCP table has a row of ours.
struct TListener {
    int Fd = socket(AF_INET, SOCK_STREAM, 0);
    TListener()
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(Fd, 1);
    }
    ~TListener() { close(Fd); }
};

QStringList Lines(const TLogPane* Pane)
{
    QStringList lines;
    for (int i = 0; i < Pane->LineCount(); ++i)
        lines << Pane->LineText(i);
    return lines;
}

bool Ended(QThread* Worker)
{
    return !Worker || Worker->isFinished();
}

// One way into the window: a control clicked or a menu item triggered, what is set up
// before, and the handler's own visible effect after.
struct TEntry {
    const char* Name;
    std::function<void(TForm1&, TWorld&)> Prepare;
    std::function<void(TForm1&, TWorld&)> Check;
};
} // namespace

// A connection dropped or swapped between two controls fails here: each entry is reached
// only through its widget, and each effect is one that only its own handler has.
TEST(WindowControls, EveryButtonAndMenuItemReachesItsHandler)
{
    QUILLO_ICMP_TEST(); // the range scan row expects Ok lines from loopback
    TListener listener;
    const auto none = [](TForm1&, TWorld&) {};
    const TEntry entries[] = {
        {"QuilloButton", [](TForm1&, TWorld& w) { w.HostName = "renamed"; },
         [](TForm1& f, TWorld& w) {
             EXPECT_EQ(Control<QLabel>(f, "Panel3")->text(), "renamed");
             EXPECT_EQ(w.Fetches, 2);
         }},
        {"CheckBox1", none,
         [](TForm1& f, TWorld&) {
             EXPECT_TRUE(Control<QCheckBox>(f, "CheckBox1")->isChecked());
             EXPECT_TRUE(f.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
         }},
        {"SpeedButton5",
         [](TForm1& f, TWorld&) { ASSERT_FALSE(Control<TDockPanel>(f, "Information")->Visible()); },
         [](TForm1& f, TWorld&) { EXPECT_TRUE(Control<TDockPanel>(f, "Information")->Visible()); }},
        {"PingBtn", [](TForm1& f, TWorld&) { Control<TIPAddressEdit>(f, "Edit4")->SetText("127.0.0.1"); },
         [](TForm1& f, TWorld&) {
             EXPECT_EQ(Lines(Control<TLogPane>(f, "Memo1")).value(0), "Resolving host '127.0.0.1'");
             EXPECT_NE(f.PingFlow(), nullptr);
         }},
        {"StartIpScanButton",
         [](TForm1& f, TWorld&) {
             Control<TIPAddressEdit>(f, "Edit7")->SetText("127.0.0.1");
             Control<TIPAddressEdit>(f, "Edit8")->SetText("127.0.0.2");
         },
         [](TForm1& f, TWorld&) {
             ASSERT_NE(f.RangeScanWorker(), nullptr);
             ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(f.RangeScanWorker()); }, 20000));
             EXPECT_EQ(Lines(Control<TLogPane>(f, "Memo1")),
                       QStringList({"Testing For Range of IP", "", "Test Ip  127.0.0.1  Ok",
                                    "Test Ip  127.0.0.2  Ok"}));
         }},
        {"StopScanIPButton",
         [](TForm1& f, TWorld&) {
             Control<TIPAddressEdit>(f, "Edit7")->SetText("127.0.0.0");
             Control<TIPAddressEdit>(f, "Edit8")->SetText("127.0.0.255");
             QTest::mouseClick(Control<QPushButton>(f, "StartIpScanButton"), Qt::LeftButton);
             ASSERT_NE(f.RangeScanWorker(), nullptr);
         },
         [](TForm1& f, TWorld&) {
             EXPECT_EQ(f.RangeScanWorker(), nullptr);
             EXPECT_TRUE(Control<QPushButton>(f, "StartIpScanButton")->isEnabled());
             EXPECT_TRUE(Control<TCircularProgress>(f, "CircularProgress1")->isHidden());
         }},
        {"ScanForPortsButton",
         [](TForm1& f, TWorld&) {
             Control<TValidateEdit>(f, "Edit5")->setText("1");
             Control<TValidateEdit>(f, "Edit6")->setText("3");
         },
         [](TForm1& f, TWorld&) {
             ASSERT_NE(f.PortScanWorker(), nullptr);
             ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(f.PortScanWorker()); }, 20000));
             EXPECT_TRUE(Lines(Control<TLogPane>(f, "Memo1"))
                             .value(0)
                             .startsWith("Check for All  LOCAL IP PORTS On  127.0.0.1"))
                 << Lines(Control<TLogPane>(f, "Memo1")).join('|').toStdString();
         }},
        {"StopScanForPortsButton",
         [](TForm1& f, TWorld&) {
             QTest::mouseClick(Control<QPushButton>(f, "ScanForPortsButton"), Qt::LeftButton);
             ASSERT_NE(f.PortScanWorker(), nullptr);
         },
         [](TForm1& f, TWorld&) {
             EXPECT_EQ(f.PortScanWorker(), nullptr);
             EXPECT_TRUE(Control<QPushButton>(f, "ScanForPortsButton")->isEnabled());
             EXPECT_TRUE(Control<TCircularProgress>(f, "CircularProgress1")->isHidden());
         }},
        {"Button3", none,
         [](TForm1& f, TWorld&) {
             EXPECT_GT(Control<QTreeWidget>(f, "ListView1")->topLevelItemCount(), 0);
             EXPECT_TRUE(Control<TDockPanel>(f, "pnlTealPanel")->Visible());
         }},
        {"Button4",
         [](TForm1& f, TWorld&) {
             Control<TDockPanel>(f, "DockPanel2")->Show(); // the App Port panel unfolds from its tab
             ASSERT_TRUE(
                 QTest::qWaitFor([&] { return Control<QPushButton>(f, "Button4")->isVisible(); }, 4000));
             Control<QLineEdit>(f, "Edit9")->setText("no-such-program-here");
         },
         [](TForm1& f, TWorld&) {
             EXPECT_EQ(Control<QPlainTextEdit>(f, "Memo3")->toPlainText(), "No ports Found");
         }},
        {"IPConfigButton", [](TForm1& f, TWorld&) { f.AppendLogLine("before"); },
         [](TForm1& f, TWorld&) {
             EXPECT_NE(Lines(Control<TLogPane>(f, "Memo1")).value(0), "before");
             const QString all = Lines(Control<TLogPane>(f, "Memo1")).join('\n');
             EXPECT_TRUE(all.contains("127.0.0.1")) << all.toStdString();
         }},
        {"DnsToIp", [](TForm1& f, TWorld&) { Control<QLineEdit>(f, "Edit10")->setText("127.0.0.1"); },
         [](TForm1& f, TWorld&) {
             EXPECT_TRUE(
                 Lines(Control<TLogPane>(f, "Memo1")).value(0).startsWith("Ip Address for 127.0.0.1 Is >> "));
         }},
        {"BitBtn1", none,
         [](TForm1&, TWorld& w) {
             EXPECT_EQ(w.Errors, QStringList{"There is no default printer currently selected"});
         }},
        {"Button1", none,
         [](TForm1&, TWorld& w) { EXPECT_EQ(w.DialogFilters, QStringList{"(Rich File (*.rtf)"}); }},
        {"Button2", none,
         [](TForm1&, TWorld& w) { EXPECT_EQ(w.DialogFilters, QStringList{"(HTML File (*.html)"}); }},
        // The tray menu's items, also the window's own pop-up menu.
        {"Hide1", none, [](TForm1& f, TWorld&) { EXPECT_FALSE(f.isVisible()); }},
        {"Show1", [](TForm1& f, TWorld&) { f.hide(); },
         [](TForm1& f, TWorld&) { EXPECT_TRUE(f.isVisible()); }},
        {"Close1", none,
         [](TForm1& f, TWorld&) {
             EXPECT_FALSE(f.isVisible());
             EXPECT_TRUE(f.Queue().IsShut());
         }},
    };
    for (const TEntry& e : entries) {
        SCOPED_TRACE(e.Name);
        TWorld world;
        TForm1 form(world.Services());
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        e.Prepare(form, world);
        QAction* action = nullptr;
        for (QAction* a : form.PopupMenu1()->actions())
            if (a->objectName() == QLatin1String(e.Name))
                action = a;
        if (action) {
            action->trigger();
        } else {
            auto* control = form.findChild<QAbstractButton*>(QString::fromLatin1(e.Name));
            ASSERT_NE(control, nullptr);
            ASSERT_TRUE(control->isVisible() && control->isEnabled());
            QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        }
        e.Check(form, world);
        // Leave no worker running into the next entry.
        if (form.RangeScanWorker())
            form.StopScanIPButtonClick();
        if (form.PortScanWorker())
            form.StopScanForPortsButtonClick();
    }
}

// The About button opens the About box modally; the right mouse button anywhere on the
// window pops up the window's menu.
TEST(WindowControls, AboutButtonAndTheWindowsMenu)
{
    TWorld world;
    TForm1 form(world.Services());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    bool aboutShown = false;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget())) {
            aboutShown = true;
            box->reject();
        }
    });
    QTest::mouseClick(Control<QToolButton>(form, "SpeedButton1"), Qt::LeftButton);
    EXPECT_TRUE(aboutShown);

    const QPoint blank(form.width() - 5,
                       5 + Control<QLabel>(form, "Panel3")->height()); // right of Edit10's row, above nothing
    QContextMenuEvent event(QContextMenuEvent::Mouse, blank, form.mapToGlobal(blank));
    QApplication::sendEvent(&form, &event);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.PopupMenu1()->isVisible(); }, 2000));
    form.PopupMenu1()->close();
}

TEST(WindowControls, WindowOpensAtTheCentreOfTheScreen)
{
    TWorld world;
    TForm1 form(world.Services());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Within a few pixels: a window frame, if any, and rounding may shift it a little.
    const QRect work = form.screen()->availableGeometry();
    const QPoint offset = form.frameGeometry().center() - work.center();
    EXPECT_LE(std::abs(offset.x()), 3) << offset.x();
    EXPECT_LE(std::abs(offset.y()), 3) << offset.y();
}

// While a scan runs the busy indicator is shown where the design puts it (left 126,
// top 27 and 80 pixels square at 120 dots per inch) and covers nothing: no two shown
// controls of the window overlap, except those stacked on purpose.
TEST(WindowControls, NoShownControlCoversAnother)
{
    TWorld world;
    TForm1 form(world.Services());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    Control<TIPAddressEdit>(form, "Edit7")->SetText("127.0.0.0");
    Control<TIPAddressEdit>(form, "Edit8")->SetText("127.0.0.255");
    QTest::mouseClick(Control<QPushButton>(form, "StartIpScanButton"), Qt::LeftButton);
    ASSERT_TRUE(Control<TCircularProgress>(form, "CircularProgress1")->isVisible());
    EXPECT_EQ(Control<TCircularProgress>(form, "CircularProgress1")->parentWidget(),
              Control<QFrame>(form, "Panel1"));
    EXPECT_EQ(Control<TCircularProgress>(form, "CircularProgress1")->geometry(), QRect(101, 22, 64, 64));

    // The controls a user sees: the window's named widgets, each a whole control (the
    // parts inside a composite control are its own business).
    QList<QWidget*> shown;
    for (QWidget* w : form.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->objectName().isEmpty() ||
            w->objectName().startsWith(QLatin1String("qt_")) || w->width() <= 0 || w->height() <= 0 ||
            w->window() != &form)
            continue;
        bool insideControl = false;
        for (QWidget* p = w->parentWidget(); p && p != &form; p = p->parentWidget())
            // The form's scroller holds the whole design: a frame around it, not a control.
            if (qobject_cast<QAbstractButton*>(p) ||
                (qobject_cast<QAbstractScrollArea*>(p) &&
                 p->objectName() != QStringLiteral("FormScroller")) ||
                p->inherits("TIPAddressEdit") || p->inherits("TDockPanel") || p->inherits("TDockSite"))
                insideControl = true;
        if (!insideControl)
            shown << w;
    }
    // Stacked on purpose, and so not walked: inside the dock site a slid-out panel lies over
    // the output log (the site's own layout, tested with the dock). Nothing else is.
    QStringList overlaps;
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j) {
            QWidget* a = shown[i];
            QWidget* b = shown[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            const QRect ra(a->mapTo(&form, QPoint(0, 0)), a->size());
            const QRect rb(b->mapTo(&form, QPoint(0, 0)), b->size());
            if (ra.intersects(rb))
                overlaps << a->objectName() + QStringLiteral(" / ") + b->objectName();
        }
    EXPECT_TRUE(overlaps.isEmpty()) << overlaps.join(QStringLiteral(", ")).toStdString();
    EXPECT_GT(shown.size(), 40); // the command area's controls, the site and the link label
    QTest::mouseClick(Control<QPushButton>(form, "StopScanIPButton"), Qt::LeftButton);
}
