#pragma once
// A captioned pane that a dock site arranges: header with caption and small buttons,
// a 1 px border, and a client area for the pane's own controls.
#include "controls/dock/DockZone.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <vector>

#include <QMenu>
class QRubberBand;
class TDockSite;

class TDockPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool PanelVisible READ PanelVisible WRITE SetPanelVisible)
    Q_PROPERTY(bool ShowHeader READ ShowHeader WRITE SetShowHeader)
    Q_PROPERTY(TPanelButtons Buttons READ Buttons WRITE SetButtons)
    Q_PROPERTY(TBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)

  public:
    enum TPanelButton { pbMenu = 1, pbPin = 2, pbClose = 4 };
    Q_DECLARE_FLAGS(TPanelButtons, TPanelButton)
    Q_FLAG(TPanelButtons)
    enum TBorderStyle { bsNone, bsSingle };
    Q_ENUM(TBorderStyle)

    struct THeaderButton {
        TPanelButton Kind;
        bool Pinned; // the zone is docked, not auto-hidden: chooses the pin glyph
        QRect Bounds;
    };

    explicit TDockPanel(QWidget* parent = nullptr);
    ~TDockPanel() override;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& ACaption);
    bool PanelVisible() const { return FPanelVisible; }
    void SetPanelVisible(bool AValue);
    bool ShowHeader() const { return FShowHeader; }
    void SetShowHeader(bool AValue);
    TPanelButtons Buttons() const { return FButtons; }
    void SetButtons(TPanelButtons AValue);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle AValue);
    // Background of the client area; invalid means the site's colour.
    QColor Color() const { return FColor; }
    void SetColor(const QColor& AColor);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int AIndex) { FImageIndex = AIndex; }
    QMenu* HeaderMenu() const { return FHeaderMenu; }
    void SetHeaderMenu(QMenu* AMenu) { FHeaderMenu = AMenu; }
    // Width and height the panel takes when floating, px.
    int FloatWidth() const { return FFloatWidth; }
    int FloatHeight() const { return FFloatHeight; }
    void SetFloatSize(int AWidth, int AHeight);

    // The site that holds the panel: set by the site as it takes the panel in and lets it go.
    TDockSite* Site() const { return FSite; }
    void SetSite(TDockSite* ASite) { FSite = ASite; }
    TDockZone* Zone() const { return FZone; }
    // Keeps the zone's panel in step (see TDockZone::SetPanel): the panel leaves the zone it
    // was in, and the panel the new zone held loses its zone.
    void SetZone(TDockZone* AZone);
    // The control a plain widget docked into the site became the client of.
    QWidget* ClientControl() const { return FClientControl; }
    void SetClientControl(QWidget* AControl) { FClientControl = AControl; }
    // Sets the visibility flag only, as a layout document or a drop gives it: no layout
    // pass, nothing shown or hidden; the site lays the panel out afterwards.
    void LoadPanelVisible(bool AValue) { FPanelVisible = AValue; }

    // Shows the panel through its site: an auto-hidden panel slides out with the focus.
    void Show();
    // Hides the panel's window only; the layout keeps its place.
    void Hide();
    // Whether the panel's window is shown (an auto-hidden one only while slid out).
    bool Visible() const { return !isHidden(); }
    void Activate();
    void Deactivate();
    bool Active() const { return FActive; }

    // Recomputes border, splitter, header and button rectangles.
    void UpdateLayout();
    QRect HeaderArea() const { return FHaveHeader ? FHeaderArea : QRect(); }
    QRect BorderRect() const { return FHaveBorder ? FBorderRect : QRect(); }
    QRect ClientArea() const { return FAdjustedClnt; }
    QRect SplitterArea() const { return FSpltrArea; }
    TDockEdge SplitterSide() const { return FSpltrSide; }
    const std::vector<THeaderButton>& HeaderButtons() const { return FHeaderButtons; }
    int HeaderHeight() const;

    // Panel splitter of a slid-out panel, px.
    static constexpr int SplitterSize = 5;

  protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void changeEvent(QEvent* Event) override;

  private:
    int ButtonAt(const QPoint& P) const;
    void ButtonAction(int AIndex);
    void PopupHeaderMenu(const QPoint& AGlobal);
    void UpdateActive();
    void AlignChildren();
    QColor SiteColor() const;

    TDockSite* FSite = nullptr;
    TDockZone* FZone = nullptr;
    QWidget* FClientControl = nullptr;
    bool FActive = false;
    TDockEdge FSpltrSide = TDockEdge::None;
    QRect FSpltrArea;
    bool FHaveBorder = false;
    QRect FBorderRect;
    bool FHaveHeader = false;
    QRect FHeaderArea;
    std::vector<THeaderButton> FHeaderButtons;
    int FHotBtn = -1;
    bool FHotBtnDown = false;
    QRect FAdjustedClnt;
    int FImageIndex = -1;
    bool FShowHeader = true;
    TBorderStyle FBorderStyle = bsSingle;
    TPanelButtons FButtons = TPanelButtons(pbMenu | pbPin | pbClose);
    QPointer<QMenu> FHeaderMenu;
    bool FPanelVisible = true;
    QString FCaption;
    QColor FColor;
    int FFloatWidth = 0;  // px
    int FFloatHeight = 0; // px
    // Dragging by the header: where the press was (global), whether the drag has begun,
    // and the preview of where the panel would dock.
    bool FDragStarted = false;
    bool FDragging = false;
    QPoint FDsgDragStart;
    QRubberBand* FDsgDragRect = nullptr;
    struct TDragDrop {
        TDockSite* Site = nullptr;
        TDockZone* Zone = nullptr;
        TDockEdge Side = TDockEdge::None;
    };
    TDragDrop FindDrop(const QPoint& AGlobal, QRect* APreview) const;
    void EndDrag(const QPoint& AGlobal, bool ADrop);
    // Resizing a slid-out panel by its splitter: where the drag started, and the bar.
    bool FSizing = false;
    QPoint FSizeStart;
    QRubberBand* FSizeBar = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TDockPanel::TPanelButtons)
