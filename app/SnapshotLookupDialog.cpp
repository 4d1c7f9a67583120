#include "app/SnapshotLookupDialog.h"

#include "net/Snapshot.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TSnapshotLookupDialog::TSnapshotLookupDialog(
    const QString& Name, std::function<void(QWidget* Parent, const QString& Reason)> Refuse, QWidget* parent)
    : QDialog(parent), FRefuse(std::move(Refuse))
{
    setObjectName(QStringLiteral("SnapshotLookupDialog"));
    setWindowTitle(QStringLiteral("Support Snapshot"));
    FNameEdit = new QLineEdit(Name, this);
    FNameEdit->setObjectName(QStringLiteral("SnapshotLookupEdit"));
    // Longer names are refused anyway; the edit keeps a pasted text whole up to there.
    FNameEdit->setMaxLength(1024);
    FNameEdit->selectAll();
    auto* hint = new QLabel(QStringLiteral("The snapshot checks that this name can be looked up."), this);
    hint->setObjectName(QStringLiteral("SnapshotLookupHint"));
    FButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    FButtons->setObjectName(QStringLiteral("SnapshotButtons"));
    FButtons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("SnapshotOkButton"));
    FButtons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("SnapshotCancelButton"));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Name to look up:"), FNameEdit);
    form->addRow(hint);
    form->addRow(FButtons);
    connect(FButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(FButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString TSnapshotLookupDialog::LookupName() const
{
    return FNameEdit->text().trimmed();
}

void TSnapshotLookupDialog::accept()
{
    const TStatus name = CheckLookupName(LookupName().toStdString());
    if (!name) {
        if (FRefuse)
            FRefuse(this, QString::fromStdString(name.Failure().Text));
        FNameEdit->setFocus();
        return;
    }
    QDialog::accept();
}
