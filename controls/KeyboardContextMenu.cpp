#include "controls/KeyboardContextMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

TKeyboardContextMenu::TKeyboardContextMenu(QWidget* Window) : QObject(Window), FWindow(Window)
{
    // Keys go to the control with the focus first; only the application sees them all.
    qApp->installEventFilter(this);
}

bool TKeyboardContextMenu::Request(QWidget* Control)
{
    const QPoint at = Control->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, Control->mapToGlobal(at));
    QApplication::sendEvent(Control, &request);
    return request.isAccepted();
}

bool TKeyboardContextMenu::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() != QEvent::KeyPress)
        return QObject::eventFilter(Watched, Event);
    const auto* key = static_cast<QKeyEvent*>(Event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool wanted = (key->key() == Qt::Key_F10 && mods == Qt::ShiftModifier) ||
                        (key->key() == Qt::Key_Menu && mods == Qt::NoModifier);
    QWidget* control = QApplication::focusWidget();
    // The filter sees each key once per widget it passes through: answer it where it starts.
    if (!wanted || !control || Watched != control || control->window() != FWindow ||
        QApplication::activePopupWidget())
        return QObject::eventFilter(Watched, Event);
    Request(control);
    return true;
}
