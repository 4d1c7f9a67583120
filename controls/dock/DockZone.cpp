#include "controls/dock/DockZone.h"

#include "controls/dock/DockPanel.h"
#include "controls/dock/DockZoneTree.h"

TDockZone::TDockZone(TDockZoneTree* ATree, TDockZone* AParent) : FTree(ATree), FParent(AParent) {}

TDockZone::~TDockZone()
{
    SetPanel(nullptr);
    if (FTree && FTree->Space() == this)
        FTree->SetSpace(nullptr);
}

int TDockZone::IndexOf(const TDockZone* AZone) const
{
    for (size_t i = 0; i < FZones.size(); ++i)
        if (FZones[i].get() == AZone)
            return static_cast<int>(i);
    return -1;
}

TDockZone* TDockZone::AddZone()
{
    FZones.push_back(std::make_unique<TDockZone>(FTree, this));
    return FZones.back().get();
}

std::unique_ptr<TDockZone> TDockZone::TakeZone(int Index)
{
    auto zone = std::move(FZones[Index]);
    FZones.erase(FZones.begin() + Index);
    zone->FParent = nullptr;
    if (FActivePage == zone.get())
        FActivePage = nullptr;
    return zone;
}

void TDockZone::InsertZone(int Index, std::unique_ptr<TDockZone> AZone)
{
    AZone->FParent = this;
    FZones.insert(FZones.begin() + Index, std::move(AZone));
}

void TDockZone::SetPanel(TDockPanel* APanel)
{
    if (FPanel == APanel)
        return;
    TDockPanel* old = FPanel;
    FPanel = APanel;
    if (old && old->Zone() == this)
        old->SetZone(nullptr);
    if (APanel && APanel->Zone() != this)
        APanel->SetZone(this);
}

void TDockZone::SetBounds(const QRect& R)
{
    FLeft = R.left();
    FTop = R.top();
    FWidth = R.width();
    FHeight = R.height();
}

void TDockZone::ClearLayoutParts()
{
    FSplitters.clear();
    FTabs.clear();
    FTabArea = QRect();
}

bool TDockZone::IsSpace() const
{
    return FTree && FTree->Space() == this;
}

bool TDockZone::ContainsSpace() const
{
    if (IsSpace())
        return true;
    for (const auto& child : FZones)
        if (child->ContainsSpace())
            return true;
    return false;
}

bool TDockZone::IsAutoHidden() const
{
    if (FAutoHide && FAutoHideSide != TDockEdge::None)
        return true;
    return FParent && FParent->IsAutoHidden();
}

bool TDockZone::HasVisibleContent() const
{
    if (FAutoHide && FAutoHideSide != TDockEdge::None)
        return false;
    if (IsSpace())
        return true;
    if (FPanel)
        return FPanel->PanelVisible();
    for (const auto& child : FZones)
        if (child->HasVisibleContent())
            return true;
    return false;
}

TDockZone* TDockZone::FindPanelZone(const TDockPanel* APanel)
{
    if (FPanel == APanel)
        return this;
    for (const auto& child : FZones)
        if (auto* found = child->FindPanelZone(APanel))
            return found;
    return nullptr;
}

void TDockZone::CollectPanelZones(std::vector<TDockZone*>& AOut)
{
    if (FPanel)
        AOut.push_back(this);
    for (const auto& child : FZones)
        child->CollectPanelZones(AOut);
}

const char* ZoneKindName(TZoneKind AKind)
{
    switch (AKind) {
    case TZoneKind::zkPanel:
        return "PANEL";
    case TZoneKind::zkHorz:
        return "HORZ";
    case TZoneKind::zkVert:
        return "VERT";
    case TZoneKind::zkTabs:
        return "TABS";
    }
    return "PANEL";
}
