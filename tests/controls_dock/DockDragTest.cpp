#include "DockFixture.h"

#include "controls/dock/DockSiteWindow.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace
{
// Drags APanel by its header to AGlobal and lets go there.
void DragHeader(TDockPanel* APanel, const QPoint& AGlobal)
{
    const QPoint grip = APanel->HeaderArea().topLeft() + QPoint(10, 5);
    QTest::mousePress(APanel, Qt::LeftButton, {}, grip);
    QTest::mouseMove(APanel, grip + QPoint(20, 0));
    QTest::mouseMove(APanel, APanel->mapFromGlobal(AGlobal));
    QTest::mouseRelease(APanel, Qt::LeftButton, {}, APanel->mapFromGlobal(AGlobal));
}
} // namespace

TEST(DockDrag, DockingBesideAndAsPage)
{
    TDockFixture f;
    const int t = f.Site->StripThickness();
    TDockZone* output = f.DockPanel1->Zone();

    // Beside the output pane on its left: half of it, a splitter between, and the new
    // zone hides to the left edge, so its pin button is there.
    f.Site->DockPanelAt(f.Information, output, TDockEdge::Left);
    EXPECT_EQ(f.LeftStrip()->TabCount(), 2);
    EXPECT_FALSE(f.Information->Zone()->IsAutoHidden());
    EXPECT_EQ(f.Information->Zone()->AutoHideSide(), TDockEdge::Left);
    EXPECT_EQ(f.Information->geometry(), QRect(t, 0, 355, 408));
    EXPECT_EQ(f.DockPanel1->geometry(), QRect(t + 355 + 4, 0, 710 - 355 - 4, 408));
    EXPECT_EQ(f.Information->HeaderButtons().size(), 2u);

    // In the middle of the output pane: both become pages of one tabbed zone, the new page
    // shown, with a tab strip along the bottom.
    f.Site->DockPanelAt(f.DockPanel2, f.DockPanel1->Zone(), TDockEdge::None);
    TDockZone* tabs = f.DockPanel2->Zone()->Parent();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->Kind(), TZoneKind::zkTabs);
    EXPECT_EQ(tabs, f.DockPanel1->Zone()->Parent());
    EXPECT_TRUE(tabs->IsSpace());
    EXPECT_EQ(tabs->ActivePage(), f.DockPanel2->Zone());
    EXPECT_TRUE(f.DockPanel2->Visible());
    EXPECT_FALSE(f.DockPanel1->Visible());
    ASSERT_EQ(tabs->Tabs().size(), 2u);
    EXPECT_EQ(tabs->TabArea().bottom(), 407);
    EXPECT_EQ(f.DockPanel2->geometry().bottom() + 1, tabs->TabArea().top());

    // A click on the first page tab brings the output pane back.
    QTest::mouseClick(f.Site, Qt::LeftButton, {}, tabs->Tabs()[0].Bounds.center());
    EXPECT_TRUE(f.DockPanel1->Visible());
    EXPECT_FALSE(f.DockPanel2->Visible());

    // The arrangement survives a write and a read into a fresh site of the same size.
    const QByteArray written = f.Site->Layout();
    auto* second = new TDockSite(f.Window.get());
    for (const char* name : {"Information", "pnlTealPanel", "DockPanel2", "DockPanel1"})
        TDockFixture::AddPanel(second, name, QString::fromLatin1(name), nullptr);
    second->setGeometry(f.Site->geometry());
    second->SetLayout(written);
    second->ApplyDesignLayout();
    EXPECT_EQ(second->Layout(), written);
}

TEST(DockDrag, HeaderDragDocksAndFloats)
{
    TDockFixture f;
    const int t = f.Site->StripThickness();
    f.TealPanel->Show();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return f.Site->Shifter()->State() == TPanelShifter::pssOpened; }, 4000));

    // Dropped near the right edge of the output pane: docked on its right.
    const QPoint target = f.DockPanel1->mapToGlobal(QPoint(f.DockPanel1->width() - 40, 200));
    DragHeader(f.TealPanel, target);
    EXPECT_EQ(f.Site->ShiftingPanel(), nullptr);
    EXPECT_EQ(f.TealPanel->Zone()->Parent(), f.DockPanel1->Zone()->Parent());
    EXPECT_EQ(f.TealPanel->geometry(), QRect(t + 355, 0, 355, 408));
    EXPECT_EQ(f.DockPanel1->geometry(), QRect(t, 0, 351, 408));
    EXPECT_EQ(f.TealPanel->Zone()->AutoHideSide(), TDockEdge::Right);

    // Dropped outside the window: a floating window of its own holds it.
    const QPoint outside = f.Window->mapToGlobal(QPoint(f.Window->width() + 100, 50));
    DragHeader(f.TealPanel, outside);
    auto* floating = qobject_cast<TDockSiteWindow*>(f.TealPanel->window());
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->isVisible());
    EXPECT_EQ(f.TealPanel->Site(), floating->Site());
    EXPECT_EQ(floating->size(), QSize(209, 534)); // its floating size
    EXPECT_EQ(f.DockPanel1->geometry(), QRect(t, 0, 710, 408));

    // Closing the window hides the panel; showing the panel brings the window back.
    floating->close();
    EXPECT_FALSE(f.TealPanel->PanelVisible());
    f.TealPanel->Show();
    EXPECT_TRUE(floating->isVisible());
    EXPECT_TRUE(f.TealPanel->Visible());

    // Dragged back onto the output pane's middle: a page beside it; the empty floating
    // window goes away.
    QPointer<TDockSiteWindow> gone(floating);
    DragHeader(f.TealPanel, f.DockPanel1->mapToGlobal(f.DockPanel1->rect().center()));
    EXPECT_EQ(f.TealPanel->Site(), f.Site);
    EXPECT_EQ(f.TealPanel->Zone()->Parent()->Kind(), TZoneKind::zkTabs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 2000));
}

// Hiding the only panel of a floating window, by its own Hide or by clearing its
// visibility, takes the window with it; showing the panel brings both back.
TEST(DockDrag, HidingTheOnlyPanelHidesTheFloatingWindow)
{
    TDockFixture f;
    f.TealPanel->Show();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return f.Site->Shifter()->State() == TPanelShifter::pssOpened; }, 4000));
    DragHeader(f.TealPanel, f.Window->mapToGlobal(QPoint(f.Window->width() + 100, 50)));
    auto* floating = qobject_cast<TDockSiteWindow*>(f.TealPanel->window());
    ASSERT_NE(floating, nullptr);
    ASSERT_TRUE(floating->isVisible());

    f.TealPanel->Hide();
    EXPECT_FALSE(floating->isVisible());
    f.TealPanel->Show();
    EXPECT_TRUE(floating->isVisible());
    EXPECT_TRUE(f.TealPanel->Visible());

    f.TealPanel->SetPanelVisible(false);
    EXPECT_FALSE(floating->isVisible());
    f.TealPanel->Show();
    EXPECT_TRUE(floating->isVisible());
    EXPECT_TRUE(f.TealPanel->PanelVisible());

    // The main window's site is no floating window: hiding a panel there leaves it alone.
    f.Information->Hide();
    EXPECT_TRUE(f.Window->isVisible());
}
