#include "app/Main.h"
#include "controls/InfoPane.h"
#include "controls/LogPane.h"
#include "controls/dock/AutoHideSide.h"
#include "controls/dock/DockPanel.h"
#include "controls/dock/DockSite.h"
#include "controls/dock/DockZoneTree.h"
#include "controls/dock/PanelShifter.h"
#include "support/Controls.h"
#include <QPushButton>
#include <QToolButton>

#include <QCursor>
#include <QDir>
#include <QFontMetrics>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace
{
// No network and no desktop: the window starts as if there were no connection.
TForm1Services Offline()
{
    TForm1Services s;
    s.InternetConnected = [] { return false; };
    s.GetLocalHostInfo = [](std::string&, std::string&, std::string&) { return false; };
    s.GetPublicAddress = [](const std::string&) { return std::string("error"); };
    s.ShowError = [](QWidget*, const QString& text) { ADD_FAILURE() << text.toStdString(); };
    s.TrayAvailable = [] { return false; };
    return s;
}

void SaveScreenshot(QWidget* AWindow, const char* AName)
{
    const QByteArray dir = qgetenv("QUILLO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(100);
    AWindow->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(AName)));
}

struct TShownForm {
    TForm1 Form{Offline()};
    TShownForm()
    {
        Form.move(0, 0);
        Form.show();
        Form.activateWindow();
        (void)QTest::qWaitForWindowActive(&Form);
        // The mouse rests on the log, away from the strip and the panels.
        QCursor::setPos(
            Control<TLogPane>(Form, "Memo1")->mapToGlobal(Control<TLogPane>(Form, "Memo1")->rect().center()));
    }
    TDockSite* Site() const { return Control<TDockSite>(Form, "Site"); }
    bool Opened() const { return Site()->Shifter()->State() == TPanelShifter::pssOpened; }
};
} // namespace

TEST(MainDock, StartsWithThreeTabsOnTheLeftAndTheLogFillingTheSite)
{
    TShownForm f;
    TDockSite* site = f.Site();
    EXPECT_FALSE(site->HasPendingLayout());
    TAutoHideSide* strip = site->AutoHideSide(TDockEdge::Left);
    const int t = std::max(24, QFontMetrics(site->font()).height() + 6);
    EXPECT_EQ(strip->geometry(), QRect(0, 0, t, site->height()));
    ASSERT_EQ(strip->TabCount(), 3);
    EXPECT_EQ(strip->TabPanel(0), Control<TDockPanel>(f.Form, "Information"));
    EXPECT_EQ(strip->TabPanel(1), Control<TDockPanel>(f.Form, "pnlTealPanel"));
    EXPECT_EQ(strip->TabPanel(2), Control<TDockPanel>(f.Form, "DockPanel2"));
    // The strip is long enough for its tabs: none is cut off at the bottom.
    EXPECT_LE(strip->Tab(2).Bounds.bottom(), strip->height());

    EXPECT_EQ(Control<TDockPanel>(f.Form, "DockPanel1")->geometry(),
              QRect(t, 0, site->width() - t, site->height()));
    EXPECT_TRUE(Control<TLogPane>(f.Form, "Memo1")->isVisible());
    EXPECT_EQ(Control<TDockPanel>(f.Form, "pnlTealPanel")->Color(), QColor(240, 251, 255));
    EXPECT_EQ(Control<TDockPanel>(f.Form, "DockPanel2")->Caption(), QStringLiteral("App  Port"));
    for (TDockPanel* p :
         {Control<TDockPanel>(f.Form, "Information"), Control<TDockPanel>(f.Form, "pnlTealPanel"),
          Control<TDockPanel>(f.Form, "DockPanel2")}) {
        EXPECT_FALSE(p->Visible());
        EXPECT_EQ(p->Buttons(), TDockPanel::pbMenu | TDockPanel::pbPin);
    }
    EXPECT_FALSE(Control<TDockPanel>(f.Form, "DockPanel1")->ShowHeader());
    SaveScreenshot(&f.Form, "screenshot-dock.png");
}

TEST(MainDock, InformationButtonTogglesThePanel)
{
    TShownForm f;
    TDockPanel* info = Control<TDockPanel>(f.Form, "Information");
    QTest::mouseClick(Control<QToolButton>(f.Form, "SpeedButton5"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Opened(); }, 4000));
    EXPECT_TRUE(info->Visible());
    EXPECT_TRUE(Control<TInfoPane>(f.Form, "Memo2")->hasFocus());
    // The pane lies inside the panel, below its header, and the panel inside the site.
    EXPECT_EQ(Control<TInfoPane>(f.Form, "Memo2")->pos(), QPoint(1, 1 + info->HeaderHeight()));
    EXPECT_TRUE(f.Site()->rect().contains(info->geometry()));

    QTest::mouseClick(Control<QToolButton>(f.Form, "SpeedButton5"), Qt::LeftButton);
    EXPECT_FALSE(info->Visible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Site()->ShiftingPanel() == nullptr; }, 4000));

    QTest::mouseClick(Control<QToolButton>(f.Form, "SpeedButton5"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Opened(); }, 4000));
    EXPECT_TRUE(info->Visible());
}

TEST(MainDock, AllPortsSlidesTheListOut)
{
    TShownForm f;
    QTest::mouseClick(Control<QPushButton>(f.Form, "Button3"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Opened(); }, 4000));
    TDockPanel* list = Control<TDockPanel>(f.Form, "pnlTealPanel");
    EXPECT_EQ(f.Site()->ShiftingPanel(), list);
    EXPECT_TRUE(list->Visible());
    EXPECT_TRUE(list->isAncestorOf(f.Form.focusWidget()));
    EXPECT_TRUE(Control<QTreeWidget>(f.Form, "ListView1")->isVisible());
    // Focused, it stays out while the user reads it.
    QTest::qWait(1500);
    EXPECT_TRUE(f.Opened());
    SaveScreenshot(&f.Form, "screenshot-allports.png");
}
