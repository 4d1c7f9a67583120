#pragma once
// A label that behaves as a hyperlink: hand cursor, a colour for each state (unvisited,
// pressed, hovered, visited) and, on a left click inside it, its address handed to the
// desktop to open. Hover effects (underline, HoveredColor) only when CanHover is on.
#include <QColor>
#include <QLabel>

class QTimer;

class TUrlLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString URL READ URL WRITE SetURL)
    Q_PROPERTY(QColor UnvisitedColor READ UnvisitedColor WRITE SetUnvisitedColor)
    Q_PROPERTY(QColor ActivatedColor READ ActivatedColor WRITE SetActivatedColor)
    Q_PROPERTY(QColor VisitedColor READ VisitedColor WRITE SetVisitedColor)
    Q_PROPERTY(QColor HoveredColor READ HoveredColor WRITE SetHoveredColor)
    Q_PROPERTY(bool CanHover READ CanHover WRITE SetCanHover)
  public:
    explicit TUrlLabel(QWidget* parent = nullptr);

    // The address to open; when empty the caption is opened instead.
    QString URL() const { return FURL; }
    void SetURL(const QString& Url) { FURL = Url; }

    QColor UnvisitedColor() const { return FUnvisitedColor; }
    void SetUnvisitedColor(const QColor& Color);
    QColor ActivatedColor() const { return FActivatedColor; }
    void SetActivatedColor(const QColor& Color) { FActivatedColor = Color; }
    QColor VisitedColor() const { return FVisitedColor; }
    void SetVisitedColor(const QColor& Color);
    QColor HoveredColor() const { return FHoveredColor; }
    void SetHoveredColor(const QColor& Color) { FHoveredColor = Color; }
    bool CanHover() const { return FCanHover; }
    // On: the underline goes (it comes back under the mouse); off: the text is underlined.
    void SetCanHover(bool Value);

    bool Visited() const { return FVisited; }
    bool Down() const { return FDown; }
    // The colour of the label's state now; DrawnColor is the shade of it the text is drawn
    // in, one that reaches 4.5:1 against the palette's background.
    QColor FontColor() const;
    QColor DrawnColor() const;
    // A colour given from outside (as a form sets the font's colour): while CanHover is off
    // and the button is up it also becomes the current state's colour.
    void SetFontColor(const QColor& Color);

  signals:
    // The address was handed to the desktop (its answer is not known).
    void LinkOpened(const QString& Address);

  protected:
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    // From the keyboard: Tab reaches it, Enter or Space opens it as a click does.
    void keyPressEvent(QKeyEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void changeEvent(QEvent* Event) override;

    void hideEvent(QHideEvent* Event) override;

  private:
    static constexpr int HoverCheckInterval = 250; // ms
    // Back to the resting look: underline and colour as when the mouse has left.
    void EndHover();
    void CheckHover();
    void ApplyColor(const QColor& Color); // our own state change: stores nothing
    void SetUnderline(bool On);
    QColor RestingColor() const { return FVisited ? FVisitedColor : FUnvisitedColor; }
    void OpenAddress();

    QString FURL;
    QColor FUnvisitedColor{0, 0, 255};
    QColor FActivatedColor{255, 0, 0};
    QColor FVisitedColor{0, 0, 128};
    QColor FHoveredColor{255, 255, 255};
    bool FCanHover = false;
    bool FVisited = false;
    bool FDown = false;
    bool FApplying = false;        // inside ApplyColor: the palette change is ours
    QColor FColor{0, 0, 255};      // the state's colour
    QColor FDrawn;                 // the shade of it set in the palette
    QTimer* FHoverCheck = nullptr; // runs while the hover look may be on
};
