#include "controls/dock/AutoHideSide.h"

#include "controls/dock/DockPanel.h"
#include "controls/dock/DockSite.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>

TAutoHideSide::TAutoHideSide(TDockSite* ASite, TDockEdge ASide) : QWidget(ASite), FSite(ASite), FSide(ASide)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // In the Tab order, so that a folded panel can be opened without a mouse.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleDescription(tr("Folded panels: the arrow keys choose one, Enter opens it"));
    FTimer.setSingleShot(true);
    FTimer.setInterval(HoverDelay);
    connect(&FTimer, &QTimer::timeout, this, &TAutoHideSide::HoverTimeout);
    SetFocusTab(-1);
    hide();
}

void TAutoHideSide::SetTabs(const std::vector<TDockZone*>& AZones, int AStart)
{
    FTabs.clear();
    const int thickness = Vertical() ? width() : height();
    int pos = AStart;
    for (TDockZone* zone : AZones) {
        const int length = FSite->TabTextLength(zone) + 14;
        const QRect bounds = Vertical() ? QRect(0, pos, thickness, length) : QRect(pos, 0, length, thickness);
        FTabs.push_back({zone, bounds});
        pos += length;
    }
    FTabSpace = Vertical() ? QRect(0, pos, thickness, std::max(0, height() - pos))
                           : QRect(pos, 0, std::max(0, width() - pos), thickness);
    if (FHotTab >= TabCount())
        SetHotTab(-1);
    SetFocusTab(std::min(FFocusTab, TabCount() - 1));
    update();
}

TDockPanel* TAutoHideSide::TabPanel(int Index) const
{
    return FTabs[Index].Zone->Panel();
}

int TAutoHideSide::TabAt(const QPoint& P) const
{
    for (int i = 0; i < TabCount(); ++i)
        if (FTabs[i].Bounds.contains(P))
            return i;
    return -1;
}

int TAutoHideSide::TabOfPanel(const TDockPanel* APanel) const
{
    for (int i = 0; i < TabCount(); ++i)
        if (TabPanel(i) == APanel)
            return i;
    return -1;
}

void TAutoHideSide::DropPanel(const TDockPanel* APanel)
{
    const int index = TabOfPanel(APanel);
    if (index < 0)
        return;
    FTabs.erase(FTabs.begin() + index);
    if (FHotTab == index) {
        FTimer.stop();
        SetHotTab(-1);
    } else if (FHotTab > index) {
        --FHotTab;
    }
    update();
}

void TAutoHideSide::SetHotTab(int AIndex)
{
    if (FHotTab == AIndex)
        return;
    FHotTab = AIndex;
    update();
}

void TAutoHideSide::SetFocusTab(int AIndex)
{
    FFocusTab = AIndex;
    const TDockPanel* panel = AIndex >= 0 && AIndex < TabCount() ? TabPanel(AIndex) : nullptr;
    // A screen reader reads the strip as the tab the keyboard is on (the first before the
    // keyboard has chosen one).
    if (!panel && TabCount() > 0)
        panel = TabPanel(0);
    const QString name = panel ? panel->Caption() : tr("Folded panels");
    if (accessibleName() != name)
        setAccessibleName(name);
    update();
}

void TAutoHideSide::focusInEvent(QFocusEvent* Event)
{
    if (FFocusTab < 0 && TabCount() > 0)
        SetFocusTab(0);
    update();
    QWidget::focusInEvent(Event);
}

void TAutoHideSide::focusOutEvent(QFocusEvent* Event)
{
    update();
    QWidget::focusOutEvent(Event);
}

void TAutoHideSide::keyPressEvent(QKeyEvent* Event)
{
    const int n = TabCount();
    switch (Event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (n > 0)
            SetFocusTab((std::max(FFocusTab, 0) + n - 1) % n);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (n > 0)
            SetFocusTab((FFocusTab + 1) % n);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (FFocusTab >= 0 && FFocusTab < n && TabPanel(FFocusTab)) {
            FTimer.stop();
            FSite->SlidePanelOut(TabPanel(FFocusTab), FSide, true);
        }
        return;
    default:
        QWidget::keyPressEvent(Event);
    }
}

void TAutoHideSide::mouseMoveEvent(QMouseEvent* Event)
{
    const int tab = TabAt(Event->position().toPoint());
    SetHotTab(tab);
    // A timer already running keeps running: moving from tab to tab does not restart it.
    if (tab < 0)
        FTimer.stop();
    else if (!FTimer.isActive())
        FTimer.start();
    QWidget::mouseMoveEvent(Event);
}

void TAutoHideSide::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton) {
        const int tab = TabAt(Event->position().toPoint());
        if (tab >= 0 && TabPanel(tab)) {
            FTimer.stop();
            FSite->SlidePanelOut(TabPanel(tab), FSide, true);
            return;
        }
    }
    QWidget::mousePressEvent(Event);
}

void TAutoHideSide::leaveEvent(QEvent* Event)
{
    FTimer.stop();
    SetHotTab(-1);
    QWidget::leaveEvent(Event);
}

void TAutoHideSide::HoverTimeout()
{
    if (FHotTab >= 0 && FHotTab < TabCount() && TabPanel(FHotTab))
        FSite->SlidePanelOut(TabPanel(FHotTab), FSide, false);
}

void TAutoHideSide::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor base = FSite->Color();
    p.fillRect(rect(), base);
    p.setFont(FSite->font());
    const TDockPanel* outPanel = FSite->ShiftingPanel();
    for (int i = 0; i < TabCount(); ++i) {
        const TTab& tab = FTabs[i];
        if (!tab.Zone->Panel())
            continue;
        const bool out = tab.Zone->Panel() == outPanel;
        // The tab stands off the strip's inner edge by 2 px, so neighbours read as separate.
        QRect r = tab.Bounds;
        switch (FSide) {
        case TDockEdge::Left:
            r.adjust(0, 1, -3, -1);
            break;
        case TDockEdge::Right:
            r.adjust(3, 1, 0, -1);
            break;
        case TDockEdge::Top:
            r.adjust(1, 0, -1, -3);
            break;
        case TDockEdge::Bottom:
            r.adjust(1, 3, -1, 0);
            break;
        case TDockEdge::None:
            break;
        }
        QColor fill = base.lighter(i == FHotTab || out ? 112 : 104);
        p.fillRect(r, fill);
        p.setPen(base.darker(150));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::WindowText));
        const QString caption = tab.Zone->Panel()->Caption();
        if (Vertical()) {
            p.save();
            // Vertical strips read top to bottom: the text is turned a quarter clockwise.
            p.translate(r.left() + r.width(), r.top());
            p.rotate(90);
            p.drawText(QRect(0, 0, r.height(), r.width()), Qt::AlignCenter | Qt::TextSingleLine, caption);
            p.restore();
        } else {
            p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, caption);
        }
        if (hasFocus() && i == FFocusTab) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = r.adjusted(2, 2, -2, -2);
            focus.backgroundColor = fill;
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
        }
    }
}
