#pragma once
// The small dialog "Who Holds Port..." asks with: a port number in the integer edit and
// whether the port is a UDP one.
#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QDialogButtonBox;
class TValidateEdit;

class THolderPortDialog : public QDialog
{
    Q_OBJECT
  public:
    // Refuse shows why a port cannot be asked for (a modal error box); the dialog stays open
    // for a better number.
    explicit THolderPortDialog(std::function<void(QWidget* Parent, const QString& Reason)> Refuse = {},
                               QWidget* parent = nullptr);

    QString PortText() const;
    bool Udp() const;
    void accept() override;

  private:
    std::function<void(QWidget* Parent, const QString& Reason)> FRefuse;
    TValidateEdit* FPortEdit = nullptr;
    QLabel* FRefusedHint = nullptr; // says a typed character was not taken
    QCheckBox* FUdpBox = nullptr;
    QDialogButtonBox* FButtons = nullptr;
};
