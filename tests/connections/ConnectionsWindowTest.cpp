// The Connections window against sockets the test opens on loopback: rows appear green,
// turn plain, go red when closed and then vanish; sorting, filtering and the toggles work
// through the real widgets; a refresh keeps the selection; saved rows are the visible ones;
// closing the window mid-read ends the worker without delivering anything.
#include "connections/ConnectionsWindow.h"
#include "connections/ConnectionsFilter.h"
#include "connections/ConnectionsModel.h"
#include "report/ReportFile.h"
#include "support/Controls.h"
#include "support/SharedFolder.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

// A loopback socket of the test's own, closed when it goes (or earlier by Close).
class TSocket
{
  public:
    // Type SOCK_STREAM listens, SOCK_DGRAM is bound only; Address 127.0.0.1 or ::1.
    TSocket(int Type, const char* Address)
    {
        const bool v6 = std::string(Address).find(':') != std::string::npos;
        FFd = ::socket(v6 ? AF_INET6 : AF_INET, Type | SOCK_CLOEXEC, 0);
        sockaddr_storage s{};
        socklen_t len = 0;
        if (v6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&s);
            a->sin6_family = AF_INET6;
            ::inet_pton(AF_INET6, Address, &a->sin6_addr);
            len = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&s);
            a->sin_family = AF_INET;
            ::inet_pton(AF_INET, Address, &a->sin_addr);
            len = sizeof *a;
        }
        if (FFd < 0 || ::bind(FFd, reinterpret_cast<sockaddr*>(&s), len) != 0 ||
            (Type == SOCK_STREAM && ::listen(FFd, 4) != 0))
            throw std::runtime_error("socket on loopback failed");
        len = sizeof s;
        ::getsockname(FFd, reinterpret_cast<sockaddr*>(&s), &len);
        FPort = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&s)->sin6_port
                         : reinterpret_cast<sockaddr_in*>(&s)->sin_port);
        struct stat st {
        };
        ::fstat(FFd, &st);
        FInode = st.st_ino;
    }
    ~TSocket() { Close(); }
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;
    void Close()
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
    }
    int Port() const { return FPort; }
    int Fd() const { return FFd; }
    std::uint64_t Inode() const { return FInode; }

  private:
    int FFd = -1;
    int FPort = 0;
    std::uint64_t FInode = 0;
};

// A window that refreshes only when told, after its first read.
struct TWindow {
    QPointer<TConnectionsWindow> Window;
    explicit TWindow(TConnectionsServices Services = {})
    {
        Window = new TConnectionsWindow(std::move(Services));
        QSignalSpy first(Window.data(), &TConnectionsWindow::Refreshed);
        QTest::mouseClick(Control<QToolButton>(Window.data(), "PauseButton"), Qt::LeftButton);
        Window->show();
        if (!first.wait(10000))
            throw std::runtime_error("no first read");
    }
    ~TWindow() { delete Window.data(); }
    TConnectionsWindow* operator->() const { return Window.data(); }
    // F5: one read, applied.
    void Refresh() const
    {
        QSignalSpy done(Window.data(), &TConnectionsWindow::Refreshed);
        Control<QAction>(Window.data(), "RefreshAction")->trigger();
        ASSERT_TRUE(done.wait(10000));
    }
    // The model row of the socket with Inode, or -1.
    int RowOf(std::uint64_t Inode) const
    {
        for (int r = 0; r < Window->Model()->rowCount(); ++r)
            if (Window->Model()->RowAt(r).Endpoint.Inode == Inode)
                return r;
        return -1;
    }
    // The view's rows that belong to the sockets with these inodes, as (inode, view row).
    std::vector<int> ViewRowsOf(const std::vector<std::uint64_t>& Inodes) const
    {
        std::vector<int> rows;
        auto* filter = Window->Filter();
        for (int r = 0; r < filter->rowCount(); ++r) {
            const auto inode =
                Window->Model()->RowAt(filter->mapToSource(filter->index(r, 0)).row()).Endpoint.Inode;
            if (std::find(Inodes.begin(), Inodes.end(), inode) != Inodes.end())
                rows.push_back(r);
        }
        return rows;
    }
};

TEST(ConnectionsWindow, ARowIsGreenForTwoRefreshesRedForTwoWhenClosedThenGone)
{
    TWindow w;
    for (auto [type, address] : {std::pair{SOCK_DGRAM, "127.0.0.1"}, std::pair{SOCK_STREAM, "::1"}}) {
        SCOPED_TRACE(address);
        TSocket s(type, address);
        w.Refresh();
        ASSERT_GE(w.RowOf(s.Inode()), 0);
        EXPECT_EQ(w->Model()->ConditionAt(w.RowOf(s.Inode())), TConnectionsModel::RowNew);
        EXPECT_EQ(
            w->Model()->data(w->Model()->index(w.RowOf(s.Inode()), 0), Qt::BackgroundRole).value<QColor>(),
            TConnectionsModel::NewRowColour());
        w.Refresh();
        EXPECT_EQ(w->Model()->ConditionAt(w.RowOf(s.Inode())), TConnectionsModel::RowNew);
        w.Refresh();
        EXPECT_EQ(w->Model()->ConditionAt(w.RowOf(s.Inode())), TConnectionsModel::RowPlain);
        EXPECT_FALSE(
            w->Model()->data(w->Model()->index(w.RowOf(s.Inode()), 0), Qt::BackgroundRole).isValid());

        s.Close();
        w.Refresh();
        ASSERT_GE(w.RowOf(s.Inode()), 0);
        EXPECT_EQ(w->Model()->ConditionAt(w.RowOf(s.Inode())), TConnectionsModel::RowGone);
        EXPECT_EQ(
            w->Model()->data(w->Model()->index(w.RowOf(s.Inode()), 0), Qt::BackgroundRole).value<QColor>(),
            TConnectionsModel::GoneRowColour());
        w.Refresh();
        EXPECT_EQ(w->Model()->ConditionAt(w.RowOf(s.Inode())), TConnectionsModel::RowGone);
        w.Refresh();
        EXPECT_EQ(w.RowOf(s.Inode()), -1);
    }
}

TEST(ConnectionsWindow, FilterBoxAndTogglesNarrowTheRowsAsTyped)
{
    TWindow w;
    TSocket udp4(SOCK_DGRAM, "127.0.0.1");
    TSocket udp6(SOCK_DGRAM, "::1");
    TSocket tcp4(SOCK_STREAM, "127.0.0.1");
    w.Refresh();
    const std::vector<std::uint64_t> mine{udp4.Inode(), udp6.Inode(), tcp4.Inode()};
    auto shown = [&] {
        std::vector<std::uint64_t> inodes;
        for (int r : w.ViewRowsOf(mine))
            inodes.push_back(
                w->Model()->RowAt(w->Filter()->mapToSource(w->Filter()->index(r, 0)).row()).Endpoint.Inode);
        std::sort(inodes.begin(), inodes.end());
        return inodes;
    };
    auto sorted = [](std::vector<std::uint64_t> V) {
        std::sort(V.begin(), V.end());
        return V;
    };
    ASSERT_EQ(shown(), sorted(mine));

    auto* edit = Control<QLineEdit>(w.Window.data(), "FilterEdit");
    // One port typed as ":port" shows that socket alone among ours.
    QTest::keyClicks(edit, QStringLiteral(":%1").arg(udp6.Port()));
    EXPECT_EQ(shown(), sorted({udp6.Inode()}));
    for (int r = 0; r < w->Filter()->rowCount(); ++r) {
        const TEndpoint& e =
            w->Model()->RowAt(w->Filter()->mapToSource(w->Filter()->index(r, 0)).row()).Endpoint;
        EXPECT_TRUE(e.LocalPort == udp6.Port() || e.RemotePort == udp6.Port());
    }
    edit->clear();
    // State and address texts, ignoring case.
    QTest::keyClicks(edit, QStringLiteral("LISTEN"));
    EXPECT_EQ(shown(), sorted({udp4.Inode(), udp6.Inode(), tcp4.Inode()})); // "listening" holds it too
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("::1"));
    EXPECT_EQ(shown(), sorted({udp6.Inode()}));
    edit->clear();

    const struct {
        const char* Box;
        std::vector<std::uint64_t> Left;
    } toggles[] = {
        {"TcpBox", {udp4.Inode(), udp6.Inode()}},
        {"UdpBox", {tcp4.Inode()}},
        {"Ipv4Box", {udp6.Inode()}},
        {"Ipv6Box", {udp4.Inode(), tcp4.Inode()}},
    };
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.Box);
        auto* box = Control<QCheckBox>(w.Window.data(), t.Box);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(shown(), sorted(t.Left));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        EXPECT_EQ(shown(), sorted(mine));
    }

    // Listening only leaves out a connected UDP socket and an established TCP pair.
    const int connected = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(udp4.Port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(connected, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    struct stat st {
    };
    ::fstat(connected, &st);
    w.Refresh();
    const std::vector<std::uint64_t> withConnected{udp4.Inode(), udp6.Inode(), tcp4.Inode(), st.st_ino};
    EXPECT_EQ(w.ViewRowsOf(withConnected).size(), 4u);
    auto* listening = Control<QCheckBox>(w.Window.data(), "ListeningBox");
    QTest::mouseClick(listening, Qt::LeftButton, {}, QPoint(6, listening->height() / 2));
    EXPECT_EQ(w.ViewRowsOf(withConnected).size(), 3u);
    EXPECT_TRUE(w.ViewRowsOf({st.st_ino}).empty());
    ::close(connected);
}

TEST(ConnectionsWindow, HeaderClicksSortPortsAsNumbersBothWays)
{
    TWindow w;
    std::vector<std::unique_ptr<TSocket>> sockets;
    std::vector<std::uint64_t> inodes;
    for (int i = 0; i < 6; ++i) {
        sockets.push_back(std::make_unique<TSocket>(SOCK_DGRAM, "127.0.0.1"));
        inodes.push_back(sockets.back()->Inode());
    }
    w.Refresh();
    auto* table = Control<QTableView>(w.Window.data(), "ConnectionsTable");
    auto* header = table->horizontalHeader();
    auto ports = [&] {
        std::vector<int> p;
        for (int r : w.ViewRowsOf(inodes))
            p.push_back(w->Model()
                            ->RowAt(w->Filter()->mapToSource(w->Filter()->index(r, 0)).row())
                            .Endpoint.LocalPort);
        return p;
    };
    auto clickHeader = [&](int Column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(Column) + header->sectionSize(Column) / 2,
                                 header->height() / 2));
    };
    clickHeader(ColProgram); // away from the port column first
    clickHeader(ColLocalPort);
    const Qt::SortOrder first = header->sortIndicatorOrder();
    EXPECT_EQ(header->sortIndicatorSection(), ColLocalPort);
    std::vector<int> p = ports();
    ASSERT_EQ(p.size(), 6u);
    EXPECT_TRUE(first == Qt::AscendingOrder ? std::is_sorted(p.begin(), p.end())
                                            : std::is_sorted(p.rbegin(), p.rend()));
    clickHeader(ColLocalPort);
    EXPECT_NE(header->sortIndicatorOrder(), first);
    p = ports();
    EXPECT_TRUE(first == Qt::AscendingOrder ? std::is_sorted(p.rbegin(), p.rend())
                                            : std::is_sorted(p.begin(), p.end()));
}

TEST(ConnectionsWindow, RefreshKeepsTheSelectedRowSelected)
{
    TWindow w;
    TSocket kept(SOCK_DGRAM, "127.0.0.1");
    TSocket closing(SOCK_DGRAM, "127.0.0.1");
    w.Refresh();
    auto* table = Control<QTableView>(w.Window.data(), "ConnectionsTable");
    const std::vector<int> rows = w.ViewRowsOf({kept.Inode()});
    ASSERT_EQ(rows.size(), 1u);
    table->selectRow(rows.front());
    auto selectedInode = [&] {
        const QModelIndexList selected = table->selectionModel()->selectedRows();
        if (selected.size() != 1)
            return std::uint64_t{0};
        return w->Model()->RowAt(w->Filter()->mapToSource(selected.front()).row()).Endpoint.Inode;
    };
    ASSERT_EQ(selectedInode(), kept.Inode());
    // Rows come and go around it, and the marks of both age away.
    std::vector<std::unique_ptr<TSocket>> more;
    for (int i = 0; i < 5; ++i)
        more.push_back(std::make_unique<TSocket>(SOCK_DGRAM, "127.0.0.1"));
    closing.Close();
    for (int i = 0; i < 4; ++i) {
        w.Refresh();
        EXPECT_EQ(selectedInode(), kept.Inode()) << "refresh " << i;
        if (i == 1)
            more.resize(2);
    }
}

TEST(ConnectionsWindow, SavesAndCopiesTheVisibleRows)
{
    QTemporaryDir dir;
    QString asked;
    TConnectionsServices services;
    services.AskSaveFileName = [&](QWidget*) { return asked; };
    // The printer writes a PDF file here.
    services.AskPrinter = [&](QWidget*) {
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(dir.filePath(QStringLiteral("rows.pdf")));
        return printer;
    };
    QStringList errors;
    services.ShowError = [&](QWidget*, const QString& Text) { errors << Text; };
    TWindow w(services);
    TSocket s(SOCK_DGRAM, "127.0.0.1");
    w.Refresh();
    // Our UDP port alone (another test's TCP socket may have the same number).
    auto* tcp = Control<QCheckBox>(w.Window.data(), "TcpBox");
    QTest::mouseClick(tcp, Qt::LeftButton, {}, QPoint(6, tcp->height() / 2));
    QTest::keyClicks(Control<QLineEdit>(w.Window.data(), "FilterEdit"), QStringLiteral(":%1").arg(s.Port()));
    ASSERT_EQ(w->Filter()->rowCount(), 1);
    const QString port = QString::number(s.Port());

    asked = dir.filePath(QStringLiteral("rows.csv"));
    QTest::mouseClick(Control<QToolButton>(w.Window.data(), "SaveButton"), Qt::LeftButton);
    QFile csv(asked);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList records = QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(records.size(), 3); // titles, the row, and nothing after the last CR LF
    EXPECT_EQ(records[0],
              "Protocol,Family,Local address,Local port,Remote address,Remote port,State,Program,PID,User");
    EXPECT_TRUE(records[1].startsWith(QStringLiteral("UDP,IPv4,127.0.0.1,") + port +
                                      QStringLiteral(",0.0.0.0,*,listening,")));
    EXPECT_TRUE(records[2].isEmpty());

    asked = dir.filePath(QStringLiteral("rows.html"));
    QTest::mouseClick(Control<QToolButton>(w.Window.data(), "SaveButton"), Qt::LeftButton);
    QFile html(asked);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(html.readAll());
    // A table: the titles as its header, a cell per value.
    EXPECT_TRUE(page.contains(QStringLiteral("<th>Local address</th><th>Local port</th>")))
        << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("<td>127.0.0.1</td><td>") + port + QStringLiteral("</td>")));

    // A name without an extension gets the HTML one.
    asked = dir.filePath(QStringLiteral("plain"));
    QTest::mouseClick(Control<QToolButton>(w.Window.data(), "SaveButton"), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(asked));
    EXPECT_TRUE(QFile::exists(asked + QStringLiteral(".html")));

    asked = dir.filePath(QStringLiteral("no/such/folder/rows.csv"));
    QTest::mouseClick(Control<QToolButton>(w.Window.data(), "SaveButton"), Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Cannot create file")));

    QTest::mouseClick(Control<QToolButton>(w.Window.data(), "PrintButton"), Qt::LeftButton);
    QFile pdf(dir.filePath(QStringLiteral("rows.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");

    // Copy row (Ctrl+C) and Copy visible rows, and "Who else uses this port".
    auto* table = Control<QTableView>(w.Window.data(), "ConnectionsTable");
    table->selectRow(0);
    table->setCurrentIndex(w->Filter()->index(0, 0));
    Control<QAction>(w.Window.data(), "CopyRowAction")->trigger();
    EXPECT_TRUE(
        QApplication::clipboard()->text().startsWith(QStringLiteral("UDP\tIPv4\t127.0.0.1\t") + port + "\t"));
    Control<QAction>(w.Window.data(), "CopyVisibleAction")->trigger();
    const QStringList copied = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(copied.size(), 2);
    EXPECT_TRUE(copied[0].startsWith(QStringLiteral("Protocol\tFamily\t")));
    Control<QLineEdit>(w.Window.data(), "FilterEdit")->clear();
    table->setCurrentIndex(w->Filter()->index(w.ViewRowsOf({s.Inode()}).front(), 0));
    Control<QAction>(w.Window.data(), "SamePortAction")->trigger();
    EXPECT_EQ(Control<QLineEdit>(w.Window.data(), "FilterEdit")->text(), QStringLiteral(":") + port);
}

TEST(ConnectionsDiffer, NamesWhatAppearedWentAndChangedAndKeepsAnOwnerLostInARace)
{
    auto endpoint = [](std::uint64_t Inode, std::uint16_t Port, std::uint32_t State, std::uint32_t Pid) {
        TEndpoint e;
        e.Inode = Inode;
        e.LocalPort = Port;
        e.State = State;
        e.Pid = Pid;
        e.Program = Pid ? "prog" + std::to_string(Pid) : "";
        return e;
    };
    TConnectionsDiffer differ;
    TEndpointTable t;
    t.Endpoints = {endpoint(1, 80, 2, 10), endpoint(2, 81, 5, 10), endpoint(3, 82, 5, 11)};
    TConnectionsDiff d = differ.Next(t);
    EXPECT_TRUE(d.First);
    EXPECT_EQ(d.Appeared.size(), 3u);

    // 1 stays, 2 changes state, 3 loses its owner between the two lists (a race, not a
    // change), 4 is new, a socket on 81 with another inode is new too.
    t.Endpoints = {endpoint(1, 80, 2, 10), endpoint(2, 81, 8, 10), endpoint(3, 82, 5, 0),
                   endpoint(4, 83, 5, 12), endpoint(5, 81, 5, 10)};
    d = differ.Next(t);
    EXPECT_FALSE(d.First);
    ASSERT_EQ(d.Changed.size(), 1u);
    EXPECT_EQ(d.Changed[0].Endpoint.Inode, 2u);
    EXPECT_EQ(d.Changed[0].Cells[ColState], QStringLiteral("CLOSE_WAIT"));
    ASSERT_EQ(d.Appeared.size(), 2u);
    EXPECT_TRUE(d.Gone.empty());

    t.Endpoints = {endpoint(3, 82, 5, 0)};
    d = differ.Next(t);
    EXPECT_EQ(d.Gone.size(), 4u);
    EXPECT_TRUE(d.Changed.empty());
    EXPECT_TRUE(d.Appeared.empty());
}

TEST(ConnectionsWindow, StatusBarSaysWhyOwnersAreUnknown)
{
    TWindow w;
    const QString said = Control<QLabel>(w.Window.data(), "OwnersLabel")->text();
    if (::geteuid() == 0) {
        EXPECT_TRUE(said.isEmpty()) << said.toStdString();
    } else {
        EXPECT_TRUE(said.contains(QStringLiteral("not running as root")) ||
                    said.contains(QStringLiteral("hidepid")))
            << said.toStdString();
        // Another user's endpoint (none may exist here) would show "(unknown)"; ours never do.
        for (int r = 0; r < w->Model()->rowCount(); ++r) {
            const TEndpoint& e = w->Model()->RowAt(r).Endpoint;
            if (e.Pid == 0 && e.Inode != 0) {
                EXPECT_EQ(w->Model()->RowAt(r).Cells[ColProgram], QStringLiteral("(unknown)"));
            }
        }
    }
    EXPECT_TRUE(Control<QLabel>(w.Window.data(), "CountLabel")->text().endsWith(QStringLiteral(" shown")));
}

TEST(ConnectionsWindow, ClosingMidReadEndsTheWorkerAndDeliversNothing)
{
    std::atomic<bool> reading{false};
    std::atomic<int> reads{0};
    TConnectionsServices services;
    // The real read, made slow enough to close the window while it runs.
    services.ReadTable = [&](TEndpointTable& Table) {
        ++reads;
        reading = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return ReadEndpointTable(Table);
    };
    QPointer<TConnectionsWindow> window = new TConnectionsWindow(services);
    QSignalSpy refreshed(window.data(), &TConnectionsWindow::Refreshed);
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reading.load(); }, 5000));
    TConnectionsWorker* worker = window->Worker();
    EXPECT_TRUE(worker->isRunning());
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(worker->isFinished());
    // Closing frees the window; nothing read meanwhile reaches it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(refreshed.count(), 0);
    EXPECT_EQ(reads.load(), 1);
}

// Save as root onto another user's link in a shared folder (sticky and writable by all,
// as /tmp) that leads to a root-only file: a message box says why, the file is untouched.
TEST(ConnectionsWindow, SaveRefusesAnotherUsersLinkInASharedFolder)
{
    const TSharedFolder shared;
    if (!shared.Ready())
        GTEST_SKIP() << "needs a private tmpfs: " << shared.Why();
    ASSERT_EQ(::geteuid(), 0u) << "the rule is checked as root saves";
    const std::string secret = shared.Path() + "/secret";
    std::FILE* file = std::fopen(secret.c_str(), "w");
    ASSERT_TRUE(file);
    std::fputs("root's own\n", file);
    std::fclose(file);
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    const std::string link = shared.Path() + "/rows.html";
    ASSERT_EQ(::symlink(secret.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), TSharedFolder::OtherUser(), gid_t(-1)), 0);

    TConnectionsServices services;
    services.AskSaveFileName = [&](QWidget*) { return QString::fromStdString(link); };
    QStringList errors;
    services.ShowError = [&](QWidget*, const QString& Text) { errors << Text; };
    TWindow w(services);
    QTest::mouseClick(Control<QToolButton>(w.Window.data(), "SaveButton"), Qt::LeftButton);
    EXPECT_EQ(errors,
              QStringList{QString::fromStdString(CannotCreateFileMessage(link, SaveRefusedOthersLink))});
    QFile kept(QString::fromStdString(secret));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("root's own\n"));
}

} // namespace

namespace
{
// A connected pair on loopback: the listener's accepted end and the client's end.
struct TPair {
    TSocket Listener{SOCK_STREAM, "127.0.0.1"};
    int Client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int Server = -1;
    int ClientPort = 0;
    TPair()
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(Listener.Port()));
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        if (::connect(Client, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("connect on loopback failed");
        Server = ::accept(Listener.Fd(), nullptr, nullptr);
        socklen_t len = sizeof a;
        ::getsockname(Client, reinterpret_cast<sockaddr*>(&a), &len);
        ClientPort = ntohs(a.sin_port);
    }
    ~TPair()
    {
        if (Client >= 0)
            ::close(Client);
        if (Server >= 0)
            ::close(Server);
    }
};

// The model row of the TCP endpoint with these ports, or -1.
int RowOfPorts(const TWindow& W, int Local, int Remote)
{
    for (int r = 0; r < W->Model()->rowCount(); ++r) {
        const TEndpoint& e = W->Model()->RowAt(r).Endpoint;
        if (e.Protocol == TEndpointProtocol::Tcp && e.LocalPort == Local && e.RemotePort == Remote)
            return r;
    }
    return -1;
}

void SelectModelRow(const TWindow& W, int Row)
{
    auto* table = Control<QTableView>(W.Window.data(), "ConnectionsTable");
    const QModelIndex at = W->Filter()->mapFromSource(W->Model()->index(Row, 0));
    ASSERT_TRUE(at.isValid());
    table->setCurrentIndex(at);
}
} // namespace

// "Who else uses this port" filters the service's port from either end of a connection;
// the filter finds rows by user and by address with port as ss prints them.
TEST(ConnectionsWindow, SamePortMeansTheServiceAndTheFilterKnowsUsersAndAddressPorts)
{
    TWindow w;
    TPair pair;
    w.Refresh();
    const int service = pair.Listener.Port();
    auto* filter = Control<QLineEdit>(w.Window.data(), "FilterEdit");
    for (auto [local, remote] : {std::pair{pair.ClientPort, service}, std::pair{service, pair.ClientPort}}) {
        const int row = RowOfPorts(w, local, remote);
        ASSERT_GE(row, 0) << local;
        SelectModelRow(w, row);
        Control<QAction>(w.Window.data(), "SamePortAction")->trigger();
        EXPECT_EQ(filter->text(), QStringLiteral(":%1").arg(service)) << "from local port " << local;
        filter->clear();
    }

    const QString user = w->Model()->RowAt(RowOfPorts(w, service, 0)).Cells[ColUser];
    ASSERT_FALSE(user.isEmpty());
    struct TCase {
        QString Text;
        bool ShowsListener;
    };
    const TCase cases[] = {
        {QStringLiteral("127.0.0.1:%1").arg(service), true},
        {QStringLiteral("0.0.0.0:%1").arg(service), false},
        {user, true},
    };
    for (const TCase& c : cases) {
        filter->setText(c.Text);
        bool shown = false;
        for (int r = 0; r < w->Filter()->rowCount(); ++r) {
            const TEndpoint& e =
                w->Model()->RowAt(w->Filter()->mapToSource(w->Filter()->index(r, 0)).row()).Endpoint;
            shown = shown || (e.LocalPort == service && e.RemotePort == 0);
        }
        EXPECT_EQ(shown, c.ShowsListener) << c.Text.toStdString();
    }
}

// Rows just closed are counted apart from the endpoints that exist; a connection left in
// TIME_WAIT belongs to no process and says so.
TEST(ConnectionsWindow, ClosedRowsAreCountedApartAndTimeWaitHasNoProcess)
{
    TWindow w;
    auto pair = std::make_unique<TPair>();
    const int client = pair->ClientPort;
    const int service = pair->Listener.Port();
    w.Refresh();
    // The client closes first: its end waits in TIME_WAIT, owned by nobody.
    ::close(pair->Client);
    pair->Client = -1;
    ::close(pair->Server);
    pair->Server = -1;
    pair->Listener.Close();
    w.Refresh();
    int gone = 0;
    for (int r = 0; r < w->Model()->rowCount(); ++r)
        gone += w->Model()->ConditionAt(r) == TConnectionsModel::RowGone ? 1 : 0;
    ASSERT_GE(gone, 1);
    const QString count = Control<QLabel>(w.Window.data(), "CountLabel")->text();
    EXPECT_TRUE(count.startsWith(
        QStringLiteral("%1 endpoints (and %2 just closed)").arg(w->Model()->rowCount() - gone).arg(gone)))
        << count.toStdString();

    // The connection's old row (closed, marked) and its TIME_WAIT row, a new endpoint.
    int waiting = -1;
    for (int r = 0; r < w->Model()->rowCount(); ++r) {
        const TEndpoint& e = w->Model()->RowAt(r).Endpoint;
        if (e.LocalPort == client && e.RemotePort == service && e.Inode == 0)
            waiting = r;
    }
    ASSERT_GE(waiting, 0);
    const TConnectionRow& row = w->Model()->RowAt(waiting);
    EXPECT_EQ(row.Cells[ColState], QStringLiteral("TIME_WAIT"));
    EXPECT_EQ(row.Cells[ColProgram], QStringLiteral("(no process)"));
}

// Printed, the widest row fits the page: nothing is cut at the edge or wraps.
TEST(ConnectionsWindow, PrintedRowsFitThePageWidth)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed (Debian: poppler-utils)";
    QTemporaryDir dir;
    TConnectionsServices services;
    services.AskPrinter = [&](QWidget*) {
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setOutputFileName(dir.filePath(QStringLiteral("rows.pdf")));
        return printer;
    };
    TWindow w(services);
    // At the table's 9 points even the titles are wider than a portrait A4 page.
    TSocket s(SOCK_STREAM, "127.0.0.1");
    w.Refresh();
    QTest::mouseClick(Control<QToolButton>(w.Window.data(), "PrintButton"), Qt::LeftButton);
    QProcess text;
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), dir.filePath(QStringLiteral("rows.pdf")), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\n'));
    int titles = 0;
    for (const QString& line : lines)
        if (line.contains(QStringLiteral("Protocol"))) {
            ++titles;
            EXPECT_TRUE(line.contains(QStringLiteral("User"))) << line.toStdString();
        }
    EXPECT_EQ(titles, 1);
    // Every row is one printed line: as many lines start with a protocol as rows are shown.
    int rows = 0;
    for (const QString& line : lines)
        rows += line.trimmed().startsWith(QStringLiteral("TCP")) ||
                        line.trimmed().startsWith(QStringLiteral("UDP"))
                    ? 1
                    : 0;
    EXPECT_EQ(rows, w->Filter()->rowCount());
}
