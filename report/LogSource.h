#pragma once
// A read-only view of an output log as the reports need it: paragraphs made of runs of
// characters with one set of attributes each, plus alignment, numbering and tab stops.
// The RTF writer, the HTML converter and the printer read a log only through this, so
// the window's pane and quillo-cli's list of lines are reported by the same code.
// Text is UTF-8.
#include <cstdint>
#include <string>
#include <vector>

// A colour value: 0x00BBGGRR, or with the top bit set a system colour whose low byte
// is the system colour index; 0x1FFFFFFF means "none".
using TColorValue = std::uint32_t;
inline constexpr TColorValue clWindowText = 0x80000008; // the automatic text colour
inline constexpr TColorValue clNone = 0x1FFFFFFF;
inline constexpr TColorValue ColorValueFromRgb(int Red, int Green, int Blue)
{
    return TColorValue(Red & 0xFF) | (TColorValue(Green & 0xFF) << 8) | (TColorValue(Blue & 0xFF) << 16);
}

// A resolved colour: 0xFFRRGGBB.
using TRgb = std::uint32_t;
inline constexpr TRgb MakeRgb(int Red, int Green, int Blue)
{
    return 0xFF000000u | (TRgb(Red & 0xFF) << 16) | (TRgb(Green & 0xFF) << 8) | TRgb(Blue & 0xFF);
}
inline constexpr int RgbRed(TRgb C)
{
    return int((C >> 16) & 0xFF);
}
inline constexpr int RgbGreen(TRgb C)
{
    return int((C >> 8) & 0xFF);
}
inline constexpr int RgbBlue(TRgb C)
{
    return int(C & 0xFF);
}

// The classic desktop's value of system colour Index (0..30); black for any other.
TRgb ClassicSystemColour(unsigned Index);

// Style set bits of a character.
enum TLogStyle : std::uint8_t { LogBold = 1, LogItalic = 2, LogUnderline = 4, LogStrikeOut = 8 };

// The attributes of one character, as a rich-text pane keeps them.
struct TLogCharAttributes {
    std::string FaceName;
    int Points = 10; // whole points (the pane keeps twentieths and truncates)
    TColorValue Color = clWindowText;
    std::uint8_t Style = 0;   // TLogStyle bits
    std::uint8_t Charset = 1; // default character set; no report writes it
    std::uint8_t Pitch = 0;   // default pitch; no report writes it
    // Every field, character set and pitch included: two runs that differ only there
    // are two runs (the HTML converter's span test, TFontInfo::IsDifferent, ignores them).
    bool operator==(const TLogCharAttributes&) const = default;
};

struct TLogRun {
    std::string Text;
    TLogCharAttributes Attributes;
};

enum TLogAlignment : int { LogAlignLeft = 0, LogAlignRight = 1, LogAlignCenter = 2, LogAlignJustify = 3 };

struct TLogParagraph {
    std::vector<TLogRun> Runs;
    TLogCharAttributes EndAttributes; // of the paragraph's end: what an empty line carries
    int Alignment = LogAlignLeft;     // TLogAlignment
    int Numbering = 0;                // 0 none, 1 bullet
    std::vector<double> TabStopsPt;   // tab stops, points from the left margin
    std::string Text() const;
};

class TLogSource
{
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
    // What system colour Index (0..30) looks like where the log is shown: the window
    // answers from its palette, a log without a window takes the classic desktop's.
    virtual TRgb SystemColour(unsigned Index) const { return ClassicSystemColour(Index); }

    // Lines as the log counts them: the empty position after a final break is no line.
    int LineCount() const;
    std::string LineText(int Index) const;
};

// A log held as a list of lines, each plain or highlighted (red, bold), written in one
// font: quillo-cli's output. Every line ends with a line break, as AppendLogLine writes.
struct TLogLine {
    std::string Text;
    bool Highlighted = false;
};

class TLineListLogSource : public TLogSource
{
  public:
    explicit TLineListLogSource(std::vector<TLogLine> Lines, TLogCharAttributes Default = LogPaneDefaults());

    // The output log's font: "Arial Narrow", bold, 10 points, black.
    static TLogCharAttributes LogPaneDefaults();
    void SetTabStops(std::vector<double> TabStopsPt) { FTabStopsPt = std::move(TabStopsPt); }
    // Tab stops line by line, as a log whose stops were set part way through has them;
    // a line without an entry, or with an empty one, takes SetTabStops'.
    void SetLineTabStops(std::vector<std::vector<double>> PerLine) { FLineTabStopsPt = std::move(PerLine); }

    int ParagraphCount() const override;
    TLogParagraph Paragraph(int Index) const override;
    TLogCharAttributes DefaultAttributes() const override { return FDefault; }

  private:
    std::vector<TLogLine> FLines;
    TLogCharAttributes FDefault;
    std::vector<double> FTabStopsPt;
    std::vector<std::vector<double>> FLineTabStopsPt;
};
