#pragma once
// Four-field IPv4 address entry (placeholder until the real control lands).
#include <QLineEdit>
#include <cstdint>

class TIPAddressEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TIPAddressEdit(QWidget* parent = nullptr) : QLineEdit(QStringLiteral("127.0.0.1"), parent) {}
    QString Text() { return text(); }
    void SetText(const QString& Text) { setText(Text.trimmed()); }
};
