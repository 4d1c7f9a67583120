#include "controls/Contrast.h"

#include <QEvent>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>

double RelativeLuminance(const QColor& Colour)
{
    auto channel = [](double C) { return C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4); };
    const QColor c = Colour.toRgb();
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double ContrastRatio(const QColor& A, const QColor& B)
{
    const double a = RelativeLuminance(A);
    const double b = RelativeLuminance(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

bool IsDarkColour(const QColor& Colour)
{
    // Below the luminance where black and white text have the same contrast.
    return RelativeLuminance(Colour) < 0.179;
}

QColor ReadableColour(const QColor& Wanted, const QColor& Background, double MinRatio)
{
    if (ContrastRatio(Wanted, Background) >= MinRatio)
        return Wanted;
    const QColor toward = IsDarkColour(Background) ? QColor(Qt::white) : QColor(Qt::black);
    const QColor from = Wanted.toRgb();
    // The first mix (in steps of 1/64) that reaches the ratio keeps most of the hue.
    for (int step = 1; step <= 64; ++step) {
        const double t = step / 64.0;
        const QColor mixed = QColor::fromRgbF(float(from.redF() + (toward.redF() - from.redF()) * t),
                                              float(from.greenF() + (toward.greenF() - from.greenF()) * t),
                                              float(from.blueF() + (toward.blueF() - from.blueF()) * t));
        if (ContrastRatio(mixed, Background) >= MinRatio)
            return mixed;
    }
    return toward;
}

namespace
{
class TReadableText : public QObject
{
  public:
    TReadableText(QWidget* Widget, const QColor& Wanted, QPalette::ColorRole Text,
                  QPalette::ColorRole Background)
        : QObject(Widget), FWidget(Widget), FWanted(Wanted), FText(Text), FBackground(Background)
    {
        Widget->installEventFilter(this);
        Apply();
    }

  protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == FWidget &&
            (Event->type() == QEvent::PaletteChange || Event->type() == QEvent::StyleChange))
            Apply();
        return QObject::eventFilter(Watched, Event);
    }

  private:
    void Apply()
    {
        if (FApplying)
            return;
        FApplying = true;
        QPalette p = FWidget->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            // Against the background as a style shades it (a button's face is lighter or
            // darker than its palette colour): the shade nearer the text's own lightness.
            const QColor background = p.color(group, FBackground);
            const QColor shaded = IsDarkColour(background) ? background.lighter(135) : background.darker(110);
            const QColor colour = ReadableColour(FWanted, shaded);
            if (p.color(group, FText) != colour)
                p.setColor(group, FText, colour);
        }
        if (p != FWidget->palette())
            FWidget->setPalette(p);
        FApplying = false;
    }

    QWidget* FWidget;
    QColor FWanted;
    QPalette::ColorRole FText;
    QPalette::ColorRole FBackground;
    bool FApplying = false;
};
} // namespace

void KeepReadableTextColour(QWidget* Widget, const QColor& Wanted, int TextRole, int BackgroundRole)
{
    new TReadableText(Widget, Wanted, QPalette::ColorRole(TextRole), QPalette::ColorRole(BackgroundRole));
}
