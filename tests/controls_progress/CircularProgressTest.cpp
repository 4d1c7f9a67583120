#include "controls/CircularProgress.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>

using TRole = TCircularProgress::TSegmentRole;

// Segment colour by head T, half-cycle B and progress count P, segment by segment.
TEST(CircularProgress, SegmentRoleTable)
{
    struct TCase {
        int T;
        bool B;
        int P;
        const char* Roles; // segments 1..12: T transition, A active, I inactive, P progress
    };
    const TCase cases[] = {
        {1, true, -1, "TIIIIIIIIIII"}, // filling starts: all ahead inactive
        {5, true, -1, "AAAATIIIIIII"}, // active behind the head
        {12, true, -1, "AAAAAAAAAAAT"},
        {1, false, -1, "TAAAAAAAAAAA"}, // emptying starts: all ahead still active
        {5, false, -1, "IIIITAAAAAAA"},
        {5, true, 12, "AAAATPPPPPPP"},  // at Max: those ahead show progress while filling
        {5, false, 12, "PPPPTAAAAAAA"}, // ... and those behind while emptying
        {5, true, 7, "AAAATPPIIIII"},   // progress up to segment 7
        {5, false, 3, "PPPITAAAAAAA"},
    };
    for (const auto& c : cases) {
        std::string roles;
        for (int i = 1; i <= 12; ++i) {
            switch (TCircularProgress::SegmentRole(i, c.T, c.B, c.P)) {
            case TRole::Transition:
                roles += 'T';
                break;
            case TRole::Active:
                roles += 'A';
                break;
            case TRole::InActive:
                roles += 'I';
                break;
            case TRole::Progress:
                roles += 'P';
                break;
            }
        }
        EXPECT_EQ(roles, c.Roles) << "T=" << c.T << " B=" << c.B << " P=" << c.P;
    }
}

TEST(CircularProgress, SweepAnglesAndHollowCentreBySize)
{
    struct TCase {
        int W, H, Sweep;
    };
    const TCase cases[] = {{30, 30, 22}, {39, 39, 22},  {40, 40, 23},   {60, 60, 24},   {80, 80, 24},
                           {80, 40, 23}, {99, 120, 24}, {100, 100, 25}, {199, 199, 25}, {250, 250, 26}};
    for (const auto& c : cases)
        EXPECT_EQ(TCircularProgress::SweepAngle(std::min(c.W, c.H)), c.Sweep) << c.W << "x" << c.H;

    TCircularProgress p;
    p.resize(80, 80);
    EXPECT_EQ(p.InnerCircleRect(), QRect(19, 19, 42, 42)); // a ring from radius 21 to 40
    p.resize(80, 40);
    EXPECT_EQ(p.InnerCircleRect(), QRect(19, 9, 42, 21)); // an elliptical hollow centre
    p.resize(30, 30);
    EXPECT_EQ(p.InnerCircleRect(), QRect(7, 7, 16, 16));
}

// The segments' outlines: segment 1 starts at 12 o'clock and sweeps clockwise by the
// sweep angle; nothing lies in the hollow centre or in the gaps.
TEST(CircularProgress, SegmentPathsFollowTheSweep)
{
    TCircularProgress p;
    p.resize(80, 80);
    auto at = [](double DegreesClockwiseFromTop, double Radius) {
        const double a = DegreesClockwiseFromTop * M_PI / 180.0;
        return QPointF(40 + Radius * std::sin(a), 40 - Radius * std::cos(a));
    };
    EXPECT_TRUE(p.SegmentPath(1).contains(at(12, 30))); // middle of segment 1
    EXPECT_TRUE(p.SegmentPath(1).contains(at(1, 30)));
    EXPECT_FALSE(p.SegmentPath(1).contains(at(27, 30))); // in the 6 degree gap
    EXPECT_FALSE(p.SegmentPath(1).contains(at(12, 15))); // hollow centre
    EXPECT_TRUE(p.SegmentPath(4).contains(at(90 + 12, 30)));
    EXPECT_TRUE(p.SegmentPath(7).contains(at(180 + 12, 30)));
    EXPECT_TRUE(p.SegmentPath(12).contains(at(330 + 12, 30)));
    EXPECT_FALSE(p.SegmentPath(12).contains(at(330 + 27, 30)));
}

// Painted pixels: head dark blue, active light blue behind it, silver ahead, hollow
// centre and background not painted.
TEST(CircularProgress, PaintsTheSixColours)
{
    QWidget parent;
    auto* p = new TCircularProgress(&parent);
    p->setEnabled(false); // no ticks while we look
    p->resize(80, 80);
    for (int i = 0; i < 3; ++i)
        p->Tick(); // head on segment 4, filling
    QImage image(80, 80, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    p->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    auto colourAt = [&](double Deg, double Radius) {
        const double a = Deg * M_PI / 180.0;
        return image.pixelColor(int(std::lround(40 + Radius * std::sin(a))),
                                int(std::lround(40 - Radius * std::cos(a))));
    };
    EXPECT_EQ(colourAt(90 + 12, 30), QColor(0, 0, 160));      // head, segment 4
    EXPECT_EQ(colourAt(30 + 12, 30), QColor(159, 159, 255));  // behind: active
    EXPECT_EQ(colourAt(180 + 12, 30), QColor(192, 192, 192)); // ahead: inactive
    EXPECT_EQ(colourAt(0, 10).alpha(), 0);                    // hollow centre
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);             // corner: no background

    p->Appearance()->SetInActiveSegmentColor(TProgressAppearance::None);
    image.fill(Qt::transparent);
    p->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(colourAt(180 + 12, 30).alpha(), 0); // a "none" colour is not painted
    p->Appearance()->SetBackGroundColor(0x00FF00);
    image.fill(Qt::transparent);
    p->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(1, 1), QColor(0, 255, 0));
}

// 24 ticks make one fill-and-empty cycle; at the change of half-cycle only segments 12
// and 1 change colour.
TEST(CircularProgress, TickCycle)
{
    TCircularProgress p;
    p.setEnabled(false);
    EXPECT_EQ(p.TransitionSegment(), 1);
    EXPECT_TRUE(p.ActiveBehind());
    QSignalSpy updates(&p, &TCircularProgress::ProgressUpdate);
    for (int i = 0; i < 11; ++i)
        p.Tick();
    EXPECT_EQ(p.TransitionSegment(), 12);
    EXPECT_TRUE(p.ActiveBehind());
    std::vector<quint32> before;
    for (int i = 1; i <= 12; ++i)
        before.push_back(p.SegmentColor(i));
    p.Tick();
    EXPECT_EQ(p.TransitionSegment(), 1);
    EXPECT_FALSE(p.ActiveBehind());
    for (int i = 2; i <= 11; ++i)
        EXPECT_EQ(p.SegmentColor(i), before[static_cast<std::size_t>(i - 1)]) << i;
    EXPECT_NE(p.SegmentColor(1), before[0]);
    EXPECT_NE(p.SegmentColor(12), before[11]);
    for (int i = 0; i < 12; ++i)
        p.Tick();
    EXPECT_EQ(p.TransitionSegment(), 1);
    EXPECT_TRUE(p.ActiveBehind());
    EXPECT_EQ(updates.count(), 24);
}

TEST(CircularProgress, TickRepaintsOnlyThePartWithTheHead)
{
    TCircularProgress p;
    p.resize(80, 80);
    const QRect expected[13] = {{},
                                {0, 0, 80, 40},
                                {40, 0, 40, 40},
                                {40, 0, 40, 40},
                                {40, 0, 40, 80},
                                {40, 40, 40, 40},
                                {40, 40, 40, 40},
                                {0, 40, 80, 40},
                                {0, 40, 44, 40},
                                {0, 40, 44, 40},
                                {0, 0, 40, 80},
                                {0, 0, 40, 44},
                                {0, 0, 40, 44}};
    for (int t = 1; t <= 12; ++t) {
        EXPECT_EQ(p.TickRepaintRect(t), expected[t]) << t;
        // The part holds the head segment's outline, and the one just left.
        EXPECT_TRUE(QRectF(p.TickRepaintRect(t)).contains(p.SegmentPath(t).boundingRect())) << t;
        const int left = t == 1 ? 12 : t - 1;
        if (t != 1) {
            EXPECT_TRUE(QRectF(p.TickRepaintRect(t)).contains(p.SegmentPath(left).boundingRect())) << t;
        }
    }
}

// Hiding does not stop the animation; disabling freezes it; enabling resumes.
TEST(CircularProgress, TimerFollowsEnabledNotVisibility)
{
    QWidget parent;
    auto* p = new TCircularProgress(&parent);
    p->SetInterval(10);
    parent.show();
    EXPECT_TRUE(p->TimerActive());
    p->hide();
    EXPECT_TRUE(p->TimerActive());
    const int head = p->TransitionSegment();
    EXPECT_TRUE(QTest::qWaitFor([&] { return p->TransitionSegment() != head; }, 5000)); // turns while hidden
    p->setEnabled(false);
    EXPECT_FALSE(p->TimerActive());
    const int frozen = p->TransitionSegment();
    const bool half = p->ActiveBehind();
    QTest::qWait(60);
    EXPECT_EQ(p->TransitionSegment(), frozen);
    EXPECT_EQ(p->ActiveBehind(), half);
    p->show();
    EXPECT_EQ(p->TransitionSegment(), frozen); // showing does not reset
    p->setEnabled(true);
    EXPECT_TRUE(p->TimerActive());
}

TEST(CircularProgress, PositionMinMax)
{
    TCircularProgress p;
    p.setEnabled(false);
    EXPECT_EQ(p.ProgressCount(), -1); // Position at Min: the progress colour never shows
    p.SetPosition(100);
    EXPECT_EQ(p.ProgressCount(), 12);
    p.SetPosition(50);
    EXPECT_EQ(p.ProgressCount(), 6);
    p.SetPosition(101); // outside Min..Max: ignored
    EXPECT_EQ(p.Position(), 50);
    p.SetMax(-5);
    EXPECT_EQ(p.Max(), 100);
    p.SetMin(200); // above Max: ignored
    EXPECT_EQ(p.Min(), 0);
    p.SetMax(40); // narrowing pulls Position in
    EXPECT_EQ(p.Position(), 40);
    EXPECT_EQ(p.ProgressCount(), 12);
}
