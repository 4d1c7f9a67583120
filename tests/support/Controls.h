#pragma once
// A window's control by its object name (the name the form gives it). A missing control,
// or one of another class, fails the test at once instead of crashing it later.
#include <QApplication>
#include <QObject>
#include <QString>
#include <QWidget>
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
