#pragma once
// Turns a rich-text log into an HTML document: every stretch of text keeps its colour,
// point size, face, bold, italic, underline and strike-out, every paragraph its
// alignment; text is escaped with HTML character entities. The file declares no
// character set, so it holds printable ASCII only (which reads the same under any
// guess of a browser) with tab, CR and LF: every other character is a numeric
// character reference, and control characters become U+FFFD references.
#include "report/LogSource.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Windows' MulDiv: A * B / C in 64 bits, rounded to nearest, halves away from zero;
// -1 when C is 0.
int MulDiv(int A, int B, int C);

// The look of system colour Index (0..30) where the log is shown.
using TSystemColours = std::function<TRgb(unsigned Index)>;

// Resolves a colour value to RGB: a system colour (top bit set) through System (the
// classic desktop's colours when it is empty), anything else is 0x00BBGGRR already.
TRgb ColorValueToRgb(TColorValue Value, const TSystemColours& System = {});

// Colour value to six upper-case hex digits, red first ("FF0000" for pure red).
class TRGBToHTML
{
  public:
    explicit TRGBToHTML(TSystemColours System = {});
    void SetSystemColours(TSystemColours System) { FSystem = std::move(System); }
    void SetRGBColor(TColorValue Value);
    TColorValue RGBColor() const { return FRGBColor; }
    const std::string& HTMLColor() const { return FHTMLColor; }

  private:
    TSystemColours FSystem;
    std::string FHTMLColor;
    TColorValue FRGBColor = 0;
};

// One snapshot of character attributes.
struct TFontData {
    int Height = 0; // pixels at the pane's screen pixels per inch
    int Orientation = 0;
    std::uint8_t Pitch = 0;
    std::uint8_t Style = 0; // TLogStyle bits
    std::uint8_t Charset = 1;
    std::string Name; // at most 31 UTF-16 units
};

class TFontInfo
{
  public:
    explicit TFontInfo(int PixelsPerInch);
    // From a character's attributes as the pane reports them (heights at ScreenPixelsPerInch).
    void Assign(const TLogCharAttributes& Attributes, int ScreenPixelsPerInch);
    void Assign(const TFontInfo& Other);
    int Size() const; // points; negative for a positive height, as the pane's font record has it
    void SetSize(int Points);
    // Colour, style set, face name (case-sensitive), size and link flag; not pitch or set.
    bool IsDifferent(const TFontInfo& Other) const;

    TFontData FFontData;
    TColorValue FColor = clWindowText;
    int FPixelsPerInch;
    bool FLink = false;
};

// The entity text of Ch (UTF-8), or Ch itself.
std::string HtmlEscapeChar(char32_t Ch);
// A face name as it may stand inside the style attribute's font-family: what could end
// the attribute, the declaration or the element is escaped, letters stay as they are.
std::string HtmlFaceName(const std::string& Name);

struct THtmlEntity {
    char16_t Code;
    const char* Text;
};
// The 241 rows, ascending by code point.
const THtmlEntity* HtmlEntityTable(int* Count);

class TRichEditToHtml
{
  public:
    TRichEditToHtml();

    // Writes the document to FileName through a temporary file renamed into place.
    // On failure returns false and, when asked, gives
    // `Cannot create file "<name>". <reason>`.
    bool ConvertToHtml(const TLogSource& Value, const std::string& FileName, std::string* Error = nullptr);
    // Fills Strings with the document, one item per step (an item may hold line breaks).
    void ConvertToHtmlStrings(const TLogSource& Value, std::vector<std::string>& Strings);
    // The bytes ConvertToHtml writes: every item followed by CR LF, in ASCII.
    static std::string DocumentBytes(const std::vector<std::string>& Strings);

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    const std::vector<std::string>& Header() const { return FHeader; }
    void SetHeader(const std::vector<std::string>& Value) { FHeader = Value; }
    const std::vector<std::string>& Footer() const { return FFooter; }
    void SetFooter(const std::vector<std::string>& Value) { FFooter = Value; }

  private:
    std::string OpenSection(const TFontInfo& F);
    std::string OpenParagraph(int Alignment, int Numbering);

    TRGBToHTML FCToH;
    std::string FEndSection; // closing tags of the open span, innermost first
    std::string FEndPara;    // closing tag of the open paragraph
    std::string FTitle;
    std::vector<std::string> FFooter;
    std::vector<std::string> FHeader;
};
