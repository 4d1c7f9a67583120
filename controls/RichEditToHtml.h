#pragma once
// Turns a rich-text log into an HTML document: every stretch of text keeps its colour,
// point size, face, bold, italic, underline and strike-out, every paragraph its
// alignment; text is escaped with HTML character entities. The file declares no
// character set, so it holds printable ASCII only (which reads the same under any
// guess of a browser) with tab, CR and LF: every other character is a numeric
// character reference, and control characters become U+FFFD references.
#include "controls/LogSource.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QRgb>

// Windows' MulDiv: A * B / C in 64 bits, rounded to nearest, halves away from zero;
// -1 when C is 0.
int MulDiv(int A, int B, int C);

// Resolves a colour value to RGB: a system colour (top bit set) through the
// application's palette, anything else is 0x00BBGGRR already.
QRgb ColorValueToRgb(TColorValue Value);

// Colour value to six upper-case hex digits, red first ("FF0000" for pure red).
class TRGBToHTML : public QObject {
    Q_OBJECT
public:
    explicit TRGBToHTML(QObject* AOwner = nullptr);
    void SetRGBColor(TColorValue Value);
    TColorValue RGBColor() const { return FRGBColor; }
    const QString& HTMLColor() const { return FHTMLColor; }

private:
    QString FHTMLColor;
    TColorValue FRGBColor = 0;
};

// One snapshot of character attributes.
struct TFontData {
    int Height = 0; // pixels at the pane's screen pixels per inch
    int Orientation = 0;
    quint8 Pitch = 0;
    quint8 Style = 0; // TLogStyle bits
    quint8 Charset = 1;
    QString Name; // at most 31 characters
};

class TFontInfo {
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

// The document's bytes: printable ASCII, tab, CR and LF as they are; any other
// character as a numeric character reference, control characters (C0 but tab and the
// line ends, DEL, C1) and broken surrogate halves as "&#65533;". Pure ASCII, so valid
// Windows-1252 as well.
QByteArray EncodeWindows1252WithReferences(const QString& Text);
// Windows-1252 byte of Ch, or -1 when the code page has no place for it.
int Windows1252Byte(char32_t Ch);

// The entity text of Ch, or Ch itself.
QString HtmlEscapeChar(QChar Ch);

struct THtmlEntity {
    char16_t Code;
    const char* Text;
};
// The 241 rows, ascending by code point.
const THtmlEntity* HtmlEntityTable(int* Count);

class TRichEditToHtml : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(QStringList Header READ Header WRITE SetHeader)
    Q_PROPERTY(QStringList Footer READ Footer WRITE SetFooter)
public:
    explicit TRichEditToHtml(QObject* AOwner = nullptr);

    // Writes the document to FileName through a temporary file renamed into place.
    // On failure returns false and, when asked, gives
    // `Cannot create file "<name>". <reason>`.
    bool ConvertToHtml(const TLogSource& Value, const QString& FileName, QString* Error = nullptr);
    // Fills Strings with the document, one item per step (an item may hold line breaks).
    void ConvertToHtmlStrings(const TLogSource& Value, QStringList& Strings);
    // The bytes ConvertToHtml writes: every item followed by CR LF, in ASCII.
    static QByteArray DocumentBytes(const QStringList& Strings);

    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& Value) { FTitle = Value; }
    const QStringList& Header() const { return FHeader; }
    void SetHeader(const QStringList& Value) { FHeader = Value; }
    const QStringList& Footer() const { return FFooter; }
    void SetFooter(const QStringList& Value) { FFooter = Value; }

private:
    QString OpenSection(const TFontInfo& F);
    QString OpenParagraph(int Alignment, int Numbering);

    TRGBToHTML* FCToH; // owned (child)
    QString FEndSection; // closing tags of the open span, innermost first
    QString FEndPara;    // closing tag of the open paragraph
    QString FTitle;
    QStringList FFooter;
    QStringList FHeader;
};
