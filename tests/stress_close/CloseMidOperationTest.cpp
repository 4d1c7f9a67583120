// The window closed and destroyed in the middle of everything it can have running at once:
// a range scan, a port scan, a ping whose name lookup is still on its thread, and the
// system report with its child program. Many rounds in one process, closing at shifting
// moments: nothing crashes (the sanitizer build checks every access), no thread and no
// widget outlives its round, and under LeakSanitizer nothing leaks.
#include "app/Main.h"
#include "controls/IPAddressEdit.h"
#include "controls/ValidateEdit.h"
#include "support/Controls.h"
#include <QPushButton>

#include "net/CommandFlows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define QUILLO_HAS_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define QUILLO_HAS_LSAN 1
#endif
#endif

namespace
{
// The process's threads by name, less Qt's global pool: its idle threads are Qt's to
// keep (they expire after half a minute) and run nothing of ours.
QStringList Threads()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        const QString name =
            comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : id;
        if (name != QLatin1String("Thread (pooled)"))
            names << name;
    }
    return names;
}
int ThreadCount()
{
    return int(Threads().size());
}

TForm1Services Offline()
{
    TForm1Services s = TForm1Services::System();
    s.InternetConnected = [] { return false; };
    s.GetLocalHostInfo = [](std::string&, std::string&, std::string&) { return false; };
    s.GetPublicAddress = [](const std::string&) { return std::string("error"); };
    s.ShowError = [](QWidget*, const QString&) {};
    s.TrayAvailable = [] { return false; };
    return s;
}

// One round: everything started, then the window closes after CloseAfter ms, from inside
// the system report's wait for its child.
void Round(int CloseAfter)
{
    auto form = std::make_unique<TForm1>(Offline());
    form->show();
    Control<TIPAddressEdit>(*form, "Edit7")->SetText("127.0.0.0");
    Control<TIPAddressEdit>(*form, "Edit8")->SetText("127.0.0.255");
    QTest::mouseClick(Control<QPushButton>(*form, "StartIpScanButton"), Qt::LeftButton);
    Control<TValidateEdit>(*form, "Edit5")->SetEditText(QStringLiteral("40000"));
    Control<TValidateEdit>(*form, "Edit6")->SetEditText(QStringLiteral("40400"));
    Control<QPushButton>(*form, "ScanForPortsButton")->setEnabled(true);
    QTest::mouseClick(Control<QPushButton>(*form, "ScanForPortsButton"), Qt::LeftButton);
    Control<TIPAddressEdit>(*form, "Edit4")->SetText("127.0.0.1");
    QTest::mouseClick(Control<QPushButton>(*form, "PingBtn"), Qt::LeftButton);
    ASSERT_NE(form->PingFlow(), nullptr);
    form->PingFlow()->Start("localhost"); // a name: finishes on its own thread, later
    TForm1* f = form.get();
    QTimer::singleShot(CloseAfter, f, [f] { f->close(); });
    QTest::mouseClick(Control<QPushButton>(*form, "IPConfigButton"), Qt::LeftButton);
    form->close();
    form.reset();
}
} // namespace

TEST(CloseMidOperation, ManyRoundsLeaveNothingBehind)
{
    const int rounds = qEnvironmentVariableIsSet("QUILLO_STRESS_ROUNDS")
                           ? qEnvironmentVariableIntValue("QUILLO_STRESS_ROUNDS")
                           : 1000;
    Round(0);
    ASSERT_FALSE(HasFatalFailure());
    QTest::qWait(50);
    const int threads = ThreadCount();
    const int widgets = int(QApplication::allWidgets().size());

    for (int i = 1; i < rounds; ++i) {
        Round(i % 7);
        ASSERT_FALSE(HasFatalFailure()) << "round " << i;
    }

    // Lookups still on their threads end by themselves; their reports find no window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ThreadCount() <= threads; }, 20000))
        << Threads().join(QLatin1Char(' ')).toStdString() << "; " << threads << " after the first round";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_LE(int(QApplication::allWidgets().size()), widgets);
#ifdef QUILLO_HAS_LSAN
    // Only when the run asked for leak detection (ASAN_OPTIONS detect_leaks=1).
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}
