// "Support Snapshot...": the menu item, the name to look up asked for, and the snapshot
// gathered on a worker whose result comes back to the output log through the hand-over queue.
#include "app/Main.h"
#include "app/SnapshotLookupDialog.h"

#include "net/Snapshot.h"
#include "version/VersionRecord.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>

void TForm1::AddSnapshotItem()
{
    // Next to "Who Holds Port...".
    QAction* item = AddCommandItem(QStringLiteral("Support Snapshot..."), QStringLiteral("SupportSnapshot1"));
    connect(item, &QAction::triggered, this, &TForm1::SupportSnapshot1Click);
}

void TForm1::SupportSnapshot1Click()
{
    // One snapshot at a time: a second click while one is gathered waits for that one.
    if (FSnapshotPending)
        return;
    if (FSnapshotWorker.joinable())
        FSnapshotWorker.join(); // the last one has handed over its result already
    // The name asked for starts as the last one of this session, else the address service's host.
    const QString last = FSnapshotLookupName.isEmpty()
                             ? QString::fromStdString(DefaultLookupName(FServices.PublicAddressUrl))
                             : FSnapshotLookupName;
    const auto refuse = [this](QWidget* Parent, const QString& Reason) {
        if (FServices.ShowError)
            FServices.ShowError(Parent, Reason);
    };
    TSnapshotLookupDialog dialog(last, refuse, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    FSnapshotLookupName = dialog.LookupName();
    FSnapshotPending = true;
    TSnapshotOptions options;
    options.PublicAddressUrl = FServices.PublicAddressUrl;
    options.LookupName = FSnapshotLookupName.toStdString();
    options.Version =
        TVersionInfo(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString()).FileVersion();
    FSnapshotWorker = std::thread([this, options] {
        TSnapshot snapshot = TakeSnapshot(options, FStopSnapshot);
        if (FStopSnapshot)
            return;
        FQueue.Post([this, snapshot = std::move(snapshot)] {
            FSnapshotPending = false;
            WriteSnapshot(FLogSink, snapshot);
            ScrollLogToStart();
        });
    });
}
