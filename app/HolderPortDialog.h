#pragma once
// The small dialog "Who Holds Port..." asks with: a port number in the integer edit and
// whether the port is a UDP one.
#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class TValidateEdit;

class THolderPortDialog : public QDialog
{
    Q_OBJECT
  public:
    explicit THolderPortDialog(QWidget* parent = nullptr);

    QString PortText() const;
    bool Udp() const;

  private:
    TValidateEdit* FPortEdit = nullptr;
    QCheckBox* FUdpBox = nullptr;
    QDialogButtonBox* FButtons = nullptr;
};
