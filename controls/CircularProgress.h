#pragma once
// A small busy indicator: a ring of twelve segments around a hollow centre, in which a
// dark head segment moves clockwise one step per tick, filling the ring with the active
// colour behind it and, on the next turn, emptying it back to the inactive colour.
#include <QObject>
#include <QPainterPath>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <array>

class QTimer;

// The indicator's six colours as colour values: 0x00BBGGRR, or a system colour (top bit
// set, low byte the index); None is not painted. Changing one repaints the indicator.
class TProgressAppearance : public QObject
{
    Q_OBJECT
  public:
    static constexpr quint32 None = 0x1FFFFFFF;
    explicit TProgressAppearance(QObject* Parent = nullptr) : QObject(Parent) {}

    quint32 ActiveSegmentColor() const { return FActiveSegmentColor; }
    void SetActiveSegmentColor(quint32 Value) { Set(FActiveSegmentColor, Value); }
    quint32 InActiveSegmentColor() const { return FInActiveSegmentColor; }
    void SetInActiveSegmentColor(quint32 Value) { Set(FInActiveSegmentColor, Value); }
    quint32 TransitionSegmentColor() const { return FTransitionSegmentColor; }
    void SetTransitionSegmentColor(quint32 Value) { Set(FTransitionSegmentColor, Value); }
    quint32 ProgressSegmentColor() const { return FProgressSegmentColor; }
    void SetProgressSegmentColor(quint32 Value) { Set(FProgressSegmentColor, Value); }
    quint32 BackGroundColor() const { return FBackGroundColor; }
    void SetBackGroundColor(quint32 Value) { Set(FBackGroundColor, Value); }
    quint32 BorderColor() const { return FBorderColor; }
    void SetBorderColor(quint32 Value) { Set(FBorderColor, Value); }

    // A colour value as the painter takes it (system colours through the palette).
    static QColor ToColor(quint32 Value);

  signals:
    void Changed();

  private:
    void Set(quint32& Field, quint32 Value);
    quint32 FActiveSegmentColor = 0xFF9F9F;     // RGB 159, 159, 255
    quint32 FInActiveSegmentColor = 0xC0C0C0;   // silver
    quint32 FTransitionSegmentColor = 0xA00000; // RGB 0, 0, 160
    quint32 FProgressSegmentColor = 0x400080;   // RGB 128, 0, 64
    quint32 FBackGroundColor = None;
    quint32 FBorderColor = None;
};

class TCircularProgress : public QWidget
{
    Q_OBJECT
  public:
    explicit TCircularProgress(QWidget* parent = nullptr);

    TProgressAppearance* Appearance() const { return FAppearance; }
    int Interval() const; // timer interval, ms
    void SetInterval(int Ms);

    int Position() const { return FPosition; }
    void SetPosition(int Value);
    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);

    // Animation state: the head segment (1..12) and which half-cycle runs.
    int TransitionSegment() const { return FTransitionSegment; }
    bool ActiveBehind() const { return FActiveBehind; }
    // 12 at Max, -1 at or below Min, else Position / ((Max - Min) / 12) rounded.
    int ProgressCount() const;
    bool TimerActive() const;

    enum class TSegmentRole { Active, InActive, Transition, Progress };
    // Which colour segment I (1..12) shows with head T, half-cycle B and progress count P.
    static TSegmentRole SegmentRole(int I, int T, bool B, int P);
    // Sweep of one segment, degrees, for the smaller side of the control.
    static int SweepAngle(int Side);
    quint32 SegmentColor(int I) const;

    // Geometry for the current size.
    QRect OuterRect() const;
    QRect InnerCircleRect() const;
    const QPainterPath& SegmentPath(int I) const;
    // What a tick repaints for the head segment T: the part holding it and the one left.
    QRect TickRepaintRect(int T) const;

    // One timer step: move the head, repaint its part, raise ProgressUpdate.
    void Tick();

  signals:
    void ProgressUpdate();

  protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;

  private:
    // Built once per size: a hidden widget learns its new size before any resize event.
    void BuildGeometry() const;
    void EnsureGeometry() const;

    mutable std::array<QPainterPath, 12> FSegPath; // each segment's outline, hollow centre removed
    mutable QRegion FInnerCircleRgn;               // the hollow centre
    mutable QSize FGeometrySize;                   // the size the outlines were built for
    mutable bool FGeometryBorder = false;          // whether a border narrowed them
    TProgressAppearance* FAppearance;
    QTimer* FTimer;
    int FPosition = 0;
    int FMin = 0;
    int FMax = 100;
    int FTransitionSegment = 1;
    bool FActiveBehind = true;
    int FStep = 10;
};
