#pragma once
// A shown, active window holding a line edit before and after the control under test,
// so that focus moves and focus loss are real.
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

template <class TControl> class TEntryWindow
{
  public:
    TEntryWindow()
    {
        Window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(Window.get());
        Before = new QLineEdit(Window.get());
        Before->setObjectName(QStringLiteral("Before"));
        Control = new TControl(Window.get());
        After = new QLineEdit(Window.get());
        After->setObjectName(QStringLiteral("After"));
        layout->addWidget(Before);
        layout->addWidget(Control);
        layout->addWidget(After);
        Window->show();
        QApplication::setActiveWindow(Window.get());
        Active = QTest::qWaitForWindowActive(Window.get());
    }

    std::unique_ptr<QWidget> Window;
    QLineEdit* Before = nullptr;
    TControl* Control = nullptr;
    QLineEdit* After = nullptr;
    bool Active = false;
};
