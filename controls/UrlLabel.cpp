#include "controls/UrlLabel.h"

#include "controls/Contrast.h"

#include <QCursor>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>

TUrlLabel::TUrlLabel(QWidget* parent) : QLabel(parent)
{
    // A popup menu that takes the mouse keeps the leave event from us: while the hover
    // look is on, the mouse's place is checked now and then instead.
    FHoverCheck = new QTimer(this);
    FHoverCheck->setInterval(HoverCheckInterval);
    connect(FHoverCheck, &QTimer::timeout, this, &TUrlLabel::CheckHover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    ApplyColor(FUnvisitedColor);
    SetUnderline(true);
}

QColor TUrlLabel::FontColor() const
{
    return FColor;
}

QColor TUrlLabel::DrawnColor() const
{
    return palette().color(QPalette::Active, QPalette::WindowText);
}

void TUrlLabel::ApplyColor(const QColor& Color)
{
    // The state's colour is drawn in the shade of it that stays readable on the palette's
    // background (blue turns light blue on a dark theme).
    FColor = Color;
    FApplying = true;
    QPalette p = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::WindowText, ReadableColour(Color, p.color(group, QPalette::Window)));
    FDrawn = p.color(QPalette::Active, QPalette::WindowText);
    setPalette(p);
    FApplying = false;
}

void TUrlLabel::SetFontColor(const QColor& Color)
{
    ApplyColor(Color);
    if (!FCanHover && !FDown)
        (FVisited ? FVisitedColor : FUnvisitedColor) = Color;
}

void TUrlLabel::changeEvent(QEvent* Event)
{
    if (Event->type() == QEvent::PaletteChange && !FApplying) {
        // A palette set from outside (a form's window definition) counts as a font colour;
        // any other change (a new theme) draws the same colour in a shade readable on it.
        const QColor given = DrawnColor();
        const bool outside = given != FDrawn;
        if (outside && !FCanHover && !FDown)
            (FVisited ? FVisitedColor : FUnvisitedColor) = given;
        ApplyColor(outside ? given : FColor);
    }
    QLabel::changeEvent(Event);
}

void TUrlLabel::SetUnvisitedColor(const QColor& Color)
{
    FUnvisitedColor = Color;
    if (!FVisited)
        ApplyColor(Color);
}

void TUrlLabel::SetVisitedColor(const QColor& Color)
{
    FVisitedColor = Color;
    if (FVisited)
        ApplyColor(Color);
}

void TUrlLabel::SetCanHover(bool Value)
{
    FCanHover = Value;
    SetUnderline(!Value);
}

void TUrlLabel::SetUnderline(bool On)
{
    QFont f = font();
    if (f.underline() == On)
        return;
    f.setUnderline(On);
    setFont(f);
}

void TUrlLabel::enterEvent(QEnterEvent* Event)
{
    if (FCanHover)
        SetUnderline(true);
    if (FDown)
        ApplyColor(FActivatedColor);
    else if (FCanHover)
        ApplyColor(FHoveredColor);
    FHoverCheck->start();
    QLabel::enterEvent(Event);
}

void TUrlLabel::leaveEvent(QEvent* Event)
{
    EndHover();
    QLabel::leaveEvent(Event);
}

void TUrlLabel::EndHover()
{
    FHoverCheck->stop();
    if (FCanHover)
        SetUnderline(false);
    ApplyColor(RestingColor());
}

void TUrlLabel::CheckHover()
{
    if (!isVisible() || !rect().contains(mapFromGlobal(QCursor::pos())))
        EndHover();
}

void TUrlLabel::hideEvent(QHideEvent* Event)
{
    if (FHoverCheck->isActive())
        EndHover();
    QLabel::hideEvent(Event);
}

void TUrlLabel::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(Event);
        return;
    }
    FDown = true;
    ApplyColor(FActivatedColor);
    Event->accept();
}

void TUrlLabel::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(Event);
        return;
    }
    const QPoint at = Event->position().toPoint();
    const bool inside = at.x() >= 0 && at.y() >= 0 && at.x() <= width() && at.y() <= height();
    if (!inside) {
        ApplyColor(RestingColor());
    } else if (FDown) {
        FVisited = true;
        ApplyColor(FCanHover ? FHoveredColor : FVisitedColor);
        FHoverCheck->start(); // the browser coming up may take the leave event too
        FDown = false;
        OpenAddress();
    }
    FDown = false;
    Event->accept();
}

void TUrlLabel::keyPressEvent(QKeyEvent* Event)
{
    const int key = Event->key();
    if ((key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space) ||
        Event->modifiers() & ~Qt::KeypadModifier) {
        QLabel::keyPressEvent(Event);
        return;
    }
    FVisited = true;
    ApplyColor(FVisitedColor);
    OpenAddress();
    Event->accept();
}

void TUrlLabel::paintEvent(QPaintEvent* Event)
{
    QLabel::paintEvent(Event);
    if (!hasFocus())
        return;
    // The focus is drawn the same in every style (some draw no focus frame for a label).
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TUrlLabel::focusInEvent(QFocusEvent* Event)
{
    QLabel::focusInEvent(Event);
    update();
}

void TUrlLabel::focusOutEvent(QFocusEvent* Event)
{
    QLabel::focusOutEvent(Event);
    update();
}

void TUrlLabel::OpenAddress()
{
    const QString address = FURL.isEmpty() ? text() : FURL;
    if (address.isEmpty())
        return;
    // An address without a scheme ("www.example.com/x") is a web address, as users type it.
    QDesktopServices::openUrl(QUrl::fromUserInput(address));
    emit LinkOpened(address);
}
