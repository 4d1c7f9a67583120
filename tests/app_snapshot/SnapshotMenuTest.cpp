// "Support Snapshot..." in the real window's context and tray menu: the real QAction, its
// dialog typed into and clicked, the report in the output log once the worker hands it
// over, and the window closed while a snapshot is gathered. Each test runs in a network namespace of its own
// (loopback only): the snapshot pings gateways and looks names up, and nothing of that may leave.
#include "app/Main.h"
#include "controls/LogPane.h"
#include "support/Controls.h"
#include "support/LocalHttpsServer.h"
#include "support/OfflineWorld.h"

#include "Testbed.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace
{

TForm1Services Offline(TWorld& World)
{
    TForm1Services s = World.Services();
    // Nothing listens on port 1 of loopback: the fetch fails at once.
    s.PublicAddressUrl = "https://127.0.0.1:1/";
    return s;
}

QStringList LogLines(TForm1& Form)
{
    QStringList lines;
    auto* log = Control<TLogPane>(Form, "Memo1");
    for (int i = 0; i < log->LineCount(); ++i)
        lines << log->LineText(i);
    return lines;
}

bool AskThroughMenu(TForm1& Form, const std::function<void(QDialog&)>& Answer)
{
    return ::AskThroughMenu(Form, "SupportSnapshot1", Answer);
}

// Replaces the name in the dialog by Name, typed, and clicks OK or Cancel.
void TypeName(QDialog& Dialog, const QString& Name, const char* Button = "SnapshotOkButton")
{
    auto* edit = Control<QLineEdit>(Dialog, "SnapshotLookupEdit");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, Name);
    QTest::mouseClick(Control<QPushButton>(Dialog, Button), Qt::LeftButton);
}

void AcceptAsItIs(QDialog& Dialog)
{
    QTest::mouseClick(Control<QPushButton>(Dialog, "SnapshotOkButton"), Qt::LeftButton);
}

} // namespace

TEST(SnapshotMenu, ReportArrivesInTheLog)
{
    QUILLO_PRIVATE_NET_TEST();
    // The address service is the local HTTPS server in this namespace, trusted through its CA.
    TLocalHttpsServer server;
    ASSERT_TRUE(server.Ready()) << server.StartError();
    setenv("QUILLO_CA_FILE", server.CaFile().c_str(), 1);
    TWorld world;
    TForm1Services services = Offline(world);
    services.PublicAddressUrl = server.Url("ok");
    TForm1 form(services);
    const QList<QAction*> actions = form.PopupMenu1()->actions();
    int holder = -1, snapshot = -1, close = -1;
    for (int i = 0; i < actions.size(); ++i) {
        const QString name = actions[i]->objectName();
        holder = name == QLatin1String("WhoHoldsPort1") ? i : holder;
        snapshot = name == QLatin1String("SupportSnapshot1") ? i : snapshot;
        close = name == QLatin1String("Close1") ? i : close;
    }
    ASSERT_GE(snapshot, 0);
    EXPECT_EQ(actions[snapshot]->text(), QStringLiteral("Support Snapshot..."));
    EXPECT_EQ(snapshot, holder + 1);
    EXPECT_LT(snapshot, close);

    // The dialog starts with the address service's host; the name typed is looked up.
    QString offered;
    ASSERT_TRUE(AskThroughMenu(form, [&](QDialog& d) {
        offered = Control<QLineEdit>(d, "SnapshotLookupEdit")->text();
        TypeName(d, QStringLiteral("localhost"));
    }));
    EXPECT_EQ(offered, QStringLiteral("127.0.0.1"));
    // The worker gathers; the window thread is back at once.
    EXPECT_TRUE(form.SnapshotPending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.SnapshotPending(); }, 20000));
    const QStringList lines = LogLines(form);
    ASSERT_GE(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Support snapshot of "))) << lines[0].toStdString();
    EXPECT_EQ(lines[1],
              QStringLiteral("No default route: nothing beyond the local networks can be reached."));
    EXPECT_TRUE(lines.contains(QStringLiteral("Listening endpoints:")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Public address:\t1.2.3.4")));
    EXPECT_TRUE(lines.filter(QStringLiteral("No public address")).isEmpty());
    // localhost comes from the hosts file: no packet leaves, and the lookup works.
    const QStringList lookup = lines.filter(QStringLiteral("Lookup of "));
    ASSERT_EQ(lookup.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lookup[0].startsWith(QStringLiteral("Lookup of localhost:\t"))) << lookup[0].toStdString();
    EXPECT_TRUE(lookup[0].contains(QStringLiteral("127.0.0.1"))) << lookup[0].toStdString();
    EXPECT_TRUE(world.Errors.isEmpty());

    // The next time the dialog offers the name of the last snapshot; Cancel does nothing.
    ASSERT_TRUE(AskThroughMenu(form, [&](QDialog& d) {
        offered = Control<QLineEdit>(d, "SnapshotLookupEdit")->text();
        QTest::mouseClick(Control<QPushButton>(d, "SnapshotCancelButton"), Qt::LeftButton);
    }));
    EXPECT_EQ(offered, QStringLiteral("localhost"));
    EXPECT_FALSE(form.SnapshotPending());
    EXPECT_EQ(LogLines(form), lines);
}

// A name the resolver may not be handed is refused with the reason, and the dialog stays
// open with the text as typed; a good name then goes through.
TEST(SnapshotMenu, RefusesABadNameAndKeepsTheDialog)
{
    QUILLO_PRIVATE_NET_TEST();
    TWorld world;
    TForm1 form(Offline(world));
    form.AppendLogLine(QStringLiteral("kept"));
    struct TCase {
        QString Typed;
        QString Reason;
    };
    const TCase cases[] = {
        {QStringLiteral("two words"),
         QStringLiteral("The name to look up holds a blank or a control character.")},
        {QString(), QStringLiteral("No name to look up was given.")},
        {QString(254, QLatin1Char('a')),
         QStringLiteral("The name to look up is longer than 253 characters.")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        world.Errors.clear();
        bool stayed = false;
        QString kept;
        ASSERT_TRUE(AskThroughMenu(form, [&](QDialog& d) {
            TypeName(d, c.Typed);
            stayed = d.isVisible();
            kept = Control<QLineEdit>(d, "SnapshotLookupEdit")->text();
            QTest::mouseClick(Control<QPushButton>(d, "SnapshotCancelButton"), Qt::LeftButton);
        }));
        EXPECT_TRUE(stayed);
        EXPECT_EQ(kept, c.Typed);
        EXPECT_EQ(world.Errors, QStringList{c.Reason});
        EXPECT_FALSE(form.SnapshotPending());
    }
    EXPECT_EQ(LogLines(form), QStringList{QStringLiteral("kept")});

    // Blanks around a pasted name are no part of it.
    world.Errors.clear();
    ASSERT_TRUE(AskThroughMenu(form, [](QDialog& d) { TypeName(d, QStringLiteral("  localhost ")); }));
    EXPECT_TRUE(world.Errors.isEmpty()) << world.Errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.SnapshotPending(); }, 20000));
    EXPECT_EQ(LogLines(form).filter(QStringLiteral("Lookup of localhost:\t")).size(), 1);
}

TEST(SnapshotMenu, ClosingWhileASnapshotIsGathered)
{
    QUILLO_PRIVATE_NET_TEST();
    TWorld world;
    for (int round = 0; round < 3; ++round) {
        auto form = std::make_unique<TForm1>(Offline(world));
        ASSERT_TRUE(AskThroughMenu(*form, AcceptAsItIs));
        ASSERT_TRUE(form->SnapshotPending());
        // The window goes with the worker under way (or its answer posted, not yet shown).
        if (round > 0)
            QTest::qWait(round * 20);
        form.reset();
    }
}
