#pragma once
// The small dialog "Support Snapshot..." asks with: the name the snapshot looks up through
// the system resolver. A name the resolver may not be handed is refused at OK: the error
// is shown and the dialog stays open with the text as typed.
#include <QDialog>
#include <functional>

class QDialogButtonBox;
class QLineEdit;

class TSnapshotLookupDialog : public QDialog
{
    Q_OBJECT
  public:
    // Name: the text the edit starts with. Refuse shows the reason a name is refused, over
    // the dialog (Parent).
    TSnapshotLookupDialog(const QString& Name,
                          std::function<void(QWidget* Parent, const QString& Reason)> Refuse,
                          QWidget* parent = nullptr);

    // The name as accepted: the edit's text without surrounding blanks.
    QString LookupName() const;

    void accept() override;

  private:
    QLineEdit* FNameEdit = nullptr;
    QDialogButtonBox* FButtons = nullptr;
    std::function<void(QWidget*, const QString&)> FRefuse;
};
