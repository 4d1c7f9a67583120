#include "app/Main.h"
#include "controls/LogPane.h"
#include "support/Controls.h"
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "net/ConsoleCommand.h"
#include "net/NetworkReport.h"

#include <QRegularExpression>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
// A window that stays offline at start-up: no refresh, no fetch, no message boxes.
TForm1Services OfflineServices(QStringList& Errors)
{
    TForm1Services s;
    s.InternetConnected = [] { return false; };
    s.GetLocalHostInfo = [](std::string&, std::string&, std::string&) { return false; };
    s.GetPublicAddress = [](const std::string&) { return std::string("error"); };
    s.ShowError = [&Errors](QWidget*, const QString& Text) { Errors << Text; };
    s.TrayAvailable = [] { return false; };
    return s;
}

QStringList LogLines(TForm1& Form)
{
    QStringList lines;
    for (int i = 0; i < Control<TLogPane>(Form, "Memo1")->LineCount(); ++i)
        lines << Control<TLogPane>(Form, "Memo1")->LineText(i);
    return lines;
}

// Sets PATH for the scope of one test and puts the old one back.
class TPathOverride
{
  public:
    explicit TPathOverride(const char* Path) : FOld(qgetenv("PATH")) { qputenv("PATH", Path); }
    ~TPathOverride() { qputenv("PATH", FOld); }

  private:
    QByteArray FOld;
};

struct TLookupWindow : ::testing::Test {
    QStringList Errors;
    TForm1 Form{OfflineServices(Errors)};

    QStringList LookUp(const QString& Text)
    {
        Control<QLineEdit>(Form, "Edit10")->setText(Text);
        QTest::mouseClick(Control<QPushButton>(Form, "DnsToIp"), Qt::LeftButton);
        return LogLines(Form);
    }
};
} // namespace

TEST_F(TLookupWindow, DnsToIpWritesOneSentence)
{
    // Names are looked up as typed; .invalid never resolves anywhere.
    struct {
        QString Typed, Answer;
    } cases[] = {
        {"localhost", "127.0.0.1"},
        {" localhost", "Error in Name"},
        {"nosuchhost.invalid", "Error in Name"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LookUp(c.Typed), QStringList{"Ip Address for " + c.Typed + " Is >> " + c.Answer})
            << c.Typed.toStdString();
    EXPECT_EQ(Control<QLineEdit>(Form, "Edit10")->text(), "nosuchhost.invalid");
    EXPECT_TRUE(Errors.isEmpty());
}

// An address gives the name registered for it, not an address.
TEST_F(TLookupWindow, DnsToIpOfAnAddressGivesItsName)
{
    const QStringList log = LookUp("127.0.0.1");
    ASSERT_EQ(log.size(), 1);
    const QString prefix = "Ip Address for 127.0.0.1 Is >> ";
    ASSERT_TRUE(log[0].startsWith(prefix)) << log[0].toStdString();
    const QString name = log[0].mid(prefix.size());
    EXPECT_FALSE(name.isEmpty());
    EXPECT_NE(name, "Error in Name");
    EXPECT_FALSE(QRegularExpression("^[0-9.]+$").match(name).hasMatch()) << name.toStdString();
}

TEST_F(TLookupWindow, EmptyEditDoesNothing)
{
    Form.SetLogText("earlier result");
    EXPECT_EQ(LookUp(""), QStringList{"earlier result"});
}

TEST_F(TLookupWindow, IpConfigShowsTheSystemReportFromItsFirstLine)
{
    Form.SetLogText("earlier result");
    QTest::mouseClick(Control<QPushButton>(Form, "IPConfigButton"), Qt::LeftButton);
    QStringList first = LogLines(Form);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first[0], "earlier result");
    EXPECT_TRUE(first[0].startsWith("1: lo:")) << first[0].toStdString();
    EXPECT_TRUE(first.filter("inet 127.0.0.1/8").size() == 1);
    // Shown from its start with nothing selected.
    EXPECT_EQ(Control<TLogPane>(Form, "Memo1")->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(Control<TLogPane>(Form, "Memo1")->HasSelection());

    // The same lines the programs print, with no empty line added between chunks.
    QStringList expected;
    RunNetworkReport([&](const std::vector<std::string>& Lines) {
        for (const auto& l : Lines)
            expected << QString::fromStdString(l);
    });
    EXPECT_EQ(first.size(), expected.size());
    EXPECT_EQ(first.filter(QRegularExpression("^\\d+: ")), expected.filter(QRegularExpression("^\\d+: ")));

    // Twice in a row: only the second report.
    QTest::mouseClick(Control<QPushButton>(Form, "IPConfigButton"), Qt::LeftButton);
    EXPECT_EQ(LogLines(Form).filter(QRegularExpression("^1: lo:")).size(), 1);
}

TEST_F(TLookupWindow, IpConfigWithoutTheIpProgramSaysSoInOneLine)
{
    TPathOverride path("/nonexistent-quillo-path");
    QTest::mouseClick(Control<QPushButton>(Form, "IPConfigButton"), Qt::LeftButton);
    EXPECT_EQ(LogLines(Form), QStringList{NetworkReportMissingText});
    EXPECT_TRUE(Errors.isEmpty());
}

// quillo-cli prints the same lines; its exit code says whether there was an answer.
TEST(CliLookup, VerbsPrintTheWindowsLines)
{
    struct {
        std::vector<std::string> Args;
        std::vector<std::string> Lines;
        int Exit;
    } cases[] = {
        {{"lookup", "localhost"}, {"Ip Address for localhost Is >> 127.0.0.1"}, 0},
        {{"lookup", " localhost"}, {"Ip Address for  localhost Is >> Error in Name"}, 1},
        {{"lookup", "nosuchhost.invalid"}, {"Ip Address for nosuchhost.invalid Is >> Error in Name"}, 1},
        {{"lookup", ""}, {"There is no name or address to look up."}, 2},
        {{"lookup"}, {"Usage: quillo-cli lookup NAME-OR-ADDRESS"}, 2},
        {{"--version"}, {"quillo-cli " QUILLO_VERSION}, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{QUILLO_CLI_PATH};
        argv.insert(argv.end(), c.Args.begin(), c.Args.end());
        std::vector<std::string> lines;
        const TConsoleRun run = RunConsoleCommand(
            argv, [&](const std::vector<std::string>& L) { lines.insert(lines.end(), L.begin(), L.end()); });
        ASSERT_TRUE(run.Started);
        EXPECT_EQ(lines, c.Lines) << c.Args[0];
        EXPECT_EQ(run.ExitCode, c.Exit) << c.Args[0];
    }
}

TEST(CliLookup, IpConfigPrintsTheReportOrOneLineWithoutIp)
{
    std::vector<std::string> lines;
    const auto collect = [&](const std::vector<std::string>& L) {
        lines.insert(lines.end(), L.begin(), L.end());
    };
    TConsoleRun run = RunConsoleCommand({QUILLO_CLI_PATH, "ipconfig"}, collect);
    EXPECT_EQ(run.ExitCode, 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("1: lo:", 0), 0u) << lines[0];

    lines.clear();
    TPathOverride path("/nonexistent-quillo-path");
    run = RunConsoleCommand({QUILLO_CLI_PATH, "ipconfig"}, collect);
    EXPECT_EQ(run.ExitCode, 4); // a failure of the system, not a negative answer
    EXPECT_EQ(lines, std::vector<std::string>{NetworkReportMissingText});
}
