// The same inputs through the window and through quillo-cli give the same lines: ping,
// range, lookup, All Ports, Find and the port scan. The window's real buttons are
// clicked and its panes read; quillo-cli runs as a real child. Loopback only.
#include "Testbed.h"
#include "app/Main.h"
#include "controls/IPAddressEdit.h"
#include "controls/LogPane.h"
#include "controls/ValidateEdit.h"
#include "net/Ipv4Text.h"
#include "net_tcp/LoopbackSockets.h"
#include "scan/TestThread1.h"
#include "scan/TestThread2.h"
#include "support/CliRun.h"
#include "support/Controls.h"
#include "support/OfflineWorld.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

std::vector<std::string> LogLines(TForm1& Form)
{
    const auto* log = Control<TLogPane>(Form, "Memo1");
    std::vector<std::string> lines;
    for (int i = 0; i < log->LineCount(); ++i)
        lines.push_back(log->LineText(i).toStdString());
    return lines;
}

std::vector<std::string> SplitLines(const std::string& Out)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < Out.size()) {
        auto end = Out.find('\n', start);
        if (end == std::string::npos)
            end = Out.size();
        lines.push_back(Out.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Round trip times differ from one ping to the next.
std::vector<std::string> WithoutTimes(std::vector<std::string> Lines)
{
    for (auto& line : Lines)
        line = std::regex_replace(line, std::regex(" in \\d+ msecs"), " in N msecs");
    return Lines;
}

void Click(TForm1& Form, const char* Button)
{
    QTest::mouseClick(Control<QPushButton>(Form, Button), Qt::LeftButton);
}

// A copy of the port holder under a name of the test's choosing: it listens on
// 127.0.0.1, connects to itself twice and holds its sockets until its standard input ends.
class THolder
{
  public:
    THolder(const QString& Path)
    {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string path = QFile::encodeName(Path).toStdString();
        char* argv[] = {path.data(), nullptr};
        if (posix_spawn(&FPid, path.c_str(), &actions, nullptr, argv, environ) != 0)
            FPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        FIn = in[1];
        // The holder's first line: its ports, once it holds them.
        char buffer[128];
        std::string line;
        ssize_t n;
        while (line.find('\n') == std::string::npos && (n = read(out[0], buffer, sizeof buffer)) > 0)
            line.append(buffer, std::size_t(n));
        close(out[0]);
        ListenPort = std::atoi(line.c_str());
    }
    ~THolder()
    {
        if (FIn >= 0)
            close(FIn); // the holder ends when its input ends
        if (FPid > 0)
            waitpid(FPid, nullptr, 0);
    }
    THolder(const THolder&) = delete;
    THolder& operator=(const THolder&) = delete;
    bool Ready() const { return FPid > 0 && ListenPort > 0; }
    int ListenPort = 0;

  private:
    pid_t FPid = -1;
    int FIn = -1;
};

class TSameLines : public ::testing::Test
{
  protected:
    TWorld World;
    TForm1 Form{World.Services()};
};

} // namespace

TEST_F(TSameLines, Ping)
{
    QUILLO_ICMP_TEST();
    // Blanks around the parts: the window's fields hold the parts without them.
    for (const char* typed : {"127.0.0.1", " 127.0.0.1"}) {
        Control<TIPAddressEdit>(Form, "Edit4")->SetText(QString::fromLatin1(typed));
        Click(Form, "PingBtn");
        const std::vector<std::string> window = WithoutTimes(LogLines(Form));
        const TCliRun cli = RunCli({"ping", typed});
        EXPECT_EQ(cli.ExitCode, 0) << cli.Err;
        EXPECT_EQ(WithoutTimes(SplitLines(cli.Out)), window) << typed;
        EXPECT_EQ(window.size(), 4u) << typed;
    }
}

TEST_F(TSameLines, Range)
{
    QUILLO_ICMP_TEST();
    Control<TIPAddressEdit>(Form, "Edit7")->SetText(QStringLiteral("127.0.0.1"));
    Control<TIPAddressEdit>(Form, "Edit8")->SetText(QStringLiteral("127.0.0.3"));
    Click(Form, "StartIpScanButton");
    ASSERT_NE(Form.RangeScanWorker(), nullptr);
    Form.Queue().WaitForThread(Form.RangeScanWorker());
    const std::vector<std::string> window = LogLines(Form);
    const TCliRun cli = RunCli({"range", "127.0.0.1", "127.0.0.3"});
    EXPECT_EQ(cli.ExitCode, 0) << cli.Err;
    EXPECT_EQ(SplitLines(cli.Out), window);
    EXPECT_EQ(window, (std::vector<std::string>{"Testing For Range of IP", "", "Test Ip  127.0.0.1  Ok",
                                                "Test Ip  127.0.0.2  Ok", "Test Ip  127.0.0.3  Ok"}));
}

TEST_F(TSameLines, Lookup)
{
    for (const char* text : {"localhost", "127.0.0.1", "no-such-name.invalid"}) {
        Control<QLineEdit>(Form, "Edit10")->setText(QString::fromLatin1(text));
        Click(Form, "DnsToIp");
        const TCliRun cli = RunCli({"lookup", text});
        EXPECT_EQ(SplitLines(cli.Out), LogLines(Form)) << text;
        EXPECT_EQ(cli.ExitCode, LogLines(Form).back().ends_with(">> Error in Name") ? 1 : 0) << text;
    }
}

// Programs whose names differ only in case and accents: All Ports lists their rows in
// the same order in the window and in quillo-cli, and Find gives the same lines.
TEST_F(TSameLines, AllPortsAndFind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList names = {QStringLiteral("quillo-b"), QStringLiteral("Quillo-a"),
                               QStringLiteral("quillo-á"), QStringLiteral("quillo-A"),
                               QStringLiteral("quillo-a")};
    std::vector<std::unique_ptr<THolder>> holders;
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        ASSERT_TRUE(QFile::copy(QStringLiteral(PORT_HOLDER_PATH), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        holders.push_back(std::make_unique<THolder>(path));
        ASSERT_TRUE(holders.back()->Ready()) << name.toStdString();
    }
    std::set<std::string> ours;
    for (const QString& name : names)
        ours.insert(name.toStdString());

    Click(Form, "Button3");
    std::vector<std::string> window;
    const QTreeWidget* list = Control<QTreeWidget>(Form, "ListView1");
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (ours.count(item->text(0).toStdString()))
            window.push_back(
                (QStringList{item->text(0), item->text(1), item->text(2), item->text(3), item->text(4)})
                    .join(QLatin1Char('\t'))
                    .toStdString());
    }
    const TCliRun cli = RunCli({"ports"});
    EXPECT_EQ(cli.ExitCode, 0) << cli.Err;
    std::vector<std::string> terminal;
    for (const std::string& line : SplitLines(cli.Out))
        if (ours.count(line.substr(0, line.find('\t'))))
            terminal.push_back(line);
    // Five rows each: the listener and both ends of its two connections to itself.
    EXPECT_EQ(window.size(), 5 * names.size());
    EXPECT_EQ(terminal, window);

    // Find matches names in any ASCII case mix: "quillo-a" finds three of the holders.
    for (const char* name : {"quillo-a", "quillo-á", "quillo-none"}) {
        Control<QLineEdit>(Form, "Edit9")->setText(QString::fromUtf8(name));
        Click(Form, "Button4");
        std::vector<std::string> pane =
            SplitLines(Control<QPlainTextEdit>(Form, "Memo3")->toPlainText().toStdString());
        const TCliRun found = RunCli({"find", name});
        EXPECT_EQ(SplitLines(found.Out), pane) << name;
        EXPECT_EQ(found.ExitCode, pane == std::vector<std::string>{"No ports Found"} ? 1 : 0) << name;
    }
}

TEST_F(TSameLines, PortScan)
{
    TLoopbackSockets sockets;
    const int listener = sockets.Listen("127.0.0.1");
    const std::uint16_t port = TLoopbackSockets::LocalPort(listener);
    const auto client = sockets.Connect(listener);
    const std::uint16_t clientPort = TLoopbackSockets::LocalPort(client.first);
    const QString from = QString::number(std::min(port, clientPort));
    const QString to = QString::number(std::max(port, clientPort));
    Control<TIPAddressEdit>(Form, "Edit1")->SetText(QStringLiteral("127.0.0.1"));
    Control<QRadioButton>(Form, "RadioButton1")->setChecked(true);
    Control<TValidateEdit>(Form, "Edit5")->SetEditText(from);
    Control<TValidateEdit>(Form, "Edit6")->SetEditText(to);
    for (const char* choice : {"All", "RadioButton4", "RadioButton5"}) {
        Control<QRadioButton>(Form, choice)->setChecked(true);
        Click(Form, "ScanForPortsButton");
        ASSERT_NE(Form.PortScanWorker(), nullptr);
        Form.Queue().WaitForThread(Form.PortScanWorker());
        const std::vector<std::string> window = LogLines(Form);
        const std::string cliChoice = std::string(choice) == "All"            ? "all"
                                      : std::string(choice) == "RadioButton4" ? "open"
                                                                              : "close";
        const TCliRun cli = RunCli({"portscan", "--from", from.toStdString(), "--to", to.toStdString(),
                                    "--choice", cliChoice, "--address", "127.0.0.1"});
        EXPECT_EQ(cli.ExitCode, 0) << cli.Err;
        // Other processes' sockets (other tests run beside this one) may fall inside the
        // range and come or go between the two scans: only the heading and this test's own
        // rows are compared.
        const auto own = [&](const std::vector<std::string>& Lines) {
            std::vector<std::string> kept;
            for (std::size_t i = 0; i < Lines.size(); ++i)
                if (i < 2 || Lines[i].find("\t  port " + std::to_string(port) + "\t") != std::string::npos ||
                    Lines[i].find("\t  port " + std::to_string(clientPort) + "\t") != std::string::npos)
                    kept.push_back(Lines[i]);
            return kept;
        };
        EXPECT_EQ(own(SplitLines(cli.Out)), own(window)) << choice;
        EXPECT_GE(own(window).size(), 2u) << choice;
    }
}

// quillo-cli info shows an address as the window's address field shows it after the
// same text is written into it.
TEST_F(TSameLines, AddressFieldReading)
{
    auto* field = Control<TIPAddressEdit>(Form, "Edit3");
    for (const char* text :
         {"1.2.3.4", "1. 2.3.4", "1.2.3.4\n", " 10.0.0.5 ", "error", "", "1.2.3.4.5", "+7.08.-1.300",
          "1 .2.3.4", "256.257.258.259", "1.2", "99999999999.1.1.1", "\t1.2.3.4\r\n"}) {
        field->SetText(QStringLiteral("9.9.9.9"));
        field->SetText(QString::fromLatin1(text));
        EXPECT_EQ(AddressFieldText(text), field->Text().toStdString()) << '"' << text << '"';
    }
}
