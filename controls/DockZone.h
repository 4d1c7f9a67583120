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

class TDockZone {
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
    // Keeps the panel's back reference in step.
    void SetPanel(TDockPanel* APanel);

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

    double FDSize = 0;       // share of the parent sequence, 0..1
    int FHeight = 0;         // bounds in site client coordinates, px
    int FLeft = 0;
    int FWidth = 0;
    int FTop = 0;
    TDockZone* FActivePage = nullptr;
    bool FAutoHide = false;
    bool FInserting = false;   // keeps its pixel size in the next layout
    bool FShowing = false;
    std::vector<TDockSplitter> FSplitters;
    std::vector<TDockPageTab> FTabs;
    QRect FTabArea;            // the page tab strip of a tabbed zone
    bool FSeqWasHidden = false; // had no visible content last time: keeps its pixel size
    TDockEdge FAutoHideSide = TDockEdge::None;

private:
    friend class TDockZoneTree;
    TDockZoneTree* FTree;
    TDockZone* FParent;
    TZoneKind FKind = TZoneKind::zkPanel;
    std::vector<std::unique_ptr<TDockZone>> FZones;
    TDockPanel* FPanel = nullptr;
};

const char* ZoneKindName(TZoneKind AKind);
