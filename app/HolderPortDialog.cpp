#include "app/HolderPortDialog.h"

#include "controls/ValidateEdit.h"
#include "net/PortHolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

THolderPortDialog::THolderPortDialog(std::function<void(QWidget* Parent, const QString& Reason)> Refuse,
                                     QWidget* parent)
    : QDialog(parent), FRefuse(std::move(Refuse))
{
    setObjectName(QStringLiteral("HolderPortDialog"));
    setWindowTitle(QStringLiteral("Who Holds Port"));
    FPortEdit = new TValidateEdit(this);
    FPortEdit->setObjectName(QStringLiteral("HolderPortEdit"));
    FPortEdit->SetAllowEmpty(true);
    FPortEdit->setAccessibleName(QStringLiteral("Port"));
    // A letter is not silently lost: the dialog says it was not taken, and why.
    FRefusedHint = new QLabel(this);
    FRefusedHint->setObjectName(QStringLiteral("HolderRefusedHint"));
    FRefusedHint->hide();
    connect(FPortEdit, &TValidateEdit::CharRefused, this, [this](const QString& Typed) {
        FRefusedHint->setText(
            QStringLiteral("\"%1\" was not taken: a port is a number from 1 to 65535.").arg(Typed));
        FRefusedHint->show();
        QApplication::beep();
    });
    connect(FPortEdit, &QLineEdit::textEdited, FRefusedHint, &QWidget::hide);
    FUdpBox = new QCheckBox(QStringLiteral("UDP"), this);
    FUdpBox->setObjectName(QStringLiteral("HolderUdpBox"));
    FButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    FButtons->setObjectName(QStringLiteral("HolderButtons"));
    FButtons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("HolderOkButton"));
    FButtons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("HolderCancelButton"));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Port:"), FPortEdit);
    form->addRow(QString(), FRefusedHint);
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

void THolderPortDialog::accept()
{
    // A number that is no port is refused here, as the snapshot's dialog refuses a name:
    // the dialog stays open with the number selected for a better one.
    const TResult<std::uint16_t> port = ParseHolderPort(PortText().toStdString());
    if (!port) {
        if (FRefuse)
            FRefuse(this, QString::fromStdString(port.Failure().Text));
        FPortEdit->setFocus();
        FPortEdit->selectAll();
        return;
    }
    QDialog::accept();
}
