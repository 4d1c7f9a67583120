#include "controls/FocusRing.h"

#include <QEvent>
#include <QPainter>
#include <QPen>
#include <QWidget>

namespace
{
class TFocusRing : public QObject
{
  public:
    explicit TFocusRing(QWidget* Control) : QObject(Control), FControl(Control)
    {
        Control->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched != FControl || Event->type() != QEvent::Paint || FPainting)
            return QObject::eventFilter(Watched, Event);
        // The control paints itself first; the ring goes on top.
        FPainting = true;
        static_cast<QObject*>(FControl)->event(Event);
        FPainting = false;
        if (FControl->hasFocus()) {
            QPainter p(FControl);
            QPen pen(FControl->palette().color(QPalette::Active, QPalette::Highlight), 2);
            p.setPen(pen);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.drawRect(FControl->rect().adjusted(1, 1, -1, -1));
        }
        return true;
    }

  private:
    QWidget* FControl;
    bool FPainting = false;
};
} // namespace

void ShowFocusRing(QWidget* Control)
{
    new TFocusRing(Control);
}
