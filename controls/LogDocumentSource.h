#pragma once
// The window's side of the reports: its pane's QTextDocument read as report/'s line
// model, the desktop's palette as the look of system colours, and the report header
// line with the date and time as the user's locale writes them.
#include "report/LogSource.h"

#include <QDateTime>
#include <QString>
#include <QTextCharFormat>

class QTextDocument;
class TLogPane;

// Reads a QTextDocument (the window's pane): blocks are paragraphs, fragments are runs.
// Reading never moves the pane's caret or selection. System colours look as the
// application's palette has them.
class TTextDocumentLogSource : public TLogSource
{
  public:
    TTextDocumentLogSource(const QTextDocument* Document, int PixelsPerInch = 96);
    explicit TTextDocumentLogSource(const TLogPane* Pane);

    int ParagraphCount() const override;
    TLogParagraph Paragraph(int Index) const override;
    TLogCharAttributes DefaultAttributes() const override;
    int ScreenPixelsPerInch() const override { return FPixelsPerInch; }
    int FontPixelsPerInch() const override { return FPixelsPerInch; }
    TRgb SystemColour(unsigned Index) const override;

  private:
    TLogCharAttributes FromFormat(const QTextCharFormat& Format) const;
    const QTextDocument* FDocument;
    QTextCharFormat FDefaultFormat; // what the pane writes plain lines in
    int FPixelsPerInch;             // logical dots per inch of the pane
};

// System colour Index (0..30) from the running GUI application's palette; the classic
// desktop's colour without one, or for an index the palette has no role for.
TRgb PaletteSystemColour(unsigned Index);

// Short date, a blank, long time, in the system locale.
QString ReportDateTimeText(const QDateTime& When);
QString ReportHeaderLine(const char* Lead, const QDateTime& When = QDateTime::currentDateTime());
