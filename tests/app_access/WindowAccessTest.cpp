// The windows for every user: each control named for a screen reader, every control
// reached by Tab (the folded panels and the log too, and out of the Connections table
// again), context menus from the keyboard, colours that carry meaning readable on a light
// and a dark palette, and a window that fits a small or highly scaled screen.
#include "app/Main.h"
#include "connections/ConnectionsDiff.h"
#include "connections/ConnectionsModel.h"
#include "connections/ConnectionsWindow.h"
#include "controls/Contrast.h"
#include "controls/LogPane.h"
#include "controls/UrlLabel.h"
#include "controls/dock/AutoHideSide.h"
#include "controls/dock/DockPanel.h"
#include "support/Controls.h"
#include "support/OfflineWorld.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <arpa/inet.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// The window as a user opens it, shown and active, with the Connections window beside it.
struct TShownForm {
    TWorld World;
    TForm1 Form{World.Services()};
    TShownForm()
    {
        Form.show();
        Form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Form));
    }
    TConnectionsWindow* Connections()
    {
        Form.Connections1Click();
        auto* w = qobject_cast<TConnectionsWindow*>(Form.ConnectionsWindow());
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
};

QWidget* Focused()
{
    return QApplication::focusWidget();
}

// What a control is called in failure messages: its name, or its parent's and its own.
std::string Called(const QWidget* W)
{
    if (!W)
        return "(none)";
    QString name = W->objectName();
    if (W->parentWidget() && (name.isEmpty() || name.startsWith(QStringLiteral("Field"))))
        name = W->parentWidget()->objectName() + QLatin1Char('/') + name + QLatin1Char(':') +
               QString::fromLatin1(W->metaObject()->className());
    return name.toStdString();
}

// The controls of Window that can take the focus.
std::vector<QWidget*> FocusableControls(QWidget* Window)
{
    std::vector<QWidget*> all;
    for (QWidget* w : Window->findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus && w->window() == Window)
            all.push_back(w);
    return all;
}

// Presses Tab (or Shift+Tab) Count times from the control with the focus; the controls
// the focus went to, in order.
std::vector<QWidget*> TabThrough(int Count, bool Back = false)
{
    std::vector<QWidget*> seen;
    for (int i = 0; i < Count && Focused(); ++i) {
        QTest::keyClick(Focused(), Back ? Qt::Key_Backtab : Qt::Key_Tab,
                        Back ? Qt::ShiftModifier : Qt::NoModifier);
        seen.push_back(Focused());
    }
    return seen;
}

bool Contains(const std::vector<QWidget*>& Seen, const QWidget* W)
{
    return std::find(Seen.begin(), Seen.end(), W) != Seen.end();
}

// The popup menu open now, closed when the check is done.
QMenu* OpenPopup()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

void ClosePopups()
{
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

// A loopback listener of the test's own, so the Connections window has a row to mark.
struct TListener {
    int Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    TListener()
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(Fd, 1), 0);
    }
    ~TListener() { Close(); }
    void Close()
    {
        if (Fd >= 0)
            ::close(Fd);
        Fd = -1;
    }
};

void RefreshConnections(TConnectionsWindow* W)
{
    QSignalSpy done(W, &TConnectionsWindow::Refreshed);
    Control<QAction>(W, "RefreshAction")->trigger();
    ASSERT_TRUE(done.wait(10000));
}

// Paused, with its first read in: from now on it reads only when told.
void PauseConnections(TConnectionsWindow* W)
{
    QTest::mouseClick(Control<QToolButton>(W, "PauseButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return W->Model()->rowCount() > 0; }, 10000));
    RefreshConnections(W);
}

QPalette DarkPalette()
{
    QPalette p;
    const QColor window(34, 32, 32), base(30, 30, 30), button(53, 53, 53), text(230, 230, 230);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, button);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, button);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Link, QColor(100, 170, 255));
    p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    p.setColor(QPalette::Light, button.lighter(150));
    p.setColor(QPalette::Midlight, button.lighter(125));
    p.setColor(QPalette::Mid, button.darker(120));
    p.setColor(QPalette::Dark, button.darker(150));
    p.setColor(QPalette::Shadow, Qt::black);
    return p;
}

// The app in Fusion with Palette while a test runs; the style and palette it had after.
struct TTheme {
    QString OldStyle = QApplication::style()->name();
    QPalette OldPalette = QApplication::palette();
    explicit TTheme(const QPalette& Palette)
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(Palette);
    }
    ~TTheme()
    {
        QApplication::setStyle(QStyleFactory::create(OldStyle));
        QApplication::setPalette(OldPalette);
    }
};

// The contrast of a control's text as drawn: the commonest colour of its picture is the
// background, the text is the pixel of the wanted hue that stands out most from it.
double DrawnContrast(QWidget* W, const std::function<bool(QColor)>& OfHue)
{
    const QImage image = W->grab().toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (const auto& [rgb, n] : counts)
        if (n > most) {
            most = n;
            background = rgb;
        }
    // A button's face is shaded: its colour beside the caption, inside the frame.
    if (qobject_cast<QAbstractButton*>(W))
        background = image.pixel(4, image.height() / 2);
    double best = 0;
    for (const auto& [rgb, n] : counts)
        if (OfHue(QColor(rgb)))
            best = std::max(best, ContrastRatio(QColor(rgb), QColor(background)));
    return best;
}

bool Reddish(QColor C)
{
    return C.red() > C.green() + 60 && C.red() > C.blue() + 60;
}
bool Bluish(QColor C)
{
    return C.blue() > C.red() + 60 && C.blue() > C.green() + 40;
}
} // namespace

TEST(WindowAccess, EveryFocusableControlHasANameAndItsTipAsDescription)
{
    TShownForm f;
    TConnectionsWindow* connections = f.Connections();
    for (QWidget* window : {static_cast<QWidget*>(&f.Form), static_cast<QWidget*>(connections)}) {
        const std::vector<QWidget*> controls = FocusableControls(window);
        EXPECT_GT(controls.size(), 10u);
        for (QWidget* w : controls) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(iface, nullptr) << Called(w);
            EXPECT_FALSE(iface->text(QAccessible::Name).trimmed().isEmpty()) << Called(w) << " has no name";
            if (!w->toolTip().isEmpty()) {
                EXPECT_EQ(iface->text(QAccessible::Description), w->toolTip()) << Called(w);
            }
        }
    }
    // The address fields say which address and which part; the three caption-less buttons
    // which address the port scan reads.
    auto name = [](QWidget* W) { return QAccessible::queryAccessibleInterface(W)->text(QAccessible::Name); };
    auto* general = Control<QWidget>(f.Form, "Edit1");
    EXPECT_EQ(name(general->findChild<QLineEdit*>(QStringLiteral("Field1"))),
              QStringLiteral("General Ip, part 1 of 4"));
    EXPECT_EQ(name(Control<QWidget>(f.Form, "Edit7")->findChild<QLineEdit*>(QStringLiteral("Field4"))),
              QStringLiteral("First IP for Range, part 4 of 4"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(
                  Control<QWidget>(f.Form, "Edit4")->findChild<QLineEdit*>(QStringLiteral("Field2")))
                  ->text(QAccessible::Description),
              QStringLiteral("Ping This IP"));
    EXPECT_TRUE(name(Control<QRadioButton>(f.Form, "RadioButton3")).contains(QStringLiteral("Internet Ip")));
    EXPECT_EQ(name(Control<QToolButton>(f.Form, "SpeedButton1")), QStringLiteral("About"));

    // The log's lines are read through its text.
    auto* log = Control<TLogPane>(f.Form, "Memo1");
    log->AppendLogLine(QStringLiteral("Ping 127.0.0.1 Ok"));
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(log)->textInterface();
    ASSERT_NE(text, nullptr);
    int start = 0, end = 0;
    EXPECT_EQ(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("Ping 127.0.0.1 Ok\n"));
}

TEST(WindowAccess, TabReachesTheLogAndTheFoldedPanelsAndTheirControls)
{
    TShownForm f;
    auto* log = Control<TLogPane>(f.Form, "Memo1");
    const std::vector<QWidget*> round = TabThrough(60);
    EXPECT_TRUE(Contains(round, log));
    TAutoHideSide* strip = nullptr;
    for (QWidget* w : round)
        if (auto* s = qobject_cast<TAutoHideSide*>(w))
            strip = s;
    ASSERT_NE(strip, nullptr) << "the folded panels' tabs are not in the Tab order";
    for (const char* name : {"QuilloButton", "PingBtn", "Edit5", "Button1", "CheckBox2"})
        EXPECT_TRUE(Contains(round, Control<QWidget>(f.Form, name))) << name;

    // The arrows choose the App Port tab, Enter opens it with the focus, Tab reaches Find.
    strip->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < strip->TabCount() && strip->TabPanel(strip->FocusTab())->objectName() != "DockPanel2";
         ++i)
        QTest::keyClick(strip, Qt::Key_Down);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(strip)->text(QAccessible::Name),
              QStringLiteral("App  Port"));
    QTest::keyClick(strip, Qt::Key_Return);
    auto* panel = Control<TDockPanel>(f.Form, "DockPanel2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible() && panel->isAncestorOf(Focused()); }, 5000))
        << Called(Focused());
    const std::vector<QWidget*> inside = TabThrough(3);
    EXPECT_TRUE(Contains(inside, Control<QWidget>(f.Form, "Button4")) ||
                Contains(inside, Control<QWidget>(f.Form, "Edit9")))
        << Called(inside.front());
}

TEST(WindowAccess, TabLeavesTheConnectionsTableAndReachesEveryControl)
{
    TShownForm f;
    TConnectionsWindow* w = f.Connections();
    auto* table = Control<QTableView>(w, "ConnectionsTable");
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        table->setFocus(Qt::TabFocusReason);
        return Focused() == table;
    })) << Called(Focused());
    const std::vector<QWidget*> round = TabThrough(20);
    ASSERT_FALSE(round.empty());
    EXPECT_NE(round.front(), table) << "Tab stays in the table";
    for (const char* name : {"PauseButton", "RefreshButton", "IntervalBox", "TcpBox", "ListeningBox",
                             "SaveButton", "PrintButton", "FilterEdit"})
        EXPECT_TRUE(Contains(round, Control<QWidget>(w, name))) << name;
    table->setFocus(Qt::TabFocusReason);
    EXPECT_NE(TabThrough(1, true).front(), table) << "Shift+Tab stays in the table";
}

TEST(WindowAccess, ShiftF10AndTheMenuKeyOpenTheContextMenu)
{
    TShownForm f;
    auto* log = Control<TLogPane>(f.Form, "Memo1");
    log->AppendLogLine(QStringLiteral("a line"));
    log->setFocus(Qt::TabFocusReason);
    QTest::keyClick(log, Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = OpenPopup();
    ASSERT_NE(menu, nullptr) << "Shift+F10 opened nothing in the log";
    EXPECT_NE(menu->findChild<QAction*>(QStringLiteral("select-all")), nullptr);
    ClosePopups();

    auto* ping = Control<QPushButton>(f.Form, "PingBtn");
    ping->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ping, Qt::Key_Menu);
    EXPECT_EQ(OpenPopup(), f.Form.PopupMenu1());
    ClosePopups();

    TConnectionsWindow* w = f.Connections();
    auto* table = Control<QTableView>(w, "ConnectionsTable");
    PauseConnections(w);
    table->setFocus(Qt::TabFocusReason);
    table->setCurrentIndex(table->model()->index(0, 0));
    QTest::keyClick(table, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(OpenPopup(), w->RowMenu());
    ClosePopups();
}

TEST(WindowAccess, FocusShowsOnTheCaptionlessRadioButtons)
{
    TShownForm f;
    auto* radio = Control<QRadioButton>(f.Form, "RadioButton2");
    f.Form.setFocus();
    const QImage plain = radio->grab().toImage();
    radio->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(radio->hasFocus());
    const QImage focused = radio->grab().toImage();
    int changed = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            changed += ContrastRatio(QColor(plain.pixel(x, y)), QColor(focused.pixel(x, y))) >= 3 ? 1 : 0;
    // A ring around the indicator, not a faint dot.
    EXPECT_GE(changed, 30);
}

TEST(WindowAccess, ColoursThatCarryMeaningStayReadableOnLightAndDarkPalettes)
{
    const QPalette light =
        std::unique_ptr<QStyle>(QStyleFactory::create(QStringLiteral("Fusion")))->standardPalette();
    for (const auto& [what, palette] : {std::pair{"light", light}, std::pair{"dark", DarkPalette()}}) {
        SCOPED_TRACE(what);
        TTheme theme(palette);
        TShownForm f;
        EXPECT_GE(DrawnContrast(Control<QPushButton>(f.Form, "StopScanIPButton"), Reddish), 4.5);
        EXPECT_GE(DrawnContrast(Control<QLabel>(f.Form, "Label5"), Reddish), 4.5);
        EXPECT_GE(DrawnContrast(Control<TUrlLabel>(f.Form, "UrlLabel1"), Bluish), 4.5);

        // A new row and a closed row of the Connections window, in the window's palette.
        TConnectionsWindow* w = f.Connections();
        PauseConnections(w); // the first read is in: rows from now on are new
        TListener stays, goes;
        RefreshConnections(w);
        goes.Close();
        RefreshConnections(w);
        TConnectionsModel* model = w->Model();
        int checked = 0;
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->ConditionAt(r) == TConnectionsModel::RowPlain)
                continue;
            const QColor back = model->data(model->index(r, 0), Qt::BackgroundRole).value<QColor>();
            const QColor fore = model->data(model->index(r, 0), Qt::ForegroundRole).value<QColor>();
            EXPECT_GE(ContrastRatio(fore, back), 4.5) << r;
            // The mark stands out from the table's own rows.
            EXPECT_EQ(IsDarkColour(back), IsDarkColour(w->palette().color(QPalette::Base))) << r;
            ++checked;
        }
        EXPECT_GE(checked, 2);
    }
}

// Captions and column titles are drawn whole in the fonts the window gives them, also
// when the desktop's font is large.
TEST(WindowAccess, CaptionsAndColumnsFitTheirFonts)
{
    const QFont before = QApplication::font();
    QFont large = before;
    large.setPointSize(16);
    QApplication::setFont(large);
    {
        TShownForm f;
        auto* label = Control<QLabel>(f.Form, "Label5");
        EXPECT_NE(label->font().pointSize(), 16) << "the red caption takes the desktop's font";
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()),
                  label->contentsRect().width());
        TConnectionsWindow* w = f.Connections();
        auto* table = Control<QTableView>(w, "ConnectionsTable");
        const QFontMetrics title(table->horizontalHeader()->font());
        for (int c = 0; c < table->model()->columnCount(); ++c) {
            const QString text = table->model()->headerData(c, Qt::Horizontal).toString();
            EXPECT_GT(table->columnWidth(c), title.horizontalAdvance(text)) << text.toStdString();
        }
        EXPECT_GT(table->columnWidth(ColState),
                  QFontMetrics(table->font()).horizontalAdvance(QStringLiteral("ESTABLISHED")));
    }
    QApplication::setFont(before);
}

// At 200 % on a 1600 x 1000 screen (800 x 500 logical) the window is placed on the work
// area, no bigger than it, and every control scrolls into view.
TEST(WindowAccess, TheWindowFitsASmallWorkAreaAndScrolls)
{
    TWorld world;
    TForm1 form(world.Services());
    const QRect area(0, 0, 800, 500);
    form.FitInto(area, true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.FitInto(area, false);
    EXPECT_TRUE(area.contains(form.frameGeometry())) << form.frameGeometry().y();
    QCoreApplication::processEvents();
    auto* scroller = Control<QScrollArea>(form, "FormScroller");
    EXPECT_LT(scroller->viewport()->height(), TForm1::DesignSize().height())
        << form.size().width() << "x" << form.size().height();
    EXPECT_GT(scroller->verticalScrollBar()->maximum(), 0);
    auto* link = Control<QWidget>(form, "UrlLabel1");
    scroller->ensureWidgetVisible(link);
    const QRect shown(link->mapTo(scroller->viewport(), QPoint(0, 0)), link->size());
    EXPECT_TRUE(scroller->viewport()->rect().contains(shown));
    // The screen is wide enough: the vertical bar gets its room, no horizontal bar shows.
    EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), 0);

    // Where the design fits, the window keeps its design size and shows no scroll bar.
    form.FitInto(QRect(0, 0, 1600, 1000), true);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.size(), TForm1::DesignSize());
    EXPECT_EQ(scroller->verticalScrollBar()->maximum(), 0);
}

// Run again with QT_SCALE_FACTOR=2: the window opens on the screen it is shown on, whole.
TEST(WindowAccess, TheWindowOpensInsideTheScreenAtAnyScale)
{
    TWorld world;
    TForm1 form(world.Services());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect area = form.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(form.frameGeometry()))
        << area.width() << "x" << area.height() << " " << form.frameGeometry().width() << "x"
        << form.frameGeometry().height() << "+" << form.frameGeometry().y();
}
