#pragma once
// A read-only view of an output log as the reports need it: paragraphs made of runs of
// characters with one set of attributes each, plus alignment, numbering and tab stops.
// The RTF writer, the HTML converter and the printer read a log only through this, so
// the window's pane and quillo-cli's list of lines are reported by the same code.
#include <QFont>
#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QtGlobal>

class QTextDocument;
class TLogPane;

// A colour value: 0x00BBGGRR, or with the top bit set a system colour whose low byte
// is the system colour index; 0x1FFFFFFF means "none".
using TColorValue = quint32;
inline constexpr TColorValue clWindowText = 0x80000008; // the automatic text colour
inline constexpr TColorValue clNone = 0x1FFFFFFF;
inline constexpr TColorValue ColorValueFromRgb(int Red, int Green, int Blue)
{
    return TColorValue(Red & 0xFF) | (TColorValue(Green & 0xFF) << 8) | (TColorValue(Blue & 0xFF) << 16);
}

// Style set bits of a character.
enum TLogStyle : quint8 { LogBold = 1, LogItalic = 2, LogUnderline = 4, LogStrikeOut = 8 };

// The attributes of one character, as a rich-text pane keeps them.
struct TLogCharAttributes {
    QString FaceName;
    int Points = 10; // whole points (the pane keeps twentieths and truncates)
    TColorValue Color = clWindowText;
    quint8 Style = 0;   // TLogStyle bits
    quint8 Charset = 1; // default character set; never compared
    quint8 Pitch = 0;   // default pitch; never compared
    bool operator==(const TLogCharAttributes&) const = default;
};

struct TLogRun {
    QString Text;
    TLogCharAttributes Attributes;
};

enum TLogAlignment : int { LogAlignLeft = 0, LogAlignRight = 1, LogAlignCenter = 2, LogAlignJustify = 3 };

struct TLogParagraph {
    QList<TLogRun> Runs;
    TLogCharAttributes EndAttributes; // of the paragraph's end: what an empty line carries
    int Alignment = LogAlignLeft;     // TLogAlignment
    int Numbering = 0;                // 0 none, 1 bullet
    QList<qreal> TabStopsPt;          // tab stops, points from the left margin
    QString Text() const;
};

class TLogSource {
public:
    virtual ~TLogSource() = default;
    // Paragraphs in order. A log whose last line ends with a line break has one more,
    // empty paragraph after it, as a rich-text pane has.
    virtual int ParagraphCount() const = 0;
    virtual TLogParagraph Paragraph(int Index) const = 0;
    // The pane's own attributes (its font and font colour).
    virtual TLogCharAttributes DefaultAttributes() const = 0;
    // Pixels per inch the pane reports character heights in, and of its font.
    virtual int ScreenPixelsPerInch() const { return 96; }
    virtual int FontPixelsPerInch() const { return 96; }

    // Lines as the log counts them: the empty position after a final break is no line.
    int LineCount() const;
    QString LineText(int Index) const;
};

// Reads a QTextDocument (the window's pane): blocks are paragraphs, fragments are runs.
// Reading never moves the pane's caret or selection.
class TTextDocumentLogSource : public TLogSource {
public:
    TTextDocumentLogSource(const QTextDocument* Document, int PixelsPerInch = 96);
    explicit TTextDocumentLogSource(const TLogPane* Pane);

    int ParagraphCount() const override;
    TLogParagraph Paragraph(int Index) const override;
    TLogCharAttributes DefaultAttributes() const override;
    int ScreenPixelsPerInch() const override { return FPixelsPerInch; }
    int FontPixelsPerInch() const override { return FPixelsPerInch; }

private:
    TLogCharAttributes FromFormat(const QTextCharFormat& Format) const;
    const QTextDocument* FDocument;
    QTextCharFormat FDefaultFormat; // what the pane writes plain lines in
    int FPixelsPerInch;             // logical dots per inch of the pane
};

// A log held as a list of lines, each plain or highlighted (red, bold), written in one
// font: quillo-cli's output. Every line ends with a line break, as AppendLogLine writes.
struct TLogLine {
    QString Text;
    bool Highlighted = false;
};

class TLineListLogSource : public TLogSource {
public:
    explicit TLineListLogSource(QList<TLogLine> Lines, TLogCharAttributes Default = LogPaneDefaults());

    // The output log's font: "Arial Narrow", bold, 10 points, black.
    static TLogCharAttributes LogPaneDefaults();
    void SetTabStops(QList<qreal> TabStopsPt) { FTabStopsPt = std::move(TabStopsPt); }
    // Tab stops line by line, as a log whose stops were set part way through has them;
    // a line without an entry, or with an empty one, takes SetTabStops'.
    void SetLineTabStops(QList<QList<qreal>> PerLine) { FLineTabStopsPt = std::move(PerLine); }

    int ParagraphCount() const override;
    TLogParagraph Paragraph(int Index) const override;
    TLogCharAttributes DefaultAttributes() const override { return FDefault; }

private:
    QList<TLogLine> FLines;
    TLogCharAttributes FDefault;
    QList<qreal> FTabStopsPt;
    QList<QList<qreal>> FLineTabStopsPt;
};
