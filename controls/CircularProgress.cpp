#include "controls/CircularProgress.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QTimer>
#include <algorithm>
#include <cmath>

void TProgressAppearance::Set(quint32& Field, quint32 Value)
{
    if (Field == Value)
        return;
    Field = Value;
    emit Changed();
}

QColor TProgressAppearance::ToColor(quint32 Value)
{
    if (Value & 0x80000000u) {
        // The system colours a progress ring plausibly uses; the rest read as the window text.
        const QPalette palette = QGuiApplication::palette();
        switch (Value & 0xFF) {
        case 5:
            return palette.color(QPalette::Base); // window background
        case 8:
            return palette.color(QPalette::WindowText); // window text
        case 13:
            return palette.color(QPalette::Highlight); // highlight
        case 15:
            return palette.color(QPalette::Button); // button face
        case 16:
            return palette.color(QPalette::Dark); // button shadow
        case 18:
            return palette.color(QPalette::ButtonText); // button text
        case 20:
            return palette.color(QPalette::Light); // button highlight
        default:
            return palette.color(QPalette::WindowText);
        }
    }
    return QColor(int(Value & 0xFF), int((Value >> 8) & 0xFF), int((Value >> 16) & 0xFF));
}

TCircularProgress::TCircularProgress(QWidget* parent)
    : QWidget(parent), FAppearance(new TProgressAppearance(this)), FTimer(new QTimer(this))
{
    resize(60, 60);
    FTimer->setInterval(100);
    connect(FTimer, &QTimer::timeout, this, &TCircularProgress::Tick);
    // A border colour changes the outer rectangle, so the geometry follows the colours.
    connect(FAppearance, &TProgressAppearance::Changed, this, [this] {
        BuildGeometry();
        update();
    });
    BuildGeometry();
    // The timer runs exactly while the control is enabled; showing and hiding leave it be.
    if (isEnabled())
        FTimer->start();
}

int TCircularProgress::Interval() const
{
    return FTimer->interval();
}

void TCircularProgress::SetInterval(int Ms)
{
    FTimer->setInterval(Ms);
}

bool TCircularProgress::TimerActive() const
{
    return FTimer->isActive();
}

void TCircularProgress::SetPosition(int Value)
{
    if (Value < FMin || Value > FMax)
        return;
    FPosition = Value;
    FTransitionSegment = std::clamp(ProgressCount(), 1, 12);
    FActiveBehind = true;
    update();
}

void TCircularProgress::SetMin(int Value)
{
    if (Value < 0 || Value > FMax)
        return;
    FMin = Value;
    FPosition = std::max(FPosition, FMin);
    update();
}

void TCircularProgress::SetMax(int Value)
{
    if (Value < 0 || Value < FMin)
        return;
    FMax = Value;
    FPosition = std::min(FPosition, FMax);
    update();
}

int TCircularProgress::ProgressCount() const
{
    if (FPosition == FMax)
        return 12;
    if (FPosition <= FMin)
        return -1;
    return static_cast<int>(std::nearbyint(FPosition / ((FMax - FMin) / 12.0)));
}

TCircularProgress::TSegmentRole TCircularProgress::SegmentRole(int I, int T, bool B, int P)
{
    if (I == T)
        return TSegmentRole::Transition;
    if (I < T) {
        if (P >= I && !B)
            return TSegmentRole::Progress;
        return B ? TSegmentRole::Active : TSegmentRole::InActive;
    }
    if (!B)
        return TSegmentRole::Active;
    return P >= I ? TSegmentRole::Progress : TSegmentRole::InActive;
}

int TCircularProgress::SweepAngle(int Side)
{
    if (Side < 40)
        return 22;
    if (Side < 60)
        return 23;
    if (Side < 100)
        return 24;
    if (Side < 200)
        return 25;
    return 26;
}

quint32 TCircularProgress::SegmentColor(int I) const
{
    switch (SegmentRole(I, FTransitionSegment, FActiveBehind, ProgressCount())) {
    case TSegmentRole::Transition:
        return FAppearance->TransitionSegmentColor();
    case TSegmentRole::Progress:
        return FAppearance->ProgressSegmentColor();
    case TSegmentRole::Active:
        return FAppearance->ActiveSegmentColor();
    case TSegmentRole::InActive:
        break;
    }
    return FAppearance->InActiveSegmentColor();
}

QRect TCircularProgress::OuterRect() const
{
    const bool border = FAppearance->BorderColor() != TProgressAppearance::None;
    return QRect(0, 0, width() - (border ? 1 : 0), height() - (border ? 1 : 0));
}

QRect TCircularProgress::InnerCircleRect() const
{
    const QRect outer = OuterRect();
    const double w = outer.width();
    const double h = outer.height();
    // Left and top round halves to even; width and height drop the fraction.
    return QRect(static_cast<int>(std::nearbyint(7 * w / 30)), static_cast<int>(std::nearbyint(7 * h / 30)),
                 static_cast<int>(w - 14 * w / 30), static_cast<int>(h - 14 * h / 30));
}

const QPainterPath& TCircularProgress::SegmentPath(int I) const
{
    EnsureGeometry();
    return FSegPath[static_cast<std::size_t>(I - 1)];
}

void TCircularProgress::EnsureGeometry() const
{
    const bool border = FAppearance->BorderColor() != TProgressAppearance::None;
    if (FGeometrySize != size() || FGeometryBorder != border)
        BuildGeometry();
}

void TCircularProgress::BuildGeometry() const
{
    FGeometrySize = size();
    FGeometryBorder = FAppearance->BorderColor() != TProgressAppearance::None;
    const QRect outer = OuterRect();
    const int sweep = SweepAngle(std::min(outer.width(), outer.height()));
    const QRect inner = InnerCircleRect();
    QPainterPath hollow;
    hollow.addEllipse(QRectF(inner));
    FInnerCircleRgn = QRegion(inner, QRegion::Ellipse);
    for (int i = 1; i <= 12; ++i) {
        // Clockwise from 12 o'clock with y down is counter-clockwise negative for QPainterPath.
        const double start = (i - 1) * 30.0 - 90.0;
        QPainterPath pie;
        pie.moveTo(QRectF(outer).center());
        pie.arcTo(QRectF(outer), -start, -sweep);
        pie.closeSubpath();
        FSegPath[static_cast<std::size_t>(i - 1)] = pie.subtracted(hollow);
    }
}

QRect TCircularProgress::TickRepaintRect(int T) const
{
    const int w = width();
    const int h = height();
    const int hw = w / 2;
    const int hh = h / 2;
    switch (T) {
    case 1:
        return QRect(0, 0, w, hh); // top half
    case 2:
    case 3:
        return QRect(hw, 0, w - hw, hh); // top-right quarter
    case 4:
        return QRect(hw, 0, w - hw, h); // right half
    case 5:
    case 6:
        return QRect(hw, hh, w - hw, h - hh); // bottom-right quarter
    case 7:
        return QRect(0, hh, w, h - hh); // bottom half
    case 8:
    case 9:
        return QRect(0, hh, hw + 4, h - hh); // bottom-left quarter, 4 px wider
    case 10:
        return QRect(0, 0, hw, h); // left half
    default:
        return QRect(0, 0, hw, hh + 4); // top-left quarter, 4 px longer
    }
}

void TCircularProgress::Tick()
{
    if (FTransitionSegment < 12) {
        ++FTransitionSegment;
    } else {
        FActiveBehind = !FActiveBehind;
        FTransitionSegment = 1;
    }
    update(TickRepaintRect(FTransitionSegment));
    emit ProgressUpdate();
}

void TCircularProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect outer = OuterRect();
    if (FAppearance->BackGroundColor() != TProgressAppearance::None)
        painter.fillRect(outer, TProgressAppearance::ToColor(FAppearance->BackGroundColor()));
    if (FAppearance->BorderColor() != TProgressAppearance::None) {
        painter.setPen(TProgressAppearance::ToColor(FAppearance->BorderColor()));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(outer);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    EnsureGeometry();
    for (int i = 1; i <= 12; ++i) {
        const quint32 colour = SegmentColor(i);
        if (colour == TProgressAppearance::None)
            continue;
        painter.fillPath(SegmentPath(i), TProgressAppearance::ToColor(colour));
    }
}

void TCircularProgress::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    BuildGeometry();
}

void TCircularProgress::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::EnabledChange) {
        if (isEnabled())
            FTimer->start();
        else
            FTimer->stop();
    }
}
