#pragma once
// A window's control by its object name (the name the form gives it). A missing control,
// or one of another class, fails the test at once instead of crashing it later.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

template <class T> T* Control(const QObject& Form, const char* Name)
{
    const QString name = QString::fromLatin1(Name);
    T* found = Form.findChild<T*>(name);
    // A panel floated out of the window lives in a top-level window of its own.
    if (!found)
        for (QWidget* top : QApplication::topLevelWidgets()) {
            found = top->objectName() == name ? qobject_cast<T*>(top) : top->findChild<T*>(name);
            if (found)
                break;
        }
    if (!found) {
        ADD_FAILURE() << "no control " << Name << " of the expected class";
        throw std::runtime_error(std::string("no control ") + Name);
    }
    return found;
}

template <class T> T* Control(const QObject* Form, const char* Name)
{
    return Control<T>(*Form, Name);
}

// Triggers the menu item Item of Form; Answer fills in the dialog it opens, once it is up
// (modal, so from the event loop the dialog runs). False when no dialog came.
inline bool AskThroughMenu(const QObject& Form, const char* Item, const std::function<void(QDialog&)>& Answer)
{
    bool asked = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        asked = true;
        Answer(*dialog);
    });
    Control<QAction>(Form, Item)->trigger();
    return asked;
}
