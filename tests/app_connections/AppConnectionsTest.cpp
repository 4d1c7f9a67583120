// The main window's new menu item opens the Connections window (once), and the window's
// "Find this program" runs the main window's Find with the row's program.
#include "app/Main.h"
#include "connections/ConnectionsFilter.h"
#include "connections/ConnectionsModel.h"
#include "connections/ConnectionsWindow.h"
#include "controls/dock/DockPanel.h"
#include "support/Controls.h"
#include "support/OfflineWorld.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QAction* MenuItem(TForm1& Form, const char* Name)
{
    for (QAction* a : Form.PopupMenu1()->actions())
        if (a->objectName() == QLatin1String(Name))
            return a;
    return nullptr;
}

TEST(AppConnections, MenuItemOpensOneConnectionsWindowAndFindRunsTheMainFind)
{
    TWorld world;
    TForm1 form(world.Services());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QAction* item = MenuItem(form, "Connections1");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Connections..."));
    EXPECT_EQ(form.ConnectionsWindow(), nullptr);
    item->trigger();
    auto* window = qobject_cast<TConnectionsWindow*>(form.ConnectionsWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    item->trigger();
    EXPECT_EQ(form.ConnectionsWindow(), window);

    // A listener of ours (Find lists TCP ports), found through the window's row menu.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    struct stat st {
    };
    ::fstat(fd, &st);
    QSignalSpy refreshed(window, &TConnectionsWindow::Refreshed);
    window->RefreshNow();
    int row = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int r = 0; r < window->Filter()->rowCount() && row < 0; ++r)
                if (window->Model()
                        ->RowAt(window->Filter()->mapToSource(window->Filter()->index(r, 0)).row())
                        .Endpoint.Inode == st.st_ino)
                    row = r;
            return row >= 0;
        },
        10000));
    auto* table = Control<QTableView>(window, "ConnectionsTable");
    table->setCurrentIndex(window->Filter()->index(row, 0));
    auto* find = Control<QAction>(window, "FindProgramAction");
    EXPECT_TRUE(find->isVisible());
    find->trigger();
    const QString program = QString::fromStdString(
        window->Model()
            ->RowAt(window->Filter()->mapToSource(window->Filter()->index(row, 0)).row())
            .Endpoint.Program);
    EXPECT_FALSE(program.isEmpty());
    EXPECT_EQ(Control<QLineEdit>(form, "Edit9")->text(), program);
    // The answer shows: the folded App Port panel is unfolded.
    auto* appPort = Control<TDockPanel>(form, "DockPanel2");
    EXPECT_TRUE(QTest::qWaitFor([&] { return appPort->isVisible() && appPort->width() > 0; }, 5000));
    const QString found = Control<QPlainTextEdit>(form, "Memo3")->toPlainText();
    EXPECT_TRUE(found.contains(QStringLiteral("Loc %1 - Rem ").arg(ntohs(a.sin_port))))
        << found.toStdString();
    ::close(fd);

    // Closing the Connections window frees it; the item opens a new one.
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.ConnectionsWindow() == nullptr; }, 5000));
    item->trigger();
    EXPECT_NE(form.ConnectionsWindow(), nullptr);
}

} // namespace
