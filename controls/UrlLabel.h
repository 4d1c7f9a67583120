#pragma once
// Hyperlink label (placeholder until the real control lands).
#include <QLabel>

class TUrlLabel : public QLabel {
    Q_OBJECT
public:
    explicit TUrlLabel(QWidget* parent = nullptr) : QLabel(parent) {}
    QString URL() const { return FURL; }
    void SetURL(const QString& Url) { FURL = Url; }

private:
    QString FURL;
};
