#pragma once
// The tab strip along one edge of a dock site: one tab per auto-hidden panel. Resting
// on a tab for 500 ms slides its panel out; a click slides it out with the focus.
#include "controls/dock/DockZone.h"

#include <QTimer>
#include <QWidget>
#include <vector>

class TDockPanel;
class TDockSite;

class TAutoHideSide : public QWidget
{
    Q_OBJECT
  public:
    struct TTab {
        TDockZone* Zone;
        QRect Bounds; // in strip coordinates
    };

    static constexpr int HoverDelay = 500; // ms

    TAutoHideSide(TDockSite* ASite, TDockEdge ASide);

    TDockEdge Side() const { return FSide; }
    bool Vertical() const { return FSide == TDockEdge::Left || FSide == TDockEdge::Right; }
    // Lays the tabs out one after another from AStart px along the strip.
    void SetTabs(const std::vector<TDockZone*>& AZones, int AStart);
    int TabCount() const { return static_cast<int>(FTabs.size()); }
    const TTab& Tab(int Index) const { return FTabs[Index]; }
    TDockPanel* TabPanel(int Index) const;
    int TabAt(const QPoint& P) const;
    int TabOfPanel(const TDockPanel* APanel) const;
    // A panel that is going away loses its tab at once, before the next layout pass: the
    // strip must never paint or slide out a zone whose panel is gone.
    void DropPanel(const TDockPanel* APanel);
    int HotTab() const { return FHotTab; }
    // The tab the keyboard is on while the strip has the focus (arrows move it, Enter or
    // Space slides its panel out with the focus), -1 none.
    int FocusTab() const { return FFocusTab; }
    bool HoverTimerActive() const { return FTimer.isActive(); }

  protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;

  private:
    void HoverTimeout();
    void SetHotTab(int AIndex);
    void SetFocusTab(int AIndex);

    TDockSite* FSite;
    TDockEdge FSide;
    std::vector<TTab> FTabs;
    QRect FTabSpace; // the rest of the strip after the tabs
    int FHotTab = -1;
    int FFocusTab = -1;
    QTimer FTimer;
};
