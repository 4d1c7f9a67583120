#include "controls/UrlLabel.h"
#include "report/Maker.h"

#include <QCursor>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

// Stands where the browser would be: the desktop hands it every web address opened.
class TBrowser : public QObject
{
    Q_OBJECT
  public:
    TBrowser()
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }
    ~TBrowser() override
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> Opened;
  public slots:
    void Open(const QUrl& Url) { Opened << Url; }
};

namespace
{
const QColor Blue(0, 0, 255), Red(255, 0, 0), Navy(0, 0, 128), White(255, 255, 255);

void Enter(TUrlLabel& l)
{
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&l, &e);
}
void Leave(TUrlLabel& l)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(&l, &e);
}

// The about box's label: no hover, underlined blue.
struct TAboutLabel {
    TUrlLabel Label;
    TAboutLabel()
    {
        Label.setText("Tavish Electronics");
        Label.SetURL("www.example.com/quillo");
        Label.resize(150, 24);
        Label.show();
    }
};
} // namespace

TEST(UrlLabel, StartsAsABlueUnderlinedLinkWithAHandCursor)
{
    TUrlLabel l;
    EXPECT_EQ(l.FontColor(), Blue);
    EXPECT_TRUE(l.font().underline());
    EXPECT_EQ(l.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(l.UnvisitedColor(), Blue);
    EXPECT_EQ(l.ActivatedColor(), Red);
    EXPECT_EQ(l.VisitedColor(), Navy);
    EXPECT_EQ(l.HoveredColor(), White);
    EXPECT_FALSE(l.CanHover());
    EXPECT_FALSE(l.Visited());
}

TEST(UrlLabel, ClickWithoutHoverGoesRedThenNavyAndOpensTheAddress)
{
    TBrowser browser;
    TAboutLabel a;
    QSignalSpy opened(&a.Label, &TUrlLabel::LinkOpened);
    Enter(a.Label);
    EXPECT_EQ(a.Label.FontColor(), Blue); // no hover: entering changes nothing
    EXPECT_TRUE(a.Label.font().underline());
    QTest::mousePress(&a.Label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(a.Label.Down());
    EXPECT_EQ(a.Label.FontColor(), Red);
    QTest::mouseRelease(&a.Label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(a.Label.Down());
    EXPECT_TRUE(a.Label.Visited());
    EXPECT_EQ(a.Label.FontColor(), Navy);
    Leave(a.Label);
    EXPECT_EQ(a.Label.FontColor(), Navy);
    EXPECT_TRUE(a.Label.font().underline());
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toString(), "www.example.com/quillo");
    ASSERT_EQ(browser.Opened.size(), 1);
    EXPECT_EQ(browser.Opened[0].host(), "www.example.com");
    EXPECT_EQ(browser.Opened[0].path(), "/quillo");
}

// A keyboard user reaches the link with Tab and opens it with Enter or Space, as a click
// does; other keys open nothing.
TEST(UrlLabel, TabReachesItAndEnterOrSpaceOpensIt)
{
    TBrowser browser;
    QWidget window;
    QLineEdit before(&window);
    TUrlLabel label(&window);
    label.setText("Tavish Electronics");
    label.SetURL("www.example.com/quillo");
    label.move(0, 40);
    window.show();
    window.activateWindow();
    before.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy opened(&label, &TUrlLabel::LinkOpened);
    QTest::keyClick(&before, Qt::Key_Tab);
    ASSERT_TRUE(label.hasFocus());
    QTest::keyClick(&label, Qt::Key_A);
    QTest::keyClick(&label, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(opened.count(), 0);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(&label, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_EQ(opened.count(), 3);
    EXPECT_TRUE(label.Visited());
    EXPECT_EQ(label.FontColor(), Navy);
    ASSERT_EQ(browser.Opened.size(), 3);
    EXPECT_EQ(browser.Opened[0].host(), "www.example.com");
}

// Pressed on the label, released outside it: nothing opens, the resting colour returns.
TEST(UrlLabel, ReleaseOutsideOpensNothing)
{
    TBrowser browser;
    TAboutLabel a;
    QSignalSpy opened(&a.Label, &TUrlLabel::LinkOpened);
    const QPoint outside[] = {{-1, 5}, {5, -1}, {151, 5}, {5, 25}};
    for (const QPoint& p : outside) {
        QTest::mousePress(&a.Label, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(&a.Label, Qt::LeftButton, {}, p);
        EXPECT_EQ(a.Label.FontColor(), Blue) << p.x() << "," << p.y();
        EXPECT_FALSE(a.Label.Down());
        EXPECT_FALSE(a.Label.Visited());
    }
    // The edge itself still counts as inside.
    QTest::mousePress(&a.Label, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&a.Label, Qt::LeftButton, {}, QPoint(150, 24));
    EXPECT_TRUE(a.Label.Visited());
    // Once visited, a release outside returns to navy.
    QTest::mousePress(&a.Label, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&a.Label, Qt::LeftButton, {}, QPoint(-3, -3));
    EXPECT_EQ(a.Label.FontColor(), Navy);
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(browser.Opened.size(), 1);
}

TEST(UrlLabel, OtherButtonsDoNothing)
{
    TBrowser browser;
    TAboutLabel a;
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseClick(&a.Label, b, {}, QPoint(5, 5));
        EXPECT_EQ(a.Label.FontColor(), Blue);
        EXPECT_FALSE(a.Label.Visited());
        EXPECT_FALSE(a.Label.Down());
    }
    EXPECT_TRUE(browser.Opened.isEmpty());
}

TEST(UrlLabel, WithoutAnAddressTheCaptionIsOpened)
{
    TBrowser browser;
    TUrlLabel l;
    l.setText(QStringLiteral(QUILLO_MAKER_WEB_ADDRESS));
    l.resize(200, 20);
    QSignalSpy opened(&l, &TUrlLabel::LinkOpened);
    QTest::mouseClick(&l, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toString(), QUILLO_MAKER_WEB_ADDRESS);
    ASSERT_EQ(browser.Opened.size(), 1);
    EXPECT_EQ(browser.Opened[0], QUrl(QUILLO_MAKER_WEB_ADDRESS));

    // Neither address nor caption: the click marks it visited but opens nothing.
    TUrlLabel empty;
    empty.resize(50, 20);
    QSignalSpy none(&empty, &TUrlLabel::LinkOpened);
    QTest::mouseClick(&empty, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(browser.Opened.size(), 1);
}

// The main window's label: its blue font colour is set while CanHover is still off, then
// hover is switched on with red as the hover colour.
TEST(UrlLabel, HoverLabelFollowsTheMouse)
{
    TBrowser browser;
    TUrlLabel l;
    l.setText(QStringLiteral(QUILLO_MAKER_WEB_ADDRESS));
    l.SetURL(QStringLiteral(QUILLO_MAKER_WEB_ADDRESS));
    l.resize(300, 30);
    QFont f = l.font();
    f.setBold(true);
    l.setFont(f);
    l.SetFontColor(QColor(0, 0, 255));
    l.SetCanHover(true);
    l.SetHoveredColor(Red);

    EXPECT_EQ(l.FontColor(), Blue);
    EXPECT_FALSE(l.font().underline());
    EXPECT_TRUE(l.font().bold());
    Enter(l);
    EXPECT_EQ(l.FontColor(), Red);
    EXPECT_TRUE(l.font().underline());
    QTest::mousePress(&l, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(l.FontColor(), Red);
    QTest::mouseRelease(&l, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(l.FontColor(), Red); // still under the mouse
    Leave(l);
    EXPECT_EQ(l.FontColor(), Navy);
    EXPECT_FALSE(l.font().underline());
    Enter(l);
    EXPECT_EQ(l.FontColor(), Red);
    EXPECT_EQ(browser.Opened.size(), 1);
}

// A popup menu opened over the label takes the mouse, so the leave event never comes: the
// label still returns to its resting look once the mouse is elsewhere, and keeps the
// hover look while the mouse stays over it.
TEST(UrlLabel, HoverLookEndsWithoutALeaveEvent)
{
    TUrlLabel l;
    l.setText(QStringLiteral(QUILLO_MAKER_WEB_ADDRESS));
    l.resize(300, 30);
    l.move(100, 100);
    l.SetFontColor(Blue);
    l.SetCanHover(true);
    l.SetHoveredColor(Red);
    l.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&l));

    QCursor::setPos(l.mapToGlobal(QPoint(10, 10)));
    Enter(l);
    ASSERT_EQ(l.FontColor(), Red);
    QMenu popup;
    popup.addAction(QStringLiteral("Close"));
    popup.popup(l.mapToGlobal(QPoint(10, 10)));
    QTest::qWait(600); // the mouse is still over the label
    EXPECT_EQ(l.FontColor(), Red);
    EXPECT_TRUE(l.font().underline());

    QCursor::setPos(l.mapToGlobal(QPoint(10, 200)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return l.FontColor() == Blue; }, 3000));
    EXPECT_FALSE(l.font().underline());
    popup.close();
}

// A colour given from outside becomes the colour of the state the label is in, but only
// while hover is off and the button is up.
TEST(UrlLabel, FontColourFromOutsideBecomesTheStateColour)
{
    TUrlLabel l;
    l.resize(100, 20);
    const QColor green(0, 128, 0), purple(128, 0, 128);
    QPalette p = l.palette();
    p.setColor(QPalette::WindowText, green); // as a form sets it
    l.setPalette(p);
    EXPECT_EQ(l.UnvisitedColor(), green);
    EXPECT_EQ(l.VisitedColor(), Navy);

    QTest::mouseClick(&l, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(l.Visited());
    l.SetFontColor(purple);
    EXPECT_EQ(l.VisitedColor(), purple);
    EXPECT_EQ(l.UnvisitedColor(), green);

    // With hover on, a font colour is only a colour.
    l.SetCanHover(true);
    l.SetFontColor(Blue);
    EXPECT_EQ(l.VisitedColor(), purple);
    // Pressed: not stored either.
    l.SetCanHover(false);
    QTest::mousePress(&l, Qt::LeftButton, {}, QPoint(5, 5));
    l.SetFontColor(White);
    QTest::mouseRelease(&l, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(l.VisitedColor(), purple);
    EXPECT_EQ(l.FontColor(), purple);
}

TEST(UrlLabel, ColourWritesChangeTheTextOnlyInTheirOwnState)
{
    TUrlLabel l;
    l.resize(100, 20);
    const QColor c1(1, 2, 3), c2(4, 5, 6), c3(7, 8, 9);
    l.SetVisitedColor(c1); // not visited: stored only
    EXPECT_EQ(l.FontColor(), Blue);
    l.SetUnvisitedColor(c2);
    EXPECT_EQ(l.FontColor(), c2);
    l.SetHoveredColor(c3);
    EXPECT_EQ(l.FontColor(), c2);
    QTest::mouseClick(&l, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(l.FontColor(), c1);
    l.SetUnvisitedColor(Blue); // visited: stored only
    EXPECT_EQ(l.FontColor(), c1);
    l.SetVisitedColor(Navy);
    EXPECT_EQ(l.FontColor(), Navy);
    l.SetCanHover(true);
    EXPECT_FALSE(l.font().underline());
    l.SetCanHover(false);
    EXPECT_TRUE(l.font().underline());
}

#include "UrlLabelTest.moc"
