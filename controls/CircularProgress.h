#pragma once
// Circular busy indicator (placeholder until the real control lands).
#include <QWidget>

class TCircularProgress : public QWidget {
    Q_OBJECT
public:
    explicit TCircularProgress(QWidget* parent = nullptr) : QWidget(parent) {}
};
