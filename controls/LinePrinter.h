#pragma once
// The printer as a line printer: each written line starts at the left edge of the
// printable area, below the previous one; text wider than the page breaks at a
// character and goes on in the next line; tabs jump to multiples of eight average
// character widths; a new page starts when a line would begin within two line heights
// of the bottom. Text is printed as Windows-1252: what it cannot hold prints as "?".
#include <QFont>
#include <QPainter>
#include <QString>

class QPagedPaintDevice;

class TLinePrinter
{
  public:
    explicit TLinePrinter(QPagedPaintDevice* Device);
    ~TLinePrinter();
    TLinePrinter(const TLinePrinter&) = delete;
    TLinePrinter& operator=(const TLinePrinter&) = delete;

    // Begins the document; false when the device cannot be painted on.
    bool BeginDoc();
    // The font is given in points, so it is the same size on paper as in the log.
    void SetFont(const QFont& Font);
    void WriteLine(const QString& Text);
    // Ends the document and hands it to the printer.
    bool EndDoc();

    int PageCount() const { return FPages; }

    // The position a tab moves x to, for tab width w (device pixels).
    static int TabStop(int X, int W) { return X + W - ((X + W + 1) % W) + 1; }
    // Text as the 8-bit device receives it.
    static QString ToDeviceText(const QString& Text);

  private:
    void NewLine(int Height);
    QPagedPaintDevice* FDevice;
    QPainter FPainter;
    QFont FFont;
    bool FActive = false;
    int FY = 0;     // top of the next line, device pixels
    int FPages = 0; // pages begun
};
