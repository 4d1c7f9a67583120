#include "net/ConsoleCommand.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;
const std::string Fffd = "\xEF\xBF\xBD";

// Runs a small shell script as the child (the script text is ours, never typed by a user).
struct TCapture {
    Lines All;
    int Chunks = 0;
    TConsoleRun Run;
};

TCapture Capture(const std::string& Script, const TConsolePump& Pump = {})
{
    TCapture c;
    c.Run = RunConsoleCommand(
        {"sh", "-c", Script},
        [&](const Lines& L) {
            ++c.Chunks;
            c.All.insert(c.All.end(), L.begin(), L.end());
        },
        Pump);
    return c;
}
} // namespace

TEST(ConsoleText, DecodesUtf8AndReplacesWhatIsNotText)
{
    struct {
        std::string In, Out;
    } cases[] = {
        {"plain", "plain"},
        {"Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {std::string("a\0b", 3), "a" + Fffd + "b"},
        {"\xFFok", Fffd + "ok"},                         // byte that never starts a sequence
        {"\xC3", Fffd},                                  // sequence cut at the end
        {"\xE2\x82x", Fffd + "x"},                       // cut short: one replacement for both bytes
        {"\xC0\xAF", Fffd + Fffd},                       // overlong
        {"\xED\xA0\x80", Fffd + Fffd + Fffd},            // surrogate
        {"\xF4\x90\x80\x80", Fffd + Fffd + Fffd + Fffd}, // above U+10FFFF
        {"\x80\x80", Fffd + Fffd},                       // lone continuation bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeConsoleText(c.In), c.Out) << c.In;
}

TEST(ConsoleText, LinesSplitAcrossReadsComeOutWhole)
{
    TConsoleLineSplitter s;
    Lines out;
    s.Feed("one\r\ntw", out);
    EXPECT_EQ(out, (Lines{"one"}));
    s.Feed("o\n\nGr\xC3", out);
    s.Feed("\xBC\xC3\x9F\x65", out); // a character split between two reads stays one character
    EXPECT_EQ(out, (Lines{"one", "two", ""}));
    s.Finish(out);
    EXPECT_EQ(out, (Lines{"one", "two", "", "Gr\xC3\xBC\xC3\x9F\x65"}));
    s.Finish(out);
    EXPECT_EQ(out.size(), 4u);
}

TEST(ConsoleCommand, ShortOutputsComeOutAsTheChildWroteThem)
{
    struct {
        const char* Name;
        std::string Script;
        Lines Expected;
    } cases[] = {
        {"three lines in one burst", "printf 'a\\nb\\nc\\n'", {"a", "b", "c"}},
        {"line split over two writes", "printf 'hel'; sleep 0.3; printf 'lo\\nworld\\n'", {"hello", "world"}},
        {"stderr interleaved",
         "echo out1; echo err1 >&2; echo out2; echo err2 >&2",
         {"out1", "err1", "out2", "err2"}},
        {"NUL in the middle", "printf 'ab\\000cd\\nnext\\n'", {"ab" + Fffd + "cd", "next"}},
        {"invalid UTF-8", "printf '\\377ok\\n'", {Fffd + "ok"}},
        {"last line without a break", "printf 'first\\nno newline'", {"first", "no newline"}},
        {"empty lines kept", "printf '\\n\\nx\\n'", {"", "", "x"}},
        {"stdin is empty", "cat; read x || echo eof", {"eof"}},
    };
    for (const auto& c : cases) {
        const TCapture got = Capture(c.Script);
        EXPECT_TRUE(got.Run.Started) << c.Name;
        EXPECT_EQ(got.Run.ExitCode, 0) << c.Name;
        EXPECT_EQ(got.All, c.Expected) << c.Name;
    }
}

TEST(ConsoleCommand, ThreeLinesInOneBurstAreOneChunkWithoutAnExtraEmptyLine)
{
    const TCapture got = Capture("printf 'a\\nb\\nc\\n'");
    EXPECT_EQ(got.All, (Lines{"a", "b", "c"}));
    EXPECT_EQ(got.Chunks, 1);
}

// Far more than one pipe's worth, written as fast as possible by a child that ends at
// once: every line arrives, in order, also what was still in the pipe at the child's end.
TEST(ConsoleCommand, OneMegabyteNothingLost)
{
    const TCapture got = Capture("seq 1 150000");
    ASSERT_EQ(got.All.size(), 150000u);
    for (std::size_t i = 0; i < got.All.size(); ++i)
        ASSERT_EQ(got.All[i], std::to_string(i + 1));

    // 60000 bytes on one line, left in the pipe when the child ends.
    const TCapture big = Capture("head -c 60000 /dev/zero | tr '\\0' x; echo; echo end");
    ASSERT_EQ(big.All.size(), 2u);
    EXPECT_EQ(big.All[0], std::string(60000, 'x'));
    EXPECT_EQ(big.All[1], "end");
}

TEST(ConsoleCommand, MissingProgramAddsNothing)
{
    for (const std::string& program :
         {std::string("quillo-no-such-program"), std::string("/nonexistent/dir/prog")}) {
        int calls = 0;
        const TConsoleRun run = RunConsoleCommand({program, "x"}, [&](const Lines&) { ++calls; });
        EXPECT_FALSE(run.Started) << program;
        EXPECT_EQ(run.StartError, ENOENT) << program;
        EXPECT_EQ(calls, 0) << program;
    }
    EXPECT_FALSE(RunConsoleCommand({}, {}).Started);
}

TEST(ConsoleCommand, ExitCodeIsReported)
{
    EXPECT_EQ(Capture("echo x; exit 3").Run.ExitCode, 3);
    EXPECT_EQ(Capture("kill -TERM $$").Run.ExitCode, 128 + 15);
}

// While the first capture waits on its child, the pump starts a second one: it runs to
// its end inside, and the first still delivers everything afterwards. The first child
// only goes on once the second has run (it waits for the file the second one makes).
TEST(ConsoleCommand, SecondCaptureStartedWhileTheFirstRuns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string flag = dir.filePath("second-ran").toStdString();
    Lines order;
    bool started = false;
    TConsoleRun inner;
    const auto collect = [&](const Lines& L) { order.insert(order.end(), L.begin(), L.end()); };
    const TConsoleRun outer = RunConsoleCommand(
        {"sh", "-c",
         "echo first-a; i=0; while [ ! -e \"$1\" ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done; echo "
         "first-b",
         "sh", flag},
        collect, [&] {
            if (started || order.empty())
                return;
            started = true;
            inner = RunConsoleCommand(
                {"sh", "-c", "echo second-a; echo second-b >&2; touch \"$1\"", "sh", flag}, collect);
        });
    EXPECT_TRUE(outer.Started);
    EXPECT_TRUE(inner.Started);
    EXPECT_EQ(order, (Lines{"first-a", "second-a", "second-b", "first-b"}));
}

// The caller's event loop keeps running while the child sleeps.
TEST(ConsoleCommand, TimerFiresWhileTheChildSleeps)
{
    bool running = false;
    bool firedWhileRunning = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] { firedWhileRunning = running; });
    timer.start(50);
    running = true;
    const TCapture got = Capture("sleep 0.5; echo done", [] { QCoreApplication::processEvents(); });
    running = false;
    EXPECT_TRUE(firedWhileRunning);
    EXPECT_EQ(got.All, (Lines{"done"}));
}
