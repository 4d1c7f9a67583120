#include "controls/LinePrinter.h"

#include "report/Windows1252.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <algorithm>

TLinePrinter::TLinePrinter(QPagedPaintDevice* Device) : FDevice(Device) {}

TLinePrinter::~TLinePrinter()
{
    if (FActive)
        EndDoc();
}

bool TLinePrinter::BeginDoc()
{
    FActive = FPainter.begin(FDevice);
    if (!FActive)
        return false;
    FY = 0;
    FPages = 1;
    FPainter.setPen(Qt::black);
    FPainter.setFont(FFont);
    return true;
}

void TLinePrinter::SetFont(const QFont& Font)
{
    QFont f(Font);
    // A pixel size means screen pixels (96 per inch); the printer's pixels are far smaller.
    if (Font.pixelSize() > 0)
        f.setPointSizeF(Font.pixelSize() * 72.0 / 96.0);
    FFont = f;
    if (FActive)
        FPainter.setFont(f);
}

QString TLinePrinter::ToDeviceText(const QString& Text)
{
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar ch = Text[i];
        if (ch.isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate())
            ++i; // one replacement character for the pair
        if (!ch.isSurrogate() && Windows1252Byte(ch.unicode()) >= 0)
            out += ch;
        else
            out += QLatin1Char('?');
    }
    return out;
}

void TLinePrinter::NewLine(int Height)
{
    FY += Height;
}

void TLinePrinter::WriteLine(const QString& Text)
{
    if (!FActive)
        return;
    const QFontMetrics fm = FPainter.fontMetrics(); // at the printer's resolution
    const QString s = ToDeviceText(Text);
    const int pageWidth = FDevice->width();
    const int pageHeight = FDevice->height();
    const int lineHeight = s.isEmpty() ? fm.height() : fm.height() + 2;
    const int tabWidth = std::max(1, 8 * fm.averageCharWidth());

    auto beginLine = [&] {
        // Never on an empty page, so a page smaller than two lines still makes progress.
        if (FY > 0 && FY > pageHeight - 2 * lineHeight) {
            FDevice->newPage();
            ++FPages;
            FY = 0;
        }
    };

    beginLine();
    int x = 0;
    int runX = 0;
    QString run;
    auto flush = [&] {
        if (!run.isEmpty())
            FPainter.drawText(runX, FY + fm.ascent(), run);
        run.clear();
        runX = x;
    };
    auto breakLine = [&] {
        flush();
        NewLine(lineHeight);
        beginLine();
        x = 0;
        runX = 0;
    };
    for (QChar ch : s) {
        if (ch == QLatin1Char('\t')) {
            flush();
            const int next = TabStop(x, tabWidth);
            if (next > pageWidth) {
                breakLine();
            } else {
                x = next;
                runX = x;
            }
            continue;
        }
        const int w = fm.horizontalAdvance(ch);
        if (x > 0 && x + w > pageWidth)
            breakLine();
        run += ch;
        x += w;
    }
    flush();
    NewLine(lineHeight);
}

bool TLinePrinter::EndDoc()
{
    if (!FActive)
        return false;
    FActive = false;
    return FPainter.end();
}
