#pragma once
// The zone tree of a dock site: normalisation, edge assignment and the layout of zones.
#include "controls/dock/DockZone.h"

#include <array>
#include <memory>
#include <vector>

class TDockSite;

class TDockZoneTree
{
  public:
    explicit TDockZoneTree(TDockSite* ASite);
    ~TDockZoneTree();
    TDockZoneTree(const TDockZoneTree&) = delete;
    TDockZoneTree& operator=(const TDockZoneTree&) = delete;

    TDockSite* Site() const { return FSite; }
    TDockZone* Root() const { return FRoot.get(); }
    TDockZone* Space() const { return FSpace; }
    void SetSpace(TDockZone* AZone) { FSpace = AZone; }
    // Drops every zone and starts again from an empty root.
    void Clear();

    // Removes empty zones, collapses single-child zones and settles the space zone.
    void Normalize();
    // Gives every zone its auto-hide edge and lists the auto-hidden zones per edge.
    void AssignEdges();
    const std::vector<TDockZone*>& AutoHideZones(TDockEdge AEdge) const;
    // Panel zones of the auto-hidden zones on AEdge whose panels are visible, in tree order.
    std::vector<TDockZone*> AutoHidePanelZones(TDockEdge AEdge) const;

    // Lays out AZone and its subtree in R (site client coordinates).
    void LayoutZone(TDockZone* AZone, const QRect& R);

    TDockZone* FindPanelZone(const TDockPanel* APanel) const { return FRoot->FindPanelZone(APanel); }

  private:
    bool NormalizeZone(TDockZone* AZone);
    void AssignEdges(TDockZone* AZone, TDockEdge AEdge);
    void LayoutSequence(TDockZone* AZone, const QRect& R, bool AHorizontal);
    void LayoutTabs(TDockZone* AZone, const QRect& R);
    void HideSubtree(TDockZone* AZone);

    TDockSite* FSite;
    std::unique_ptr<TDockZone> FRoot;
    TDockZone* FSpace = nullptr;
    std::array<std::vector<TDockZone*>, 5> FAutoHideZones; // indexed by TDockEdge
};
