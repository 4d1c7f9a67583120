#include "controls/dock/DockSite.h"

#include "controls/dock/AutoHideSide.h"
#include "controls/dock/DockLayoutDocument.h"
#include "controls/dock/DockPanel.h"
#include "controls/dock/DockSequence.h"
#include "controls/dock/DockSiteWindow.h"
#include "controls/dock/DockZoneTree.h"
#include "controls/dock/PanelShifter.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace
{
const QString SelfSiteId = QStringLiteral("SELF_SITE");

// Restores a state flag when a scope ends, also when reading throws.
class TStateGuard
{
  public:
    TStateGuard(int& AState, int AFlag) : FState(AState), FFlag(AFlag) { FState |= FFlag; }
    ~TStateGuard() { FState &= ~FFlag; }
    TStateGuard(const TStateGuard&) = delete;
    TStateGuard& operator=(const TStateGuard&) = delete;

  private:
    int& FState;
    int FFlag;
};
} // namespace

TDockSite::TDockSite(QWidget* parent)
    : QWidget(parent), FZoneTree(std::make_unique<TDockZoneTree>(this)),
      FShifter(std::make_unique<TPanelShifter>(this))
{
    for (TDockEdge edge : {TDockEdge::Left, TDockEdge::Top, TDockEdge::Right, TDockEdge::Bottom})
        FAutoHideSides[static_cast<size_t>(edge)] = new TAutoHideSide(this, edge);
    setMouseTracking(true);
    // The site takes whatever room its window leaves; the other rows keep their own size.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

TDockSite::~TDockSite()
{
    FState |= dssRemoving;
    FShifter->Reset();
    FShiftingPanel = nullptr;
    for (TDockPanel* panel : FPanels) {
        panel->SetSite(nullptr);
    }
    FPanels.clear();
    FZoneTree.reset();
}

QColor TDockSite::Color() const
{
    return FColor.isValid() ? FColor : palette().color(QPalette::Window);
}

void TDockSite::SetColor(const QColor& AColor)
{
    FColor = AColor;
    update();
}

TAutoHideSide* TDockSite::AutoHideSide(TDockEdge AEdge) const
{
    return FAutoHideSides[static_cast<size_t>(AEdge)];
}

int TDockSite::StripThickness() const
{
    return std::max(24, QFontMetrics(font()).height() + 6);
}

int TDockSite::TabTextLength(const TDockZone* AZone) const
{
    const TDockPanel* panel = AZone->Panel();
    if (!panel)
        return 0;
    // The panels carry an image index but no image list, so no image widens the tab.
    return QFontMetrics(font()).horizontalAdvance(panel->Caption());
}

QRect TDockSite::RootRect() const
{
    return FZoneTree->Root()->Bounds();
}

QList<TDockPanel*> TDockSite::LoadingPanels() const
{
    QList<TDockPanel*> list;
    for (const auto& panel : FLoadingPanels)
        if (panel)
            list.append(panel);
    return list;
}

// ---------------------------------------------------------------------------------------
// Layout document

void TDockSite::SetLayout(const QByteArray& AData)
{
    if (FLoadingLayout.isEmpty())
        FLoadingLayout = AData;
}

void TDockSite::ApplyDesignLayout()
{
    if (!FLoadingLayout.isEmpty()) {
        const QByteArray data = FLoadingLayout;
        FLoadingLayout.clear();
        // The waiting list: panels the window definition made children of this site.
        FLoadingPanels.clear();
        for (QObject* child : children())
            if (auto* panel = qobject_cast<TDockPanel*>(child); panel && !panel->Site())
                FLoadingPanels.append(panel);
        try {
            const TDockLayoutElement document = ReadDockLayout(data);
            if (const TDockLayoutElement* site = document.FirstChild())
                ReadSite(*site);
        } catch (...) {
            FLoadingPanels.clear();
            throw;
        }
        // Panels the layout did not place stay undocked.
        for (const auto& panel : FLoadingPanels)
            if (panel)
                panel->hide();
        FLoadingPanels.clear();
    }
    UpdateLayout();
}

void TDockSite::ReadSite(const TDockLayoutElement& ASite)
{
    {
        TStateGuard reading(FState, dssReading);
        StopShifting();
        for (TDockPanel* panel : FPanels)
            panel->SetSite(nullptr);
        FPanels.clear();
        FZoneTree->Clear();
        try {
            if (const TDockLayoutElement* zone = ASite.FirstChild(QStringLiteral("zone")))
                ReadZone(*zone, FZoneTree->Root());
        } catch (...) {
            // Nothing of a document that cannot be read stays applied.
            for (TDockPanel* panel : FPanels)
                panel->SetSite(nullptr);
            FPanels.clear();
            FZoneTree->Clear();
            throw;
        }
        QList<TDockPanel*> placed;
        for (TDockPanel* panel : FPanels)
            if (panel->Zone() && panel->Zone()->Tree() == FZoneTree.get())
                placed.append(panel);
            else
                panel->SetSite(nullptr);
        FPanels = placed;
    }
    UpdateLayout(false);
}

void TDockSite::ReadZone(const TDockLayoutElement& AElement, TDockZone* AZone)
{
    const QString kindText = AElement.Attribute(QStringLiteral("kind"));
    const QString kindUpper = kindText.toUpper();
    if (kindUpper == QLatin1String("PANEL"))
        AZone->SetKind(TZoneKind::zkPanel);
    else if (kindUpper == QLatin1String("HORZ"))
        AZone->SetKind(TZoneKind::zkHorz);
    else if (kindUpper == QLatin1String("VERT"))
        AZone->SetKind(TZoneKind::zkVert);
    else if (kindUpper == QLatin1String("TABS"))
        AZone->SetKind(TZoneKind::zkTabs);
    else
        throw TDockLayoutError(QStringLiteral("Invalid zone kind: %1.").arg(kindText));

    AZone->SetAutoHide(AElement.BoolAttribute(QStringLiteral("autohide"), false));

    if (AZone->Kind() == TZoneKind::zkPanel && AElement.HasAttribute(QStringLiteral("id"))) {
        const QString id = AElement.Attribute(QStringLiteral("id"));
        TDockPanel* panel = nullptr;
        if (id != SelfSiteId)
            for (int i = 0; i < FLoadingPanels.size(); ++i)
                if (FLoadingPanels[i] && FLoadingPanels[i]->objectName() == id) {
                    panel = FLoadingPanels[i];
                    FLoadingPanels.removeAt(i);
                    break;
                }
        if (panel) {
            AttachPanel(panel, AZone);
            panel->LoadPanelVisible(AElement.BoolAttribute(QStringLiteral("visible"), false));
            const int w = AElement.ExtentAttribute(QStringLiteral("hiddenwidth"), panel->width());
            const int h = AElement.ExtentAttribute(QStringLiteral("hiddenheight"), panel->height());
            panel->resize(w, h);
            panel->SetFloatSize(AElement.ExtentAttribute(QStringLiteral("floatwidth"), 0),
                                AElement.ExtentAttribute(QStringLiteral("floatheight"), 0));
            if (QWidget* client = panel->ClientControl())
                client->setVisible(panel->PanelVisible());
        }
    }
    int activeTab = -1;
    if (AZone->Kind() == TZoneKind::zkTabs)
        activeTab = AElement.IntAttribute(QStringLiteral("activetab"), -1);

    const TDockZone* parent = AZone->Parent();
    if (parent && parent->Kind() == TZoneKind::zkHorz)
        AZone->SetExtent(true, AElement.ExtentAttribute(QStringLiteral("size"), 0));
    else if (parent && parent->Kind() == TZoneKind::zkVert)
        AZone->SetExtent(false, AElement.ExtentAttribute(QStringLiteral("size"), 0));
    bool hidden = false;
    for (const TDockZone* z = AZone; z; z = z->Parent())
        hidden |= z->AutoHide();
    if (!hidden)
        AZone->SetDSize(std::clamp(AElement.DoubleAttribute(QStringLiteral("dsize"), 0), 0.0, 1.0));

    if (AElement.BoolAttribute(QStringLiteral("isspace"), false))
        FZoneTree->SetSpace(AZone);

    for (const auto& child : AElement.Children())
        if (child.Name() == QLatin1String("zone"))
            ReadZone(child, AZone->AddZone());

    AZone->SetActivePage(nullptr);
    if (AZone->Kind() == TZoneKind::zkTabs && activeTab >= 0 && activeTab < AZone->ZoneCount())
        AZone->SetActivePage(AZone->Zone(activeTab));
}

QByteArray TDockSite::Layout() const
{
    TDockLayoutElement root(QStringLiteral("sitelist"));
    TDockLayoutElement& site = root.AddChild(QStringLiteral("site"));
    site.SetAttribute(QStringLiteral("id"), SelfSiteId);
    WriteZone(site.AddChild(QStringLiteral("zone")), FZoneTree->Root());
    return WriteDockLayout(root);
}

void TDockSite::WriteZone(TDockLayoutElement& AElement, const TDockZone* AZone) const
{
    AElement.SetAttribute(QStringLiteral("kind"), QString::fromLatin1(ZoneKindName(AZone->Kind())));
    if (AZone->AutoHide())
        AElement.SetAttribute(QStringLiteral("autohide"), TDockLayoutElement::FormatBool(true));
    const TDockPanel* panel = AZone->Panel();
    if (panel && !panel->objectName().isEmpty()) {
        AElement.SetAttribute(QStringLiteral("id"), panel->objectName());
        AElement.SetAttribute(QStringLiteral("visible"),
                              TDockLayoutElement::FormatBool(panel->PanelVisible()));
        if (AZone->IsAutoHidden() || AZone->AutoHide()) {
            AElement.SetAttribute(QStringLiteral("hiddenwidth"), QString::number(panel->width()));
            AElement.SetAttribute(QStringLiteral("hiddenheight"), QString::number(panel->height()));
        }
        AElement.SetAttribute(QStringLiteral("floatwidth"), QString::number(panel->FloatWidth()));
        AElement.SetAttribute(QStringLiteral("floatheight"), QString::number(panel->FloatHeight()));
    }
    if (AZone->Kind() == TZoneKind::zkTabs && AZone->ActivePage())
        AElement.SetAttribute(QStringLiteral("activetab"),
                              QString::number(AZone->IndexOf(AZone->ActivePage())));
    const TDockZone* parent = AZone->Parent();
    if (parent && (parent->Kind() == TZoneKind::zkHorz || parent->Kind() == TZoneKind::zkVert)) {
        const int size = AZone->Extent(parent->Kind() == TZoneKind::zkHorz);
        AElement.SetAttribute(QStringLiteral("size"), QString::number(size));
        if (!AZone->IsAutoHidden() && !AZone->AutoHide())
            AElement.SetAttribute(QStringLiteral("dsize"), TDockLayoutElement::FormatDouble(AZone->DSize()));
    }
    if (AZone->IsSpace())
        AElement.SetAttribute(QStringLiteral("isspace"), TDockLayoutElement::FormatBool(true));
    for (int i = 0; i < AZone->ZoneCount(); ++i)
        WriteZone(AElement.AddChild(QStringLiteral("zone")), AZone->Zone(i));
}

// ---------------------------------------------------------------------------------------
// Docking

void TDockSite::AttachPanel(TDockPanel* APanel, TDockZone* AZone)
{
    if (APanel->Site() && APanel->Site() != this)
        APanel->Site()->DetachPanel(APanel);
    if (APanel->Zone())
        APanel->Zone()->SetPanel(nullptr);
    AZone->SetPanel(APanel);
    APanel->SetSite(this);
    if (!FPanels.contains(APanel))
        FPanels.append(APanel);
    if (APanel->parentWidget() != this)
        APanel->setParent(this);
}

void TDockSite::DetachPanel(TDockPanel* APanel)
{
    if (APanel == FShiftingPanel)
        StopShifting();
    if (APanel->Zone() && APanel->Zone()->Tree() == FZoneTree.get())
        APanel->Zone()->SetPanel(nullptr);
    FPanels.removeAll(APanel);
    APanel->SetSite(nullptr);
}

void TDockSite::PanelDestroyed(TDockPanel* APanel)
{
    if (FState & dssRemoving)
        return;
    for (TAutoHideSide* strip : FAutoHideSides)
        if (strip)
            strip->DropPanel(APanel);
    DetachPanel(APanel);
    for (int i = FLoadingPanels.size() - 1; i >= 0; --i)
        if (FLoadingPanels[i] == APanel)
            FLoadingPanels.removeAt(i);
    // The emptied zone goes in the next layout pass, once the panel is fully gone.
    QMetaObject::invokeMethod(
        this, [this] { UpdateLayout(true); }, Qt::QueuedConnection);
}

TDockPanel* TDockSite::DockControl(QWidget* AControl, TDockZone* ADropOnZone)
{
    TStateGuard docking(FState, dssDocking);
    auto* panel = qobject_cast<TDockPanel*>(AControl);
    if (!panel) {
        panel = FindPanelByClient(AControl);
        if (!panel) {
            panel = new TDockPanel(this);
            panel->SetClientControl(AControl);
            panel->SetCaption(AControl->windowTitle());
            AControl->setParent(panel);
            AControl->show();
        }
    }
    if (ADropOnZone->Kind() != TZoneKind::zkPanel || ADropOnZone->Panel()) {
        // Not a free panel zone: the control joins as a new last child.
        ADropOnZone = ADropOnZone->AddZone();
        ADropOnZone->SetInserting(true);
    }
    AttachPanel(panel, ADropOnZone);
    return panel;
}

namespace
{
// Moves a zone's whole content (panel or children, kind, page, space mark) to AInto.
void MoveZoneContent(TDockZoneTree* ATree, TDockZone* AFrom, TDockZone* AInto)
{
    AInto->SetKind(AFrom->Kind());
    if (TDockPanel* panel = AFrom->Panel()) {
        AFrom->SetPanel(nullptr);
        AInto->SetPanel(panel);
    }
    TDockZone* page = AFrom->ActivePage();
    while (AFrom->ZoneCount() > 0)
        AInto->InsertZone(AInto->ZoneCount(), AFrom->TakeZone(0));
    AInto->SetActivePage(page);
    AFrom->SetActivePage(nullptr);
    if (ATree->Space() == AFrom)
        ATree->SetSpace(AInto);
}
} // namespace

void TDockSite::DockPanelAt(TDockPanel* APanel, TDockZone* AZone, TDockEdge ASide)
{
    if (!AZone || AZone->Tree() != FZoneTree.get() || AZone->Panel() == APanel)
        return;
    TDockSite* old = APanel->Site();
    if (old)
        old->DetachPanel(APanel);
    TDockZone* target = nullptr;
    {
        TStateGuard docking(FState, dssDocking);
        if (ASide == TDockEdge::None) {
            TDockZone* tabs = nullptr;
            if (AZone->Parent() && AZone->Parent()->Kind() == TZoneKind::zkTabs) {
                tabs = AZone->Parent();
            } else if (AZone->Kind() == TZoneKind::zkTabs) {
                tabs = AZone;
            } else {
                auto first = std::make_unique<TDockZone>(FZoneTree.get());
                MoveZoneContent(FZoneTree.get(), AZone, first.get());
                AZone->SetKind(TZoneKind::zkTabs);
                AZone->InsertZone(0, std::move(first));
                tabs = AZone;
            }
            target = tabs->AddZone();
            tabs->SetActivePage(target);
        } else {
            const bool horz = ASide == TDockEdge::Left || ASide == TDockEdge::Right;
            const bool after = ASide == TDockEdge::Right || ASide == TDockEdge::Bottom;
            const TZoneKind kind = horz ? TZoneKind::zkHorz : TZoneKind::zkVert;
            TDockZone* neighbour = AZone;
            TDockZone* parent = AZone->Parent();
            if (!parent && AZone->Kind() == kind && AZone->ZoneCount() > 0) {
                // Beside everything in a row (or column) that is the root: first or last child.
                neighbour = AZone->Zone(after ? AZone->ZoneCount() - 1 : 0);
                parent = AZone;
            } else if (!parent || parent->Kind() != kind) {
                auto child = std::make_unique<TDockZone>(FZoneTree.get());
                neighbour = child.get();
                MoveZoneContent(FZoneTree.get(), AZone, neighbour);
                neighbour->SetBounds(AZone->Bounds());
                neighbour->SetDSize(1);
                AZone->SetKind(kind);
                AZone->InsertZone(0, std::move(child));
                parent = AZone;
            }
            auto fresh = std::make_unique<TDockZone>(FZoneTree.get());
            target = fresh.get();
            parent->InsertZone(parent->IndexOf(neighbour) + (after ? 1 : 0), std::move(fresh));
            // The new zone takes half of the zone it was dropped on.
            const int neighbourSize = neighbour->Extent(horz);
            const int half = std::max(DockMinZoneSize, neighbourSize / 2);
            target->SetExtent(horz, half);
            target->SetExtent(!horz, neighbour->Extent(!horz));
            neighbour->SetExtent(horz, std::max(DockMinZoneSize, neighbourSize - half));
            target->SetDSize(neighbour->DSize() / 2);
            neighbour->SetDSize(neighbour->DSize() - target->DSize());
            target->SetInserting(true);
        }
        AttachPanel(APanel, target);
    }
    APanel->LoadPanelVisible(true);
    if (old && old != this) {
        old->UpdateLayout(true);
        old->ReleaseEmptyFloatingWindow();
    }
    UpdateLayout(true);
}

void TDockSite::PanelHidden(const TDockPanel* APanel)
{
    // A floating window left with no panel to show would stay on screen empty.
    if (!FFloating)
        return;
    for (const TDockPanel* panel : FPanels)
        if (panel != APanel && panel->PanelVisible())
            return;
    if (QWidget* w = window(); w && w != this)
        w->hide();
}

void TDockSite::ReleaseEmptyFloatingWindow()
{
    if (FFloating && FPanels.isEmpty())
        if (QWidget* w = window(); w && w != this) {
            w->hide();
            w->deleteLater();
        }
}

TDockSite::TDropTarget TDockSite::FindDropTarget(const QPoint& AGlobal, const TDockPanel* ADragged) const
{
    TDropTarget result;
    const QPoint pos = mapFromGlobal(AGlobal);
    const QRect root = RootRect();
    if (!isVisible() || !root.contains(pos))
        return result;
    auto preview = [&](const QRect& R, TDockEdge ASide) {
        QRect r = R;
        switch (ASide) {
        case TDockEdge::Left:
            r.setWidth(R.width() / 2);
            break;
        case TDockEdge::Right:
            r.setLeft(R.left() + R.width() / 2);
            break;
        case TDockEdge::Top:
            r.setHeight(R.height() / 2);
            break;
        case TDockEdge::Bottom:
            r.setTop(R.top() + R.height() / 2);
            break;
        case TDockEdge::None:
            break;
        }
        return QRect(mapToGlobal(r.topLeft()), r.size());
    };
    // Close to the site's own edge: beside everything in the site.
    const int band = 12; // px
    const TDockZone* rootZone = FZoneTree->Root();
    const bool onlyDragged = rootZone->Panel() == ADragged && rootZone->ZoneCount() == 0;
    if (!rootZone->IsEmpty() && !onlyDragged) {
        TDockEdge edge = TDockEdge::None;
        if (pos.x() < root.left() + band)
            edge = TDockEdge::Left;
        else if (pos.x() > root.right() - band)
            edge = TDockEdge::Right;
        else if (pos.y() < root.top() + band)
            edge = TDockEdge::Top;
        else if (pos.y() > root.bottom() - band)
            edge = TDockEdge::Bottom;
        if (edge != TDockEdge::None) {
            result.Zone = FZoneTree->Root();
            result.Side = edge;
            result.Preview = preview(root, edge);
            return result;
        }
    }
    std::vector<TDockZone*> zones;
    FZoneTree->Root()->CollectPanelZones(zones);
    for (TDockZone* zone : zones) {
        if (!zone->Showing() || zone->Panel() == ADragged || !zone->Panel()->PanelVisible() ||
            !zone->Bounds().contains(pos))
            continue;
        const QRect r = zone->Bounds();
        // The outer quarter on each side docks beside the zone, the middle as a page.
        const double fx = double(pos.x() - r.left()) / std::max(1, r.width());
        const double fy = double(pos.y() - r.top()) / std::max(1, r.height());
        const double dLeft = fx, dRight = 1 - fx, dTop = fy, dBottom = 1 - fy;
        const double nearest = std::min({dLeft, dRight, dTop, dBottom});
        TDockEdge side = TDockEdge::None;
        if (nearest < 0.25)
            side = nearest == dLeft    ? TDockEdge::Left
                   : nearest == dRight ? TDockEdge::Right
                   : nearest == dTop   ? TDockEdge::Top
                                       : TDockEdge::Bottom;
        result.Zone = zone;
        result.Side = side;
        result.Preview = preview(r, side);
        return result;
    }
    return result;
}

void TDockSite::FloatPanel(TDockPanel* APanel, const QPoint& AGlobal)
{
    TDockSite* old = APanel->Site();
    if (old && old->FFloating && old->FPanels.size() == 1 && old->FPanels.front() == APanel) {
        old->window()->move(AGlobal);
        return;
    }
    const QSize size(APanel->FloatWidth() > 0 ? APanel->FloatWidth() : APanel->width(),
                     APanel->FloatHeight() > 0 ? APanel->FloatHeight() : APanel->height());
    auto* floating = new TDockSiteWindow(window());
    floating->setWindowTitle(APanel->Caption());
    floating->setGeometry(QRect(AGlobal, size.expandedTo(QSize(DockMinZoneSize * 3, DockMinZoneSize * 3))));
    if (old)
        old->DetachPanel(APanel);
    floating->Site()->AttachPanel(APanel, floating->Site()->ZoneTree()->Root());
    APanel->LoadPanelVisible(true);
    floating->show();
    floating->Site()->UpdateLayout(true);
    if (old) {
        old->UpdateLayout(true);
        old->ReleaseEmptyFloatingWindow();
    }
}

TDockPanel* TDockSite::FindPanelByClient(const QWidget* AClient) const
{
    for (TDockPanel* panel : FPanels)
        if (panel == AClient || (AClient && panel->ClientControl() == AClient))
            return panel;
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Layout pass

void TDockSite::UpdateLayout(bool AFireChangeEvent)
{
    if (FState & (dssUpdating | dssRemoving | dssDocking | dssReading))
        return;
    {
        TStateGuard updating(FState, dssUpdating);
        // Panels that moved to another parent no longer belong here.
        for (int i = FPanels.size() - 1; i >= 0; --i)
            if (FPanels[i]->parentWidget() != this || FPanels[i]->Site() != this)
                DetachPanel(FPanels[i]);

        FZoneTree->Normalize();
        TDockZone* root = FZoneTree->Root();
        root->SetAutoHide(false);
        root->SetShowing(true);
        FZoneTree->AssignEdges();
        if (FShiftingPanel && (!FShiftingPanel->Zone() || !FShiftingPanel->Zone()->IsAutoHidden()))
            StopShifting();

        QRect rest = contentsRect();
        const int t = StripThickness();
        const bool topTabs = !FZoneTree->AutoHidePanelZones(TDockEdge::Top).empty();
        for (TDockEdge edge : {TDockEdge::Left, TDockEdge::Right, TDockEdge::Top, TDockEdge::Bottom}) {
            TAutoHideSide* strip = AutoHideSide(edge);
            const std::vector<TDockZone*> zones = FZoneTree->AutoHidePanelZones(edge);
            if (zones.empty()) {
                strip->SetTabs({}, 0);
                strip->hide();
                continue;
            }
            QRect r;
            switch (edge) {
            case TDockEdge::Left:
                r = QRect(rest.left(), rest.top(), t, rest.height());
                rest.setLeft(rest.left() + t);
                break;
            case TDockEdge::Right:
                r = QRect(rest.right() + 1 - t, rest.top(), t, rest.height());
                rest.setRight(rest.right() - t);
                break;
            case TDockEdge::Top:
                r = QRect(rest.left(), rest.top(), rest.width(), t);
                rest.setTop(rest.top() + t);
                break;
            case TDockEdge::Bottom:
                r = QRect(rest.left(), rest.bottom() + 1 - t, rest.width(), t);
                rest.setBottom(rest.bottom() - t);
                break;
            case TDockEdge::None:
                break;
            }
            strip->setGeometry(r);
            const bool vertical = edge == TDockEdge::Left || edge == TDockEdge::Right;
            strip->SetTabs(zones, vertical && topTabs ? t : 0);
            strip->show();
        }
        if (rest.width() < 0)
            rest.setWidth(0);
        if (rest.height() < 0)
            rest.setHeight(0);
        FZoneTree->LayoutZone(root, rest);
        if (FShiftingPanel)
            PositionShiftingPanel(FShifter->Offset(), false);
        update();
    }
    if (AFireChangeEvent)
        emit Change();
}

void TDockSite::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    UpdateLayout();
}

void TDockSite::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::FontChange)
        UpdateLayout();
}

void TDockSite::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // A site that applies its own stored layout does so once it is first shown; a failure
    // leaves the panels undocked, as there is nobody to report it to.
    if (FLoadDesignLayout && HasPendingLayout()) {
        try {
            ApplyDesignLayout();
        } catch (const TDockLayoutError&) {
        }
    }
}

// ---------------------------------------------------------------------------------------
// Showing and sliding

void TDockSite::ShowPanel(TDockPanel* APanel)
{
    APanel->SetPanelVisible(true);
    if (FFloating && window() != this && window()->isHidden())
        window()->show();
    TDockZone* zone = APanel->Zone();
    if (!zone || zone->Tree() != FZoneTree.get()) {
        APanel->show();
        return;
    }
    if (zone->IsAutoHidden()) {
        SlidePanelOut(APanel, zone->AutoHideSide(), true);
        return;
    }
    bool changed = false;
    for (TDockZone* z = zone; z->Parent(); z = z->Parent())
        if (z->Parent()->Kind() == TZoneKind::zkTabs && z->Parent()->ActivePage() != z) {
            z->Parent()->SetActivePage(z);
            changed = true;
        }
    if (changed)
        UpdateLayout();
    APanel->show();
    APanel->Activate();
    if (FShiftingPanel && FShiftingPanel != APanel)
        SlideIn();
}

void TDockSite::SlidePanelOut(TDockPanel* APanel, TDockEdge AEdge, bool AActivate)
{
    if (APanel != FShiftingPanel || AEdge != FShiftingSide) {
        if (TDockPanel* previous = FShiftingPanel) {
            FShiftingPanel = nullptr;
            previous->Deactivate();
            previous->hide();
        }
        FShiftingPanel = APanel;
        FShiftingSide = AEdge;
        if (APanel->width() == 0)
            APanel->resize(DockMinZoneSize, APanel->height());
        if (APanel->height() == 0)
            APanel->resize(APanel->width(), DockMinZoneSize);
        FShifter->Reset();
    }
    FShifter->Open(AActivate);
    if (TAutoHideSide* strip = AutoHideSide(AEdge))
        strip->update();
}

void TDockSite::SlideIn()
{
    if (FShiftingPanel)
        FShifter->Close();
}

void TDockSite::StopShifting()
{
    FShifter->Reset();
    TDockPanel* panel = FShiftingPanel;
    FShiftingPanel = nullptr;
    FShiftingSide = TDockEdge::None;
    if (panel)
        panel->UpdateLayout();
    for (TAutoHideSide* strip : FAutoHideSides)
        if (strip)
            strip->update();
}

void TDockSite::ShiftingClosed()
{
    if (TDockPanel* panel = FShiftingPanel) {
        FShiftingPanel = nullptr;
        FShiftingSide = TDockEdge::None;
        panel->Deactivate();
        panel->hide();
    }
    for (TAutoHideSide* strip : FAutoHideSides)
        if (strip)
            strip->update();
}

void TDockSite::PositionShiftingPanel(double AOffset, bool AActivate)
{
    TDockPanel* panel = FShiftingPanel;
    if (!panel)
        return;
    const QRect r = RootRect();
    QRect bounds;
    switch (FShiftingSide) {
    case TDockEdge::Left: {
        const int s = panel->width();
        bounds = QRect(r.left() - RoundHalfEven(s * (1 - AOffset)), r.top(), s, r.height());
        break;
    }
    case TDockEdge::Right: {
        const int s = panel->width();
        bounds = QRect(r.left() + r.width() - s + RoundHalfEven(s * (1 - AOffset)), r.top(), s, r.height());
        break;
    }
    case TDockEdge::Top: {
        const int s = panel->height();
        bounds = QRect(r.left(), r.top() - RoundHalfEven(s * (1 - AOffset)), r.width(), s);
        break;
    }
    case TDockEdge::Bottom: {
        const int s = panel->height();
        bounds = QRect(r.left(), r.top() + r.height() - s + RoundHalfEven(s * (1 - AOffset)), r.width(), s);
        break;
    }
    case TDockEdge::None:
        return;
    }
    panel->setGeometry(bounds);
    panel->UpdateLayout();
    if (AOffset > 0) {
        panel->raise();
        if (TAutoHideSide* strip = AutoHideSide(FShiftingSide))
            strip->raise();
        // A panel hidden on purpose while sliding in stays hidden; it only reappears
        // when it is opened again.
        if (FShifter->State() != TPanelShifter::pssClosing)
            panel->show();
        if (AActivate)
            panel->Activate();
    } else {
        panel->hide();
    }
}

bool TDockSite::ShiftingPanelInUse() const
{
    TDockPanel* panel = FShiftingPanel;
    if (!panel)
        return false;
    if (panel->isVisible()) {
        QWidget* focus = window()->focusWidget();
        if (focus && focus->isVisible() && (focus == panel || panel->isAncestorOf(focus)))
            return true;
        if (panel->rect().contains(panel->mapFromGlobal(QCursor::pos())))
            return true;
    }
    if (TAutoHideSide* strip = AutoHideSide(FShiftingSide)) {
        const int tab = strip->TabOfPanel(panel);
        if (tab >= 0 && strip->isVisible() &&
            strip->Tab(tab).Bounds.contains(strip->mapFromGlobal(QCursor::pos())))
            return true;
    }
    return false;
}

void TDockSite::TogglePin(TDockPanel* APanel)
{
    TDockZone* zone = APanel->Zone();
    if (!zone || zone->Tree() != FZoneTree.get())
        return;
    if (zone->IsAutoHidden()) {
        for (TDockZone* z = zone; z; z = z->Parent()) {
            z->SetAutoHide(false);
            if (z->Parent() && z->Parent()->Kind() == TZoneKind::zkTabs)
                z->Parent()->SetActivePage(z);
        }
        UpdateLayout(true);
        return;
    }
    if (zone->AutoHideSide() == TDockEdge::None)
        return;
    TDockZone* target = zone->Parent() && zone->Parent()->Kind() == TZoneKind::zkTabs ? zone->Parent() : zone;
    target->SetAutoHide(true);
    APanel->Deactivate();
    const TDockEdge edge = zone->AutoHideSide();
    // The panel stays where it is while the layout moves its zone to the strip, then slides in.
    if (FShiftingPanel && FShiftingPanel != APanel)
        ShiftingClosed();
    FShiftingPanel = APanel;
    FShiftingSide = edge;
    FShifter->SetOpened();
    UpdateLayout(true);
    if (FShiftingPanel == APanel) {
        PositionShiftingPanel(1, false);
        FShifter->Close();
    }
}

// ---------------------------------------------------------------------------------------
// Splitters and page tabs

const TDockSplitter* TDockSite::SplitterAt(const QPoint& P, TDockZone** AOwner) const
{
    std::vector<TDockZone*> stack{FZoneTree->Root()};
    while (!stack.empty()) {
        TDockZone* zone = stack.back();
        stack.pop_back();
        if (!zone->Showing())
            continue;
        for (const auto& splitter : zone->Splitters())
            if (splitter.Bounds.contains(P)) {
                *AOwner = zone;
                return &splitter;
            }
        for (int i = 0; i < zone->ZoneCount(); ++i)
            stack.push_back(zone->Zone(i));
    }
    return nullptr;
}

void TDockSite::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor base = Color();
    p.fillRect(rect(), base);
    std::vector<TDockZone*> stack{FZoneTree->Root()};
    p.setFont(font());
    while (!stack.empty()) {
        TDockZone* zone = stack.back();
        stack.pop_back();
        if (!zone->Showing())
            continue;
        for (const auto& splitter : zone->Splitters())
            p.fillRect(splitter.Bounds, base.darker(108));
        if (!zone->Tabs().empty()) {
            p.fillRect(zone->TabArea(), base.darker(104));
            TDockZone* active = zone->ActivePage();
            for (const auto& tab : zone->Tabs()) {
                const bool isActive =
                    tab.Page == active || (!active && tab.Page == zone->Tabs().front().Page);
                const QRect r = tab.Bounds.adjusted(0, 0, -1, -2);
                if (isActive)
                    p.fillRect(r, base.lighter(110));
                p.setPen(base.darker(150));
                p.drawRect(r);
                p.setPen(palette().color(QPalette::WindowText));
                const TDockPanel* panel = tab.Page->Panel();
                QString caption = panel ? panel->Caption() : QString();
                p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine,
                           p.fontMetrics().elidedText(caption, Qt::ElideRight, r.width() - 4));
            }
        }
        for (int i = 0; i < zone->ZoneCount(); ++i)
            stack.push_back(zone->Zone(i));
    }
}

void TDockSite::mousePressEvent(QMouseEvent* Event)
{
    const QPoint pos = Event->position().toPoint();
    if (Event->button() == Qt::LeftButton) {
        TDockZone* owner = nullptr;
        if (const TDockSplitter* splitter = SplitterAt(pos, &owner)) {
            FSplitSizer = *splitter;
            FSplitOwner = owner;
            FSplitStart = pos;
            const bool horz = owner->Kind() == TZoneKind::zkHorz;
            FSplitSizeA = splitter->ZoneA->Extent(horz);
            FSplitSizeB = splitter->ZoneB->Extent(horz);
            return;
        }
        // A click on a page tab brings its page to the front.
        std::vector<TDockZone*> stack{FZoneTree->Root()};
        while (!stack.empty()) {
            TDockZone* zone = stack.back();
            stack.pop_back();
            for (const auto& tab : zone->Tabs())
                if (tab.Bounds.contains(pos) && tab.Page->Panel()) {
                    ShowPanel(tab.Page->Panel());
                    return;
                }
            for (int i = 0; i < zone->ZoneCount(); ++i)
                stack.push_back(zone->Zone(i));
        }
    }
    QWidget::mousePressEvent(Event);
}

void TDockSite::mouseMoveEvent(QMouseEvent* Event)
{
    const QPoint pos = Event->position().toPoint();
    if (FSplitOwner && (Event->buttons() & Qt::LeftButton)) {
        const bool horz = FSplitOwner->Kind() == TZoneKind::zkHorz;
        const int total = FSplitSizeA + FSplitSizeB;
        int delta = horz ? pos.x() - FSplitStart.x() : pos.y() - FSplitStart.y();
        const int a = std::clamp(FSplitSizeA + delta, std::min(DockMinZoneSize, total),
                                 std::max(total - DockMinZoneSize, std::min(DockMinZoneSize, total)));
        TDockZone* zoneA = FSplitSizer.ZoneA;
        TDockZone* zoneB = FSplitSizer.ZoneB;
        zoneA->SetExtent(horz, a);
        zoneB->SetExtent(horz, total - a);
        // The two sizes now add up as before; their shares follow them.
        const double shareTotal = zoneA->DSize() + zoneB->DSize();
        if (total > 0) {
            zoneA->SetDSize(shareTotal * a / total);
            zoneB->SetDSize(shareTotal - zoneA->DSize());
        }
        UpdateLayout(true);
        return;
    }
    TDockZone* owner = nullptr;
    if (SplitterAt(pos, &owner))
        setCursor(owner->Kind() == TZoneKind::zkHorz ? Qt::SplitHCursor : Qt::SplitVCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(Event);
}

void TDockSite::mouseReleaseEvent(QMouseEvent* Event)
{
    FSplitOwner = nullptr;
    QWidget::mouseReleaseEvent(Event);
}
