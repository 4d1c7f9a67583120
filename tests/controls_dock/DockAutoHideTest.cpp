#include "DockFixture.h"

#include <QCursor>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace
{
bool WaitFor(const std::function<bool()>& ACondition, int ATimeout = 4000)
{
    return QTest::qWaitFor(ACondition, ATimeout);
}

// Somewhere over the output pane, well away from every slid-out panel.
QPoint FarAway(const TDockFixture& f)
{
    return f.DockPanel1->mapToGlobal(QPoint(f.DockPanel1->width() - 20, f.DockPanel1->height() - 20));
}
} // namespace

TEST(DockAutoHide, HoverSlidesOutAfterTheDelayAndClickAtOnce)
{
    TDockFixture f;
    QCursor::setPos(FarAway(f));
    QTest::qWait(50);

    // Resting on the second tab: nothing within the first moments, then it slides out
    // without taking the focus.
    QCursor::setPos(f.TabCentre(1));
    QTest::qWait(50);
    EXPECT_EQ(f.LeftStrip()->HotTab(), 1);
    EXPECT_TRUE(f.LeftStrip()->HoverTimerActive());
    QTest::qWait(150);
    EXPECT_EQ(f.Site->ShiftingPanel(), nullptr);
    EXPECT_FALSE(f.TealPanel->Visible());
    ASSERT_TRUE(WaitFor([&] { return f.Site->Shifter()->State() == TPanelShifter::pssOpened; }));
    EXPECT_EQ(f.Site->ShiftingPanel(), f.TealPanel);
    EXPECT_TRUE(f.TealPanel->Visible());
    EXPECT_FALSE(f.TealPanel->Active());
    EXPECT_FALSE(f.LeftStrip()->HoverTimerActive());

    // Fully out: spans the area inside the strip, from its left edge, at its own width.
    const int t = f.Site->StripThickness();
    EXPECT_EQ(f.TealPanel->geometry(), QRect(t, 0, 209, 408));
    // The strip stays above the panel.
    const QWidgetList order = f.Site->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    EXPECT_GT(order.indexOf(f.LeftStrip()), order.indexOf(f.TealPanel));

    // Leaving the strip stops a hover that has not fired yet.
    QCursor::setPos(f.TabCentre(0));
    QTest::qWait(50);
    QCursor::setPos(FarAway(f));
    QTest::qWait(50);
    EXPECT_FALSE(f.LeftStrip()->HoverTimerActive());

    // A click on another tab slides that one out at once, with the focus; the first goes.
    QTest::mouseClick(f.LeftStrip(), Qt::LeftButton, {}, f.LeftStrip()->Tab(2).Bounds.center());
    EXPECT_EQ(f.Site->ShiftingPanel(), f.DockPanel2);
    EXPECT_FALSE(f.TealPanel->Visible());
    ASSERT_TRUE(WaitFor([&] { return f.Site->Shifter()->State() == TPanelShifter::pssOpened; }));
    EXPECT_TRUE(f.DockPanel2->Active());
    EXPECT_TRUE(f.DockPanel2->isAncestorOf(f.Window->focusWidget()));
}

TEST(DockAutoHide, SlidOutPanelStaysWhileUsedAndSlidesInAfterIdle)
{
    TDockFixture f;
    QCursor::setPos(FarAway(f));
    f.Site->SlidePanelOut(f.Information, TDockEdge::Left, true);
    ASSERT_TRUE(WaitFor([&] { return f.Site->Shifter()->State() == TPanelShifter::pssOpened; }));
    EXPECT_TRUE(f.Memo2->hasFocus());

    // Focused: stays out well past the idle limit.
    QTest::qWait(1600);
    EXPECT_EQ(f.Site->Shifter()->State(), TPanelShifter::pssOpened);

    // The mouse over the panel keeps it out even without the focus.
    f.Information->Deactivate();
    EXPECT_FALSE(f.Information->Active());
    QCursor::setPos(f.Information->mapToGlobal(QPoint(50, 100)));
    QTest::qWait(1600);
    EXPECT_EQ(f.Site->Shifter()->State(), TPanelShifter::pssOpened);

    // So does the mouse over its tab.
    QCursor::setPos(f.TabCentre(0));
    QTest::qWait(1600);
    EXPECT_EQ(f.Site->Shifter()->State(), TPanelShifter::pssOpened);

    // None of these: it slides in after about a second and is hidden.
    QCursor::setPos(FarAway(f));
    ASSERT_TRUE(WaitFor([&] { return f.Site->Shifter()->State() != TPanelShifter::pssOpened; }));
    ASSERT_TRUE(WaitFor([&] { return f.Site->ShiftingPanel() == nullptr; }));
    EXPECT_FALSE(f.Information->Visible());
    EXPECT_EQ(f.Site->Shifter()->Offset(), 0.0);
}

TEST(DockAutoHide, PositionFollowsTheOffsetOnEveryEdge)
{
    // One panel on each side of a space panel in a row, and one above and below it in a
    // column: each hides to its own edge.
    QWidget window;
    auto* site = new TDockSite(&window);
    for (const char* name : {"L", "R", "T", "B", "S"})
        TDockFixture::AddPanel(site, name, QString::fromLatin1(name), nullptr);
    site->setGeometry(0, 0, 600, 400);
    site->SetLayout(R"(<sitelist><site><zone kind="HORZ">
        <zone kind="PANEL" autohide="1" id="L" visible="1" hiddenwidth="101" hiddenheight="50" size="100"/>
        <zone kind="VERT" size="400" dsize="1">
          <zone kind="PANEL" autohide="1" id="T" visible="1" hiddenwidth="50" hiddenheight="61" size="60"/>
          <zone kind="PANEL" id="S" visible="1" size="300" isspace="1"/>
          <zone kind="PANEL" autohide="1" id="B" visible="1" hiddenwidth="50" hiddenheight="71" size="70"/>
        </zone>
        <zone kind="PANEL" autohide="1" id="R" visible="1" hiddenwidth="81" hiddenheight="50" size="80"/>
      </zone></site></sitelist>)");
    site->ApplyDesignLayout();
    window.show();
    const int t = site->StripThickness();
    // Left and right strips take the full height first; their tabs start t px in.
    EXPECT_EQ(site->AutoHideSide(TDockEdge::Left)->geometry(), QRect(0, 0, t, 400));
    EXPECT_EQ(site->AutoHideSide(TDockEdge::Right)->geometry(), QRect(600 - t, 0, t, 400));
    EXPECT_EQ(site->AutoHideSide(TDockEdge::Top)->geometry(), QRect(t, 0, 600 - 2 * t, t));
    EXPECT_EQ(site->AutoHideSide(TDockEdge::Left)->Tab(0).Bounds.top(), t);
    EXPECT_EQ(site->AutoHideSide(TDockEdge::Top)->Tab(0).Bounds.left(), 0);
    const QRect r = site->RootRect();
    EXPECT_EQ(r, QRect(t, t, 600 - 2 * t, 400 - 2 * t));

    struct TCase {
        const char* Name;
        TDockEdge Edge;
        double Offset;
        QRect Expected;
    };
    const std::vector<TCase> cases = {
        {"L", TDockEdge::Left, 1.0, QRect(r.left(), r.top(), 101, r.height())},
        {"L", TDockEdge::Left, 0.5, QRect(r.left() - 50, r.top(), 101, r.height())}, // 50.5 rounds to 50
        {"R", TDockEdge::Right, 0.5, QRect(r.left() + r.width() - 81 + 40, r.top(), 81, r.height())},
        {"T", TDockEdge::Top, 0.5, QRect(r.left(), r.top() - 30, r.width(), 61)},
        {"B", TDockEdge::Bottom, 0.3, QRect(r.left(), r.top() + r.height() - 71 + 50, r.width(), 71)},
    };
    for (const auto& c : cases) {
        auto* panel = site->findChild<TDockPanel*>(QString::fromLatin1(c.Name));
        site->SlidePanelOut(panel, c.Edge, false);
        site->PositionShiftingPanel(c.Offset, false);
        EXPECT_EQ(panel->geometry(), c.Expected) << c.Name << " " << c.Offset;
        EXPECT_EQ(panel->SplitterSide(), c.Edge == TDockEdge::Left    ? TDockEdge::Right
                                         : c.Edge == TDockEdge::Right ? TDockEdge::Left
                                         : c.Edge == TDockEdge::Top   ? TDockEdge::Bottom
                                                                      : TDockEdge::Top);
    }
}

TEST(DockAutoHide, SplitterResizesASlidOutPanel)
{
    TDockFixture f;
    f.Site->SlidePanelOut(f.DockPanel2, TDockEdge::Left, true);
    ASSERT_TRUE(WaitFor([&] { return f.Site->Shifter()->State() == TPanelShifter::pssOpened; }));
    const QPoint grip = f.DockPanel2->SplitterArea().center();
    QTest::mousePress(f.DockPanel2, Qt::LeftButton, {}, grip);
    QTest::mouseMove(f.DockPanel2, grip + QPoint(60, 0));
    QTest::mouseRelease(f.DockPanel2, Qt::LeftButton, {}, grip + QPoint(60, 0));
    EXPECT_EQ(f.DockPanel2->width(), 268);
    EXPECT_EQ(f.DockPanel2->geometry().left(), f.Site->StripThickness());
    EXPECT_EQ(f.Memo3->width(), 268 - TDockPanel::SplitterSize - 2);
}

TEST(DockAutoHide, ShowAndHideOfInformationFollowTheToggle)
{
    TDockFixture f;
    QCursor::setPos(FarAway(f));
    auto toggle = [&] {
        if (f.Information->Visible())
            f.Information->Hide();
        else
            f.Information->Show();
    };

    // First press: slides out with the focus; its pane sits below border and header.
    toggle();
    EXPECT_EQ(f.Site->ShiftingPanel(), f.Information);
    ASSERT_TRUE(WaitFor([&] { return f.Site->Shifter()->State() == TPanelShifter::pssOpened; }));
    EXPECT_TRUE(f.Information->Visible());
    EXPECT_TRUE(f.Memo2->hasFocus());
    EXPECT_EQ(f.Memo2->pos(), QPoint(1, 1 + f.Information->HeaderHeight()));

    // Second press: hidden at once; the slide closes by itself a little later.
    toggle();
    EXPECT_FALSE(f.Information->Visible());
    EXPECT_TRUE(f.Information->PanelVisible());
    ASSERT_TRUE(WaitFor([&] { return f.Site->ShiftingPanel() == nullptr; }));
    EXPECT_FALSE(f.Information->Visible()) << "a hidden panel does not reappear while sliding in";

    // Third press: out again, focused.
    toggle();
    ASSERT_TRUE(WaitFor([&] { return f.Site->Shifter()->State() == TPanelShifter::pssOpened; }));
    EXPECT_TRUE(f.Information->Visible());
    EXPECT_TRUE(f.Memo2->hasFocus());

    // Hide while out, then Show before the slide has closed: out again and focused.
    f.Information->Hide();
    f.Memo1->setFocus();
    f.Information->Show();
    EXPECT_TRUE(f.Information->Visible());
    ASSERT_TRUE(WaitFor([&] { return f.Memo2->hasFocus(); }));
    EXPECT_EQ(f.Site->Shifter()->State(), TPanelShifter::pssOpened);
}

TEST(DockAutoHide, ShowingADockedPanelSlidesTheOtherIn)
{
    TDockFixture f;
    QCursor::setPos(FarAway(f));
    f.Site->SlidePanelOut(f.Information, TDockEdge::Left, false);
    ASSERT_TRUE(WaitFor([&] { return f.Site->Shifter()->State() == TPanelShifter::pssOpened; }));
    f.DockPanel1->Show();
    EXPECT_EQ(f.Site->Shifter()->State(), TPanelShifter::pssClosing);
    EXPECT_TRUE(f.Memo1->hasFocus());
    ASSERT_TRUE(WaitFor([&] { return f.Site->ShiftingPanel() == nullptr; }));
}

TEST(DockAutoHide, DestroyingAPanelDropsItsTab)
{
    TDockFixture f;
    QCursor::setPos(FarAway(f));
    QTest::qWait(50);
    // The hovered tab's panel goes first, with its hover timer running; then the panel
    // that is slid out. Each time the strip paints at once, before any layout pass.
    QCursor::setPos(f.TabCentre(1));
    ASSERT_TRUE(WaitFor([&] { return f.LeftStrip()->HotTab() == 1; }));
    delete f.TealPanel;
    EXPECT_EQ(f.LeftStrip()->TabCount(), 2);
    EXPECT_EQ(f.LeftStrip()->HotTab(), -1);
    EXPECT_FALSE(f.LeftStrip()->HoverTimerActive());
    (void)f.LeftStrip()->grab();

    f.Site->SlidePanelOut(f.DockPanel2, TDockEdge::Left, false);
    ASSERT_TRUE(WaitFor([&] { return f.Site->Shifter()->State() == TPanelShifter::pssOpened; }));
    delete f.DockPanel2;
    EXPECT_EQ(f.Site->ShiftingPanel(), nullptr);
    ASSERT_EQ(f.LeftStrip()->TabCount(), 1);
    (void)f.LeftStrip()->grab();

    // The next layout pass removes the emptied zones; what is left still works.
    QTest::qWait(50);
    ASSERT_EQ(f.LeftStrip()->TabCount(), 1);
    EXPECT_EQ(f.LeftStrip()->TabPanel(0), f.Information);
    EXPECT_EQ(f.Site->ZoneTree()->Root()->ZoneCount(), 2);
    QTest::mouseClick(f.LeftStrip(), Qt::LeftButton, {}, f.LeftStrip()->Tab(0).Bounds.center());
    EXPECT_EQ(f.Site->ShiftingPanel(), f.Information);
}
