#include "app/HolderPortDialog.h"

#include "controls/ValidateEdit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>

THolderPortDialog::THolderPortDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HolderPortDialog"));
    setWindowTitle(QStringLiteral("Who Holds Port"));
    FPortEdit = new TValidateEdit(this);
    FPortEdit->setObjectName(QStringLiteral("HolderPortEdit"));
    FPortEdit->SetAllowEmpty(true);
    FUdpBox = new QCheckBox(QStringLiteral("UDP"), this);
    FUdpBox->setObjectName(QStringLiteral("HolderUdpBox"));
    FButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    FButtons->setObjectName(QStringLiteral("HolderButtons"));
    FButtons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("HolderOkButton"));
    FButtons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("HolderCancelButton"));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Port:"), FPortEdit);
    form->addRow(QString(), FUdpBox);
    form->addRow(FButtons);
    connect(FButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(FButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString THolderPortDialog::PortText() const
{
    // As typed (kept while the edit still has the focus).
    return FPortEdit->EditText();
}

bool THolderPortDialog::Udp() const
{
    return FUdpBox->isChecked();
}
