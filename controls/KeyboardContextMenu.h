#pragma once
// Opens the context menu of the control with the focus from the keyboard: Shift+F10 and
// the Menu key, as on any desktop. The menu comes up where the control's caret is, or in
// its middle, and reaches the control (or, unhandled, its parents) as a keyboard request.
#include <QObject>

class QWidget;

class TKeyboardContextMenu : public QObject
{
    Q_OBJECT
  public:
    // Watches the keys of Window's controls for as long as Window lives.
    explicit TKeyboardContextMenu(QWidget* Window);

    // Sends a keyboard context menu request to Control; true when someone took it.
    static bool Request(QWidget* Control);

  protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

  private:
    QWidget* FWindow;
};
