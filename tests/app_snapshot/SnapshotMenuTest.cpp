// "Support Snapshot..." in the real window's context and tray menu: the real QAction, the
// report in the output log once the worker hands it over, and the window closed while a
// snapshot is gathered. Each test runs in a network namespace of its own (loopback only):
// the snapshot pings gateways and looks names up, and nothing of that may leave.
#include "app/Main.h"
#include "controls/LogPane.h"
#include "support/Controls.h"
#include "support/OfflineWorld.h"

#include "Testbed.h"

#include <QAction>
#include <QMenu>
#include <QTest>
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

} // namespace

TEST(SnapshotMenu, ReportArrivesInTheLog)
{
    QUILLO_PRIVATE_NET_TEST();
    TWorld world;
    TForm1 form(Offline(world));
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

    Control<QAction>(form, "SupportSnapshot1")->trigger();
    // The worker gathers; the window thread is back at once.
    EXPECT_TRUE(form.SnapshotPending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.SnapshotPending(); }, 20000));
    const QStringList lines = LogLines(form);
    ASSERT_GE(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Support snapshot of "))) << lines[0].toStdString();
    EXPECT_EQ(lines[1],
              QStringLiteral("No default route: nothing beyond the local networks can be reached."));
    EXPECT_TRUE(lines.contains(QStringLiteral("Listening endpoints:")));
    EXPECT_TRUE(world.Errors.isEmpty());
}

TEST(SnapshotMenu, ClosingWhileASnapshotIsGathered)
{
    QUILLO_PRIVATE_NET_TEST();
    TWorld world;
    for (int round = 0; round < 3; ++round) {
        auto form = std::make_unique<TForm1>(Offline(world));
        Control<QAction>(*form, "SupportSnapshot1")->trigger();
        ASSERT_TRUE(form->SnapshotPending());
        // The window goes with the worker under way (or its answer posted, not yet shown).
        if (round > 0)
            QTest::qWait(round * 20);
        form.reset();
    }
}
