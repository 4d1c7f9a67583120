#include "controls/dock/DockPanel.h"

#include "controls/dock/DockSequence.h"
#include "controls/dock/DockSite.h"
#include "controls/dock/DockZoneTree.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

TDockPanel::TDockPanel(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(qApp, &QApplication::focusChanged, this, &TDockPanel::UpdateActive);
}

TDockPanel::~TDockPanel()
{
    delete FDsgDragRect;
    if (FSite)
        FSite->PanelDestroyed(this);
    if (FZone)
        FZone->SetPanel(nullptr);
}

void TDockPanel::SetZone(TDockZone* AZone)
{
    if (FZone == AZone)
        return;
    TDockZone* old = FZone;
    FZone = AZone;
    if (old && old->Panel() == this)
        old->SetPanel(nullptr);
    if (AZone && AZone->Panel() != this)
        AZone->SetPanel(this);
}

void TDockPanel::SetCaption(const QString& ACaption)
{
    if (FCaption == ACaption)
        return;
    FCaption = ACaption;
    setWindowTitle(ACaption);
    // A screen reader names the panel by its caption.
    setAccessibleName(ACaption);
    update();
    if (FSite)
        FSite->UpdateLayout();
}

void TDockPanel::SetPanelVisible(bool AValue)
{
    if (FPanelVisible == AValue)
        return;
    FHotBtn = -1;
    FHotBtnDown = false;
    FPanelVisible = AValue;
    if (FSite) {
        FSite->UpdateLayout(true);
        if (!AValue && FSite->ShiftingPanel() == this)
            FSite->ShiftingClosed();
    }
    if (!AValue) {
        hide();
        if (FSite)
            FSite->PanelHidden(this);
    } else if (!FSite)
        show();
}

void TDockPanel::SetShowHeader(bool AValue)
{
    FShowHeader = AValue;
    UpdateLayout();
}

void TDockPanel::SetButtons(TPanelButtons AValue)
{
    FButtons = AValue;
    UpdateLayout();
}

void TDockPanel::SetBorderStyle(TBorderStyle AValue)
{
    FBorderStyle = AValue;
    UpdateLayout();
}

void TDockPanel::SetColor(const QColor& AColor)
{
    FColor = AColor;
    update();
}

void TDockPanel::SetFloatSize(int AWidth, int AHeight)
{
    FFloatWidth = AWidth;
    FFloatHeight = AHeight;
}

QColor TDockPanel::SiteColor() const
{
    return FSite ? FSite->Color() : palette().color(QPalette::Window);
}

void TDockPanel::Show()
{
    if (FSite)
        FSite->ShowPanel(this);
    show();
}

void TDockPanel::Hide()
{
    hide();
    if (FSite)
        FSite->PanelHidden(this);
}

void TDockPanel::Activate()
{
    QWidget* target = nullptr;
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->focusPolicy() != Qt::NoFocus && child->isEnabled() && child->isVisibleTo(this)) {
            target = child;
            break;
        }
    }
    if (!target && focusPolicy() != Qt::NoFocus)
        target = this;
    if (target)
        target->setFocus(Qt::OtherFocusReason);
    UpdateActive();
}

void TDockPanel::Deactivate()
{
    QWidget* focus = window()->focusWidget();
    if (focus && (focus == this || isAncestorOf(focus))) {
        focus->clearFocus();
        if (QWidget* top = window())
            top->setFocus(Qt::OtherFocusReason);
    }
    UpdateActive();
}

void TDockPanel::UpdateActive()
{
    QWidget* focus = window()->focusWidget();
    const bool active = focus && (focus == this || isAncestorOf(focus));
    if (active != FActive) {
        FActive = active;
        update(HeaderArea());
    }
}

int TDockPanel::HeaderHeight() const
{
    const QFont& f = FSite ? FSite->font() : font();
    return std::max(17, QFontMetrics(f).height() + 2);
}

void TDockPanel::UpdateLayout()
{
    QRect r = rect();
    FSpltrSide = TDockEdge::None;
    FSpltrArea = QRect();
    const bool autoHidden = FZone && FZone->IsAutoHidden();
    if (autoHidden) {
        // The splitter stands on the side away from the strip.
        switch (FZone->AutoHideSide()) {
        case TDockEdge::Left:
            FSpltrSide = TDockEdge::Right;
            FSpltrArea = QRect(r.right() + 1 - SplitterSize, r.top(), SplitterSize, r.height());
            r.setRight(r.right() - SplitterSize);
            break;
        case TDockEdge::Right:
            FSpltrSide = TDockEdge::Left;
            FSpltrArea = QRect(r.left(), r.top(), SplitterSize, r.height());
            r.setLeft(r.left() + SplitterSize);
            break;
        case TDockEdge::Top:
            FSpltrSide = TDockEdge::Bottom;
            FSpltrArea = QRect(r.left(), r.bottom() + 1 - SplitterSize, r.width(), SplitterSize);
            r.setBottom(r.bottom() - SplitterSize);
            break;
        case TDockEdge::Bottom:
            FSpltrSide = TDockEdge::Top;
            FSpltrArea = QRect(r.left(), r.top(), r.width(), SplitterSize);
            r.setTop(r.top() + SplitterSize);
            break;
        case TDockEdge::None:
            break;
        }
    }
    FHaveBorder = FBorderStyle == bsSingle && FSite;
    if (FHaveBorder) {
        FBorderRect = r;
        r.adjust(1, 1, -1, -1);
    }
    FHaveHeader = FShowHeader && FSite;
    FHeaderButtons.clear();
    if (FHaveHeader) {
        const int h = HeaderHeight();
        FHeaderArea = QRect(r.left(), r.top(), r.width(), h);
        r.setTop(r.top() + h);
        const int size = h - 1;
        int x = FHeaderArea.left() + FHeaderArea.width();
        const bool pinned = !autoHidden;
        auto add = [&](TPanelButton AKind) {
            x -= size;
            FHeaderButtons.push_back({AKind, pinned, QRect(x, FHeaderArea.top(), size, size)});
        };
        if (FButtons.testFlag(pbClose))
            add(pbClose);
        if (FButtons.testFlag(pbPin) && FZone && FZone->AutoHideSide() != TDockEdge::None)
            add(pbPin);
        if (FButtons.testFlag(pbMenu))
            add(pbMenu);
    } else {
        FHeaderArea = QRect();
    }
    if (FHotBtn >= static_cast<int>(FHeaderButtons.size()))
        FHotBtn = -1;
    if (r.width() < 0)
        r.setWidth(0);
    if (r.height() < 0)
        r.setHeight(0);
    FAdjustedClnt = r;
    setContentsMargins(r.left(), r.top(), width() - (r.left() + r.width()),
                       height() - (r.top() + r.height()));
    AlignChildren();
    update();
}

void TDockPanel::AlignChildren()
{
    // With a layout the contents margins do the work; without one the panel's own
    // child widgets fill the client area.
    if (layout())
        return;
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow() && w != FSizeBar)
            w->setGeometry(FAdjustedClnt);
}

void TDockPanel::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    UpdateLayout();
}

void TDockPanel::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::FontChange)
        UpdateLayout();
}

int TDockPanel::ButtonAt(const QPoint& P) const
{
    for (size_t i = 0; i < FHeaderButtons.size(); ++i)
        if (FHeaderButtons[i].Bounds.contains(P))
            return static_cast<int>(i);
    return -1;
}

void TDockPanel::PopupHeaderMenu(const QPoint& AGlobal)
{
    if (FHeaderMenu)
        FHeaderMenu->popup(AGlobal);
}

void TDockPanel::ButtonAction(int AIndex)
{
    const THeaderButton button = FHeaderButtons[AIndex];
    switch (button.Kind) {
    case pbMenu:
        PopupHeaderMenu(mapToGlobal(QPoint(button.Bounds.left(), button.Bounds.bottom() + 2)));
        break;
    case pbPin:
        if (FSite)
            FSite->TogglePin(this);
        break;
    case pbClose:
        SetPanelVisible(false);
        break;
    }
}

void TDockPanel::mousePressEvent(QMouseEvent* Event)
{
    const QPoint pos = Event->position().toPoint();
    if (Event->button() == Qt::LeftButton) {
        const int btn = ButtonAt(pos);
        if (btn >= 0) {
            FHotBtn = btn;
            FHotBtnDown = true;
            update(HeaderArea());
            return;
        }
        if (!FSpltrArea.isEmpty() && FSpltrArea.contains(pos)) {
            FSizing = true;
            FSizeStart = pos;
            if (!FSizeBar)
                FSizeBar = new QRubberBand(QRubberBand::Line, parentWidget());
            const QRect bar(mapTo(parentWidget(), FSpltrArea.topLeft()), FSpltrArea.size());
            FSizeBar->setGeometry(bar);
            FSizeBar->show();
            FSizeBar->raise();
            return;
        }
    }
    if (Event->button() == Qt::LeftButton && HeaderArea().contains(pos)) {
        FDragStarted = true;
        FDsgDragStart = Event->globalPosition().toPoint();
    }
    if (Event->button() == Qt::RightButton && HeaderArea().contains(pos)) {
        PopupHeaderMenu(Event->globalPosition().toPoint());
        return;
    }
    if (Event->button() == Qt::LeftButton || Event->button() == Qt::RightButton)
        Activate();
    QWidget::mousePressEvent(Event);
}

void TDockPanel::mouseMoveEvent(QMouseEvent* Event)
{
    const QPoint pos = Event->position().toPoint();
    if (FSizing && FSizeBar) {
        const QPoint delta = pos - FSizeStart;
        QRect bar(mapTo(parentWidget(), FSpltrArea.topLeft()), FSpltrArea.size());
        if (FSpltrSide == TDockEdge::Left || FSpltrSide == TDockEdge::Right)
            bar.translate(delta.x(), 0);
        else
            bar.translate(0, delta.y());
        FSizeBar->setGeometry(bar);
        return;
    }
    if (FDragStarted && (Event->buttons() & Qt::LeftButton)) {
        const QPoint global = Event->globalPosition().toPoint();
        if (!FDragging && (global - FDsgDragStart).manhattanLength() >= QApplication::startDragDistance())
            FDragging = true;
        if (FDragging) {
            QRect preview;
            const TDragDrop drop = FindDrop(global, &preview);
            if (!FDsgDragRect)
                FDsgDragRect = new QRubberBand(QRubberBand::Rectangle);
            if (!drop.Zone)
                preview = QRect(global, QSize(FFloatWidth > 0 ? FFloatWidth : width(),
                                              FFloatHeight > 0 ? FFloatHeight : height()));
            FDsgDragRect->setGeometry(preview);
            FDsgDragRect->show();
        }
        return;
    }
    if (!FHotBtnDown) {
        const int btn = ButtonAt(pos);
        if (btn != FHotBtn) {
            FHotBtn = btn;
            update(HeaderArea());
        }
    }
    if (!FSpltrArea.isEmpty() && FSpltrArea.contains(pos))
        setCursor(FSpltrSide == TDockEdge::Left || FSpltrSide == TDockEdge::Right ? Qt::SplitHCursor
                                                                                  : Qt::SplitVCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(Event);
}

void TDockPanel::mouseReleaseEvent(QMouseEvent* Event)
{
    const QPoint pos = Event->position().toPoint();
    if (FSizing) {
        FSizing = false;
        if (FSizeBar)
            FSizeBar->hide();
        const QPoint delta = pos - FSizeStart;
        QSize size = this->size();
        switch (FSpltrSide) {
        case TDockEdge::Right:
            size.setWidth(size.width() + delta.x());
            break;
        case TDockEdge::Left:
            size.setWidth(size.width() - delta.x());
            break;
        case TDockEdge::Bottom:
            size.setHeight(size.height() + delta.y());
            break;
        case TDockEdge::Top:
            size.setHeight(size.height() - delta.y());
            break;
        case TDockEdge::None:
            break;
        }
        size = size.expandedTo(QSize(DockMinZoneSize, DockMinZoneSize));
        resize(size);
        if (FSite && FSite->ShiftingPanel() == this)
            FSite->PositionShiftingPanel(1, false);
        return;
    }
    if (FDragStarted && Event->button() == Qt::LeftButton) {
        EndDrag(Event->globalPosition().toPoint(), FDragging);
        return;
    }
    if (FHotBtnDown && Event->button() == Qt::LeftButton) {
        FHotBtnDown = false;
        const int btn = ButtonAt(pos);
        update(HeaderArea());
        if (btn >= 0 && btn == FHotBtn) {
            ButtonAction(btn);
            return;
        }
    }
    QWidget::mouseReleaseEvent(Event);
}

TDockPanel::TDragDrop TDockPanel::FindDrop(const QPoint& AGlobal, QRect* APreview) const
{
    // Floating windows lie above the main window: they are asked first.
    QList<TDockSite*> sites;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || !top->frameGeometry().contains(AGlobal))
            continue;
        const QList<TDockSite*> found = top->findChildren<TDockSite*>();
        for (TDockSite* site : found) {
            if (site->Floating())
                sites.prepend(site);
            else
                sites.append(site);
        }
    }
    for (TDockSite* site : sites) {
        const TDockSite::TDropTarget target = site->FindDropTarget(AGlobal, this);
        if (target.Zone) {
            if (APreview)
                *APreview = target.Preview;
            return {site, target.Zone, target.Side};
        }
    }
    return {};
}

void TDockPanel::EndDrag(const QPoint& AGlobal, bool ADrop)
{
    FDragStarted = false;
    FDragging = false;
    if (FDsgDragRect)
        FDsgDragRect->hide();
    if (!ADrop)
        return;
    const TDragDrop drop = FindDrop(AGlobal, nullptr);
    if (drop.Zone) {
        drop.Site->DockPanelAt(this, drop.Zone, drop.Side);
        return;
    }
    // Dropped away from every site (not over its own one): the panel floats there.
    if (FSite && !FSite->rect().contains(FSite->mapFromGlobal(AGlobal)))
        FSite->FloatPanel(this, AGlobal);
}

void TDockPanel::keyPressEvent(QKeyEvent* Event)
{
    if (FDragStarted && Event->key() == Qt::Key_Escape) {
        EndDrag(QPoint(), false);
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TDockPanel::leaveEvent(QEvent* Event)
{
    if (!FHotBtnDown && FHotBtn >= 0) {
        FHotBtn = -1;
        update(HeaderArea());
    }
    QWidget::leaveEvent(Event);
}

namespace
{
void DrawGlyph(QPainter& p, TDockPanel::TPanelButton AKind, bool APinned, const QRect& R)
{
    const QPointF c = QRectF(R).center();
    const qreal u = std::max<qreal>(2, R.width() / 5.0);
    QPen pen(p.pen());
    pen.setWidthF(1.2);
    p.setPen(pen);
    switch (AKind) {
    case TDockPanel::pbClose:
        p.drawLine(QPointF(c.x() - u, c.y() - u), QPointF(c.x() + u, c.y() + u));
        p.drawLine(QPointF(c.x() - u, c.y() + u), QPointF(c.x() + u, c.y() - u));
        break;
    case TDockPanel::pbMenu: {
        QPolygonF tri;
        tri << QPointF(c.x() - u, c.y() - u / 2) << QPointF(c.x() + u, c.y() - u / 2)
            << QPointF(c.x(), c.y() + u / 2 + 1);
        p.setBrush(p.pen().color());
        p.drawPolygon(tri);
        p.setBrush(Qt::NoBrush);
        break;
    }
    case TDockPanel::pbPin:
        if (APinned) {
            // Pin standing upright: the panel is docked.
            p.drawRect(QRectF(c.x() - u / 2, c.y() - u * 1.5, u, u * 1.5));
            p.drawLine(QPointF(c.x() - u, c.y()), QPointF(c.x() + u, c.y()));
            p.drawLine(QPointF(c.x(), c.y()), QPointF(c.x(), c.y() + u * 1.3));
        } else {
            // Pin lying on its side: the panel hides to its strip.
            p.drawRect(QRectF(c.x(), c.y() - u / 2, u * 1.5, u));
            p.drawLine(QPointF(c.x(), c.y() - u), QPointF(c.x(), c.y() + u));
            p.drawLine(QPointF(c.x() - u * 1.3, c.y()), QPointF(c.x(), c.y()));
        }
        break;
    }
}
} // namespace

void TDockPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor base = SiteColor();
    p.fillRect(rect(), FColor.isValid() ? FColor : base);
    if (!FSpltrArea.isEmpty()) {
        // A raised edge: light on the outer side, dark on the inner.
        p.fillRect(FSpltrArea, base);
        p.setPen(base.lighter(130));
        p.drawLine(FSpltrArea.topLeft(), FSpltrArea.bottomLeft());
        p.setPen(base.darker(140));
        p.drawLine(FSpltrArea.topRight(), FSpltrArea.bottomRight());
    }
    if (FHaveBorder) {
        p.setPen(base.darker(200));
        p.drawRect(FBorderRect.adjusted(0, 0, -1, -1));
    }
    if (FHaveHeader) {
        QLinearGradient g(FHeaderArea.topLeft(), FHeaderArea.bottomLeft());
        if (FActive) {
            g.setColorAt(0, base.darker(115));
            g.setColorAt(1, base.darker(135));
        } else {
            g.setColorAt(0, base.lighter(110));
            g.setColorAt(1, base.lighter(103));
        }
        p.fillRect(FHeaderArea, g);
        int right = FHeaderArea.left() + FHeaderArea.width();
        for (const auto& button : FHeaderButtons)
            right = std::min(right, button.Bounds.left());
        const QRect textRect(FHeaderArea.left() + 6, FHeaderArea.top(), right - 2 - (FHeaderArea.left() + 6),
                             FHeaderArea.height());
        const QFont f = FSite ? FSite->font() : font();
        p.setFont(f);
        p.setPen(palette().color(QPalette::WindowText));
        if (textRect.width() > 0)
            p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                       QFontMetrics(f).elidedText(FCaption, Qt::ElideRight, textRect.width()));
        for (size_t i = 0; i < FHeaderButtons.size(); ++i) {
            const auto& button = FHeaderButtons[i];
            if (static_cast<int>(i) == FHotBtn)
                p.fillRect(button.Bounds.adjusted(1, 1, -1, -1),
                           FHotBtnDown ? base.darker(150) : base.darker(125));
            p.setPen(palette().color(QPalette::WindowText));
            DrawGlyph(p, button.Kind, button.Pinned, button.Bounds);
        }
    }
}
