#include "DockFixture.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

TEST(DockSite, WindowLayoutHasLeftStripWithThreeTabsAndOutputFillingTheRest)
{
    TDockFixture f;
    const int t = f.Site->StripThickness();
    EXPECT_EQ(t, std::max(24, QFontMetrics(f.Site->font()).height() + 6));

    TAutoHideSide* strip = f.LeftStrip();
    EXPECT_FALSE(strip->isHidden());
    EXPECT_EQ(strip->geometry(), QRect(0, 0, t, 408));
    for (TDockEdge edge : {TDockEdge::Top, TDockEdge::Right, TDockEdge::Bottom})
        EXPECT_TRUE(f.Site->AutoHideSide(edge)->isHidden());

    // Tabs in zone order, one after another from the strip's start, text width + 14 px long.
    const QFontMetrics fm(f.Site->font());
    const QStringList captions = {QStringLiteral("Information"), QStringLiteral("List TCP Ports"),
                                  QStringLiteral("App  Port")};
    ASSERT_EQ(strip->TabCount(), 3);
    int y = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(strip->TabPanel(i)->Caption(), captions[i]);
        EXPECT_EQ(strip->Tab(i).Bounds, QRect(0, y, t, fm.horizontalAdvance(captions[i]) + 14)) << i;
        y += strip->Tab(i).Bounds.height();
    }

    // The output pane fills the rest, without splitter or header; the hidden panels wait.
    EXPECT_EQ(f.DockPanel1->geometry(), QRect(t, 0, 710, 408));
    EXPECT_TRUE(f.Site->ZoneTree()->Root()->Splitters().empty());
    EXPECT_EQ(f.DockPanel1->HeaderArea(), QRect());
    EXPECT_EQ(f.Memo1->geometry(), QRect(1, 1, 708, 406));
    for (TDockPanel* p : {f.Information, f.TealPanel, f.DockPanel2}) {
        EXPECT_FALSE(p->Visible());
        EXPECT_TRUE(p->Zone()->IsAutoHidden());
        EXPECT_EQ(p->Zone()->AutoHideSide(), TDockEdge::Left);
    }
    EXPECT_EQ(f.Information->size(), QSize(209, 408));
    EXPECT_EQ(f.DockPanel2->size(), QSize(208, 408));

    // A larger site: the output pane follows.
    f.Site->resize(t + 900, 500);
    EXPECT_EQ(f.DockPanel1->geometry(), QRect(t, 0, 900, 500));
    EXPECT_EQ(strip->geometry(), QRect(0, 0, t, 500));
}

TEST(DockSite, HeaderButtonsDependOnTheZone)
{
    TDockFixture f;
    // Auto-hidden with menu and pin: pin at the right, menu left of it, (h-1) px squares.
    f.Information->UpdateLayout();
    const int h = f.Information->HeaderHeight();
    const auto& buttons = f.Information->HeaderButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].Kind, TDockPanel::pbPin);
    EXPECT_EQ(buttons[1].Kind, TDockPanel::pbMenu);
    EXPECT_FALSE(buttons[0].Pinned);
    const QRect header = f.Information->HeaderArea();
    EXPECT_EQ(header.height(), h);
    EXPECT_EQ(buttons[0].Bounds, QRect(header.left() + header.width() - (h - 1), header.top(), h - 1, h - 1));
    EXPECT_EQ(buttons[1].Bounds.right() + 1, buttons[0].Bounds.left());
    // Border 1 px, header, then the pane; the slide-out splitter is on the right.
    EXPECT_EQ(f.Information->ClientArea().topLeft(), QPoint(1, 1 + h));
    EXPECT_EQ(f.Information->SplitterSide(), TDockEdge::Right);
    EXPECT_EQ(f.Information->SplitterArea().width(), TDockPanel::SplitterSize);

    // Docked where the zone has no auto-hide edge (no space zone): only the menu button.
    QWidget window;
    auto* site = new TDockSite(&window);
    auto* a = TDockFixture::AddPanel(site, "A", QStringLiteral("A"), nullptr);
    TDockFixture::AddPanel(site, "B", QStringLiteral("B"), nullptr);
    a->SetButtons(TDockPanel::pbMenu | TDockPanel::pbPin);
    site->resize(400, 300);
    site->SetLayout(R"(<sitelist><site><zone kind="HORZ"><zone kind="PANEL" id="A" visible="1" size="200"/>
        <zone kind="PANEL" id="B" visible="1" size="196"/></zone></site></sitelist>)");
    site->ApplyDesignLayout();
    ASSERT_EQ(a->HeaderButtons().size(), 1u);
    EXPECT_EQ(a->HeaderButtons()[0].Kind, TDockPanel::pbMenu);
    EXPECT_EQ(a->SplitterArea(), QRect());
    EXPECT_EQ(a->geometry(), QRect(0, 0, 200, 300));

    // The menu button of a panel without a header menu does nothing.
    const QRect menu = a->HeaderButtons()[0].Bounds;
    const QByteArray before = site->Layout();
    QTest::mouseClick(a, Qt::LeftButton, {}, menu.center());
    EXPECT_EQ(site->Layout(), before);
    EXPECT_TRUE(a->PanelVisible());
}

TEST(DockSite, PinDocksAtStoredSizeAndUnpinSlidesBackToTheStrip)
{
    TDockFixture f;
    const int t = f.Site->StripThickness();
    TDockPanel* info = f.Information;
    f.Site->SlidePanelOut(info, TDockEdge::Left, false);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return f.Site->Shifter()->State() == TPanelShifter::pssOpened; }, 3000));

    // Pin: docked at its stored 209 px beside the output pane, a 4 px splitter between.
    const QRect pin = info->HeaderButtons()[0].Bounds;
    QTest::mouseClick(info, Qt::LeftButton, {}, pin.center());
    EXPECT_FALSE(info->Zone()->IsAutoHidden());
    EXPECT_EQ(f.Site->ShiftingPanel(), nullptr);
    EXPECT_EQ(info->geometry(), QRect(t, 0, 209, 408));
    EXPECT_EQ(f.DockPanel1->geometry(), QRect(t + 209 + 4, 0, 710 - 209 - 4, 408));
    EXPECT_EQ(f.LeftStrip()->TabCount(), 2);
    EXPECT_EQ(f.Site->ZoneTree()->Root()->Splitters().size(), 1u);
    ASSERT_EQ(info->HeaderButtons().size(), 2u);
    EXPECT_TRUE(info->HeaderButtons()[0].Pinned);
    EXPECT_EQ(info->SplitterArea(), QRect());
    EXPECT_TRUE(info->Visible());

    // Dragging the splitter gives the output pane 50 px of Information's width.
    const QRect splitter = f.Site->ZoneTree()->Root()->Splitters()[0].Bounds;
    QTest::mousePress(f.Site, Qt::LeftButton, {}, splitter.center());
    QTest::mouseMove(f.Site, splitter.center() - QPoint(50, 0));
    QTest::mouseRelease(f.Site, Qt::LeftButton, {}, splitter.center() - QPoint(50, 0));
    EXPECT_EQ(info->width(), 159);
    EXPECT_EQ(f.DockPanel1->geometry().left(), t + 159 + 4);

    // Unpin: the zone goes back to the strip, and the panel slides in from where it stands.
    QTest::mouseClick(info, Qt::LeftButton, {}, info->HeaderButtons()[0].Bounds.center());
    EXPECT_TRUE(info->Zone()->IsAutoHidden());
    EXPECT_EQ(f.LeftStrip()->TabCount(), 3);
    EXPECT_EQ(f.DockPanel1->geometry(), QRect(t, 0, 710, 408));
    EXPECT_EQ(f.Site->ShiftingPanel(), info);
    EXPECT_EQ(f.Site->Shifter()->State(), TPanelShifter::pssClosing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Site->ShiftingPanel() == nullptr; }, 3000));
    EXPECT_FALSE(info->Visible());
    EXPECT_EQ(f.Site->Shifter()->State(), TPanelShifter::pssClosed);
}

TEST(DockSite, CloseButtonTakesThePanelOutOfTheLayout)
{
    TDockFixture f;
    f.TealPanel->SetButtons(TDockPanel::pbMenu | TDockPanel::pbPin | TDockPanel::pbClose);
    f.Site->SlidePanelOut(f.TealPanel, TDockEdge::Left, true);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return f.Site->Shifter()->State() == TPanelShifter::pssOpened; }, 3000));
    ASSERT_EQ(f.TealPanel->HeaderButtons()[0].Kind, TDockPanel::pbClose);
    QTest::mouseClick(f.TealPanel, Qt::LeftButton, {}, f.TealPanel->HeaderButtons()[0].Bounds.center());
    EXPECT_FALSE(f.TealPanel->PanelVisible());
    EXPECT_FALSE(f.TealPanel->Visible());
    EXPECT_EQ(f.Site->ShiftingPanel(), nullptr);
    ASSERT_EQ(f.LeftStrip()->TabCount(), 2);
    EXPECT_EQ(f.LeftStrip()->TabPanel(1), f.DockPanel2);
    EXPECT_TRUE(f.Site->Layout().contains("id=\"pnlTealPanel\" visible=\"0\""));

    // Show brings it back: visible again, with its tab, slid out.
    f.TealPanel->Show();
    EXPECT_TRUE(f.TealPanel->PanelVisible());
    EXPECT_EQ(f.LeftStrip()->TabCount(), 3);
    EXPECT_EQ(f.Site->ShiftingPanel(), f.TealPanel);
}
