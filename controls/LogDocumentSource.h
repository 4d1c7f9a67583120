#pragma once
// The window's side of the reports: its output log read as report/'s line model, the desktop's palette as the
// look of system colours, and the report header line with the date and time as the user's locale writes them.
#include "report/LogSource.h"

#include <QDateTime>
#include <QString>
#include <QTextCharFormat>

class TLogPane;

// Reads the window's output log: its paragraphs, each one run of plain or highlighted
// text. Reading never moves the pane's selection. System colours look as the
// application's palette has them.
class TLogPaneSource : public TLogSource
{
  public:
    explicit TLogPaneSource(const TLogPane* Pane);

    int ParagraphCount() const override;
    TLogParagraph Paragraph(int Index) const override;
    TLogCharAttributes DefaultAttributes() const override { return FPlain; }
    int ScreenPixelsPerInch() const override { return FPixelsPerInch; }
    int FontPixelsPerInch() const override { return FPixelsPerInch; }
    TRgb SystemColour(unsigned Index) const override;

  private:
    const TLogPane* FPane;
    int FPixelsPerInch; // logical dots per inch of the pane
    TLogCharAttributes FPlain, FHighlight;
};

// System colour Index (0..30) from the running GUI application's palette; the classic
// desktop's colour without one, or for an index the palette has no role for.
TRgb PaletteSystemColour(unsigned Index);

// Short date, a blank, long time, in the system locale.
QString ReportDateTimeText(const QDateTime& When);
QString ReportHeaderLine(const char* Lead, const QDateTime& When = QDateTime::currentDateTime());
