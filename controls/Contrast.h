#pragma once
// Colours that carry meaning (a red caption, a link, a marked row) stay readable on any
// palette: the wanted shade is kept where it reaches the contrast, else it is darkened on
// a light background or lightened on a dark one, just enough.
#include <QColor>

class QWidget;

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
double RelativeLuminance(const QColor& Colour);
// The contrast ratio of two colours, 1 to 21.
double ContrastRatio(const QColor& A, const QColor& B);
bool IsDarkColour(const QColor& Colour);
// Wanted itself when it reaches MinRatio against Background, else the nearest shade of it
// towards black (light background) or white (dark background) that does.
QColor ReadableColour(const QColor& Wanted, const QColor& Background, double MinRatio = 4.5);

// Keeps Widget's text (the palette's Role for text) in a readable shade of Wanted against
// the palette's Background role, as the palette, the style or the enabled state changes.
void KeepReadableTextColour(QWidget* Widget, const QColor& Wanted, int TextRole, int BackgroundRole);
