#pragma once
// A container that arranges dock panels in a tree of zones (side by side, stacked or
// tabbed, around one elastic space zone), with panels auto-hidden into tab strips along
// its edges. Its arrangement is written to and read from a layout document.
#include "controls/dock/DockZone.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

class TAutoHideSide;
class TDockLayoutElement;
class TDockPanel;
class TDockZoneTree;
class TPanelShifter;

class TDockSite : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool LoadDesignLayout READ LoadDesignLayout WRITE SetLoadDesignLayout)
    Q_PROPERTY(bool UseSpace READ UseSpace WRITE SetUseSpace)
    Q_PROPERTY(QByteArray Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)

  public:
    // Splitter between zones, px.
    static constexpr int ZoneSplitterSize = 4;

    explicit TDockSite(QWidget* parent = nullptr);
    ~TDockSite() override;

    bool LoadDesignLayout() const { return FLoadDesignLayout; }
    void SetLoadDesignLayout(bool AValue) { FLoadDesignLayout = AValue; }
    bool UseSpace() const { return FUseSpace; }
    void SetUseSpace(bool AValue) { FUseSpace = AValue; }
    QColor Color() const;
    void SetColor(const QColor& AColor);

    // The current arrangement as a layout document.
    QByteArray Layout() const;
    // Keeps the document as the pending layout, unless one is already pending.
    void SetLayout(const QByteArray& AData);
    bool HasPendingLayout() const { return !FLoadingLayout.isEmpty(); }
    // Reads the pending layout, if any, and lays the site out; a document that cannot be
    // read throws TDockLayoutError (the pending layout is dropped either way).
    void ApplyDesignLayout();

    // Recomputes all zone bounds and repositions panels, strips and the slid-out panel.
    void UpdateLayout(bool AFireChangeEvent = false);

    // Docks AControl into AZone exactly (a plain control is wrapped in a new panel).
    TDockPanel* DockControl(QWidget* AControl, TDockZone* ADropOnZone);
    // Docks APanel beside AZone on ASide, or as a page with AZone when ASide is None;
    // the panel leaves the site (or floating window) it was in.
    void DockPanelAt(TDockPanel* APanel, TDockZone* AZone, TDockEdge ASide);
    // Where a panel dragged to AGlobal would dock in this site: the zone, the side
    // (None: as a page) and the preview in global coordinates; no zone when nowhere.
    struct TDropTarget {
        TDockZone* Zone = nullptr;
        TDockEdge Side = TDockEdge::None;
        QRect Preview;
    };
    TDropTarget FindDropTarget(const QPoint& AGlobal, const TDockPanel* ADragged) const;
    // Takes APanel out of its site into a floating window of its own at AGlobal.
    void FloatPanel(TDockPanel* APanel, const QPoint& AGlobal);
    // The inner site of a floating window.
    bool Floating() const { return FFloating; }
    void SetFloating(bool AValue) { FFloating = AValue; }
    TDockPanel* FindPanelByClient(const QWidget* AClient) const;
    const QList<TDockPanel*>& Panels() const { return FPanels; }
    // Panels that are children of this site and not yet placed by a layout.
    QList<TDockPanel*> LoadingPanels() const;

    TDockZoneTree* ZoneTree() const { return FZoneTree.get(); }
    TAutoHideSide* AutoHideSide(TDockEdge AEdge) const;
    TPanelShifter* Shifter() const { return FShifter.get(); }
    TDockPanel* ShiftingPanel() const { return FShiftingPanel; }
    TDockEdge ShiftingSide() const { return FShiftingSide; }
    // Thickness of an auto-hide strip: max(24, text height + 6), px.
    int StripThickness() const;
    // Caption width of a zone's panel as drawn on a tab, px.
    int TabTextLength(const TDockZone* AZone) const;
    // Rectangle of the root zone: the client area inside the strips.
    QRect RootRect() const;

    // Showing a panel (its Show): visible, slid out or brought to the front of its tabs.
    void ShowPanel(TDockPanel* APanel);
    // Slides APanel out on AEdge; with AActivate it takes the focus once it is placed.
    void SlidePanelOut(TDockPanel* APanel, TDockEdge AEdge, bool AActivate);
    // Slides the slid-out panel back into its strip.
    void SlideIn();
    // Pin button: docks an auto-hidden panel, or hides a docked one to its edge.
    void TogglePin(TDockPanel* APanel);
    // Called by the shifter at every step.
    void PositionShiftingPanel(double AOffset, bool AActivate);
    // The shifter has closed: the slid-out panel goes away.
    void ShiftingClosed();
    // Whether the slid-out panel is in use: focused, or the mouse is over it or its tab.
    bool ShiftingPanelInUse() const;

    // Told by a panel of this site: it was hidden (a floating window with no other panel
    // to show hides with it), or it is being destroyed (it leaves the site at once).
    void PanelHidden(const TDockPanel* APanel);
    void PanelDestroyed(TDockPanel* APanel);

  signals:
    void Change();

  protected:
    void resizeEvent(QResizeEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

  private:
    void ReleaseEmptyFloatingWindow();
    void ReadSite(const TDockLayoutElement& ASite);
    void ReadZone(const TDockLayoutElement& AElement, TDockZone* AZone);
    void WriteZone(TDockLayoutElement& AElement, const TDockZone* AZone) const;
    void AttachPanel(TDockPanel* APanel, TDockZone* AZone);
    void DetachPanel(TDockPanel* APanel);
    void StopShifting();
    const TDockSplitter* SplitterAt(const QPoint& P, TDockZone** AOwner) const;

    enum TStateFlag { dssUpdating = 1, dssRemoving = 2, dssDocking = 4, dssReading = 8 };
    int FState = 0;
    QList<QPointer<TDockPanel>> FLoadingPanels;
    QByteArray FLoadingLayout;
    QList<TDockPanel*> FPanels;
    std::array<TAutoHideSide*, 5> FAutoHideSides{}; // indexed by TDockEdge, children of the site
    std::unique_ptr<TDockZoneTree> FZoneTree;
    std::unique_ptr<TPanelShifter> FShifter;
    TDockPanel* FShiftingPanel = nullptr;
    TDockEdge FShiftingSide = TDockEdge::None;
    bool FLoadDesignLayout = true;
    bool FUseSpace = true;
    bool FFloating = false;
    QColor FColor;
    // Splitter drag: the two zones either side and where the drag started.
    TDockSplitter FSplitSizer;
    TDockZone* FSplitOwner = nullptr;
    QPoint FSplitStart;
    int FSplitSizeA = 0; // px
    int FSplitSizeB = 0; // px
};
