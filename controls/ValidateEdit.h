#pragma once
// Integer-only one-line edit (placeholder until the real control lands).
#include <QLineEdit>

class TValidateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TValidateEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
    QString Text() const { return text(); }
    QString EditText() const { return text(); }
    void SetEditText(const QString& Text) { setText(Text); }
};
