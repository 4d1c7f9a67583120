#pragma once
// One node of a dock site's zone tree: a panel, a row, a column or a set of tabbed pages.
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

class TDockPanel;
class TDockZoneTree;

enum class TZoneKind { zkPanel = 0, zkHorz = 1, zkVert = 2, zkTabs = 3 };

// An edge of the site: where a zone hides to, where a strip runs.
enum class TDockEdge { None, Top, Bottom, Left, Right };

class TDockZone;

struct TDockSplitter {
    QRect Bounds;
    TDockZone* ZoneA = nullptr;
    TDockZone* ZoneB = nullptr;
};

struct TDockPageTab {
    TDockZone* Page = nullptr;
    QRect Bounds;
};

class TDockZone
{
  public:
    explicit TDockZone(TDockZoneTree* ATree, TDockZone* AParent = nullptr);
    ~TDockZone();
    TDockZone(const TDockZone&) = delete;
    TDockZone& operator=(const TDockZone&) = delete;

    TDockZoneTree* Tree() const { return FTree; }
    TDockZone* Parent() const { return FParent; }
    TZoneKind Kind() const { return FKind; }
    void SetKind(TZoneKind AKind) { FKind = AKind; }
    int ZoneCount() const { return static_cast<int>(FZones.size()); }
    TDockZone* Zone(int Index) const { return FZones[Index].get(); }
    int IndexOf(const TDockZone* AZone) const;
    TDockZone* AddZone();
    std::unique_ptr<TDockZone> TakeZone(int Index);
    void InsertZone(int Index, std::unique_ptr<TDockZone> AZone);

    TDockPanel* Panel() const { return FPanel; }
    // Keeps the panel's back reference in step (see TDockPanel::SetZone): the panel leaves
    // the zone it was in, and the panel this zone held loses its zone.
    void SetPanel(TDockPanel* APanel);

    // In site client coordinates, px.
    QRect Bounds() const { return QRect(FLeft, FTop, FWidth, FHeight); }
    void SetBounds(const QRect& R);

    bool IsEmpty() const { return !FPanel && FZones.empty(); }
    bool IsSpace() const;
    bool IsEmptySpace() const { return IsEmpty() && IsSpace(); }
    bool ContainsSpace() const;
    bool IsAutoHidden() const;
    bool HasVisibleContent() const;
    // The zone holding the panel inside this subtree, if any.
    TDockZone* FindPanelZone(const TDockPanel* APanel);
    // Panel zones of this subtree in tree order.
    void CollectPanelZones(std::vector<TDockZone*>& AOut);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Extent along a row (width) or along a column (height), px.
    int Extent(bool AHorizontal) const { return AHorizontal ? FWidth : FHeight; }
    void SetExtent(bool AHorizontal, int AValue) { (AHorizontal ? FWidth : FHeight) = AValue; }
    // Share of the parent sequence, 0..1.
    double DSize() const { return FDSize; }
    void SetDSize(double AValue) { FDSize = AValue; }

    // The page in front, in a tabbed zone.
    TDockZone* ActivePage() const { return FActivePage; }
    void SetActivePage(TDockZone* APage) { FActivePage = APage; }
    // Hidden to a strip along the site's edge (this zone itself, not one of its parents).
    bool AutoHide() const { return FAutoHide; }
    void SetAutoHide(bool AValue) { FAutoHide = AValue; }
    // The edge the zone hides to, given by the tree's edge pass.
    TDockEdge AutoHideSide() const { return FAutoHideSide; }
    void SetAutoHideSide(TDockEdge AEdge) { FAutoHideSide = AEdge; }
    // Just docked: keeps its pixel size in the next layout.
    bool Inserting() const { return FInserting; }
    void SetInserting(bool AValue) { FInserting = AValue; }
    // Had no visible content in the last layout: keeps its pixel size when it comes back.
    bool SeqWasHidden() const { return FSeqWasHidden; }
    void SetSeqWasHidden(bool AValue) { FSeqWasHidden = AValue; }
    // On screen in the last layout: its parent shows and, in tabs, it is the page in front.
    bool Showing() const { return FShowing; }
    void SetShowing(bool AValue) { FShowing = AValue; }

    // What the last layout drew between and below the children.
    const std::vector<TDockSplitter>& Splitters() const { return FSplitters; }
    const std::vector<TDockPageTab>& Tabs() const { return FTabs; }
    QRect TabArea() const { return FTabArea; } // the page tab strip of a tabbed zone
    void AddSplitter(const TDockSplitter& ASplitter) { FSplitters.push_back(ASplitter); }
    void AddTab(const TDockPageTab& ATab) { FTabs.push_back(ATab); }
    void SetTabArea(const QRect& R) { FTabArea = R; }
    // Forgets the splitters, page tabs and tab strip of the last layout.
    void ClearLayoutParts();

  private:
    TDockZoneTree* FTree;
    TDockZone* FParent;
    TZoneKind FKind = TZoneKind::zkPanel;
    std::vector<std::unique_ptr<TDockZone>> FZones;
    TDockPanel* FPanel = nullptr;
    double FDSize = 0;
    int FHeight = 0; // bounds in site client coordinates, px
    int FLeft = 0;
    int FWidth = 0;
    int FTop = 0;
    TDockZone* FActivePage = nullptr;
    bool FAutoHide = false;
    bool FInserting = false;
    bool FShowing = false;
    std::vector<TDockSplitter> FSplitters;
    std::vector<TDockPageTab> FTabs;
    QRect FTabArea;
    bool FSeqWasHidden = false;
    TDockEdge FAutoHideSide = TDockEdge::None;
};

const char* ZoneKindName(TZoneKind AKind);
