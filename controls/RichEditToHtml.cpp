#include "controls/RichEditToHtml.h"

#include "controls/ReportFile.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <cstdlib>
#include <vector>

int MulDiv(int A, int B, int C)
{
    if (C == 0)
        return -1;
    const long long num = static_cast<long long>(A) * B;
    const bool negative = (num < 0) != (C < 0);
    const unsigned long long n = static_cast<unsigned long long>(num < 0 ? -num : num);
    const unsigned long long d = static_cast<unsigned long long>(C < 0 ? -static_cast<long long>(C) : C);
    const unsigned long long q = (n + d / 2) / d; // halves away from zero
    const long long r = negative ? -static_cast<long long>(q) : static_cast<long long>(q);
    if (r > INT_MAX || r < INT_MIN)
        return -1;
    return static_cast<int>(r);
}

namespace {
struct TSysColour {
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
    QRgb Classic; // the classic desktop's value, used without a GUI application
};

// System colour indices 0..30 and where the desktop's palette keeps each.
const TSysColour SysColours[] = {
    {QPalette::Active, QPalette::Button, qRgb(0xC8, 0xC8, 0xC8)},            // scroll bar
    {QPalette::Active, QPalette::Window, qRgb(0x00, 0x00, 0x00)},            // desktop
    {QPalette::Active, QPalette::Highlight, qRgb(0x99, 0xB4, 0xD1)},         // active caption
    {QPalette::Inactive, QPalette::Window, qRgb(0xBF, 0xCD, 0xDB)},          // inactive caption
    {QPalette::Active, QPalette::Window, qRgb(0xF0, 0xF0, 0xF0)},            // menu
    {QPalette::Active, QPalette::Base, qRgb(0xFF, 0xFF, 0xFF)},              // window
    {QPalette::Active, QPalette::Shadow, qRgb(0x64, 0x64, 0x64)},            // window frame
    {QPalette::Active, QPalette::WindowText, qRgb(0x00, 0x00, 0x00)},        // menu text
    {QPalette::Active, QPalette::Text, qRgb(0x00, 0x00, 0x00)},              // window text
    {QPalette::Active, QPalette::HighlightedText, qRgb(0x00, 0x00, 0x00)},   // caption text
    {QPalette::Active, QPalette::Window, qRgb(0xB4, 0xB4, 0xB4)},            // active border
    {QPalette::Inactive, QPalette::Window, qRgb(0xF4, 0xF7, 0xFC)},          // inactive border
    {QPalette::Active, QPalette::Dark, qRgb(0xAB, 0xAB, 0xAB)},              // application workspace
    {QPalette::Active, QPalette::Highlight, qRgb(0x00, 0x78, 0xD7)},         // highlight
    {QPalette::Active, QPalette::HighlightedText, qRgb(0xFF, 0xFF, 0xFF)},   // highlight text
    {QPalette::Active, QPalette::Button, qRgb(0xF0, 0xF0, 0xF0)},            // button face
    {QPalette::Active, QPalette::Dark, qRgb(0xA0, 0xA0, 0xA0)},              // button shadow
    {QPalette::Disabled, QPalette::Text, qRgb(0x6D, 0x6D, 0x6D)},            // grey text
    {QPalette::Active, QPalette::ButtonText, qRgb(0x00, 0x00, 0x00)},        // button text
    {QPalette::Inactive, QPalette::WindowText, qRgb(0x00, 0x00, 0x00)},      // inactive caption text
    {QPalette::Active, QPalette::Light, qRgb(0xFF, 0xFF, 0xFF)},             // button highlight
    {QPalette::Active, QPalette::Shadow, qRgb(0x69, 0x69, 0x69)},            // 3-D dark shadow
    {QPalette::Active, QPalette::Midlight, qRgb(0xE3, 0xE3, 0xE3)},          // 3-D light
    {QPalette::Active, QPalette::ToolTipText, qRgb(0x00, 0x00, 0x00)},       // info text
    {QPalette::Active, QPalette::ToolTipBase, qRgb(0xFF, 0xFF, 0xE1)},       // info background
    {QPalette::Active, QPalette::NoRole, qRgb(0x00, 0x00, 0x00)},            // unused index
    {QPalette::Active, QPalette::Link, qRgb(0x00, 0x66, 0xCC)},              // hot-tracked item
    {QPalette::Active, QPalette::Highlight, qRgb(0xB9, 0xD1, 0xEA)},         // active caption gradient
    {QPalette::Inactive, QPalette::Window, qRgb(0xD7, 0xE4, 0xF2)},          // inactive caption gradient
    {QPalette::Active, QPalette::Highlight, qRgb(0x33, 0x99, 0xFF)},         // menu highlight
    {QPalette::Active, QPalette::Window, qRgb(0xF0, 0xF0, 0xF0)},            // menu bar
};
} // namespace

QRgb ColorValueToRgb(TColorValue Value)
{
    if (Value & 0x80000000u) {
        const unsigned index = Value & 0xFFu;
        if (index >= std::size(SysColours))
            return qRgb(0, 0, 0); // as the system answers an unknown index
        const TSysColour& s = SysColours[index];
        if (s.Role != QPalette::NoRole && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return QGuiApplication::palette().color(s.Group, s.Role).rgb();
        return s.Classic;
    }
    return qRgb(int(Value & 0xFF), int((Value >> 8) & 0xFF), int((Value >> 16) & 0xFF));
}

TRGBToHTML::TRGBToHTML(QObject* AOwner) : QObject(AOwner) { SetRGBColor(0); }

void TRGBToHTML::SetRGBColor(TColorValue Value)
{
    FRGBColor = Value;
    const QRgb rgb = ColorValueToRgb(Value);
    FHTMLColor = QStringLiteral("%1%2%3")
                     .arg(qRed(rgb), 2, 16, QLatin1Char('0'))
                     .arg(qGreen(rgb), 2, 16, QLatin1Char('0'))
                     .arg(qBlue(rgb), 2, 16, QLatin1Char('0'))
                     .toUpper();
}

TFontInfo::TFontInfo(int PixelsPerInch) : FPixelsPerInch(PixelsPerInch) {}

void TFontInfo::Assign(const TLogCharAttributes& Attributes, int ScreenPixelsPerInch)
{
    FFontData.Name = Attributes.FaceName.left(31);
    FFontData.Height = MulDiv(Attributes.Points, ScreenPixelsPerInch, 72);
    FFontData.Pitch = Attributes.Pitch;
    FFontData.Style = Attributes.Style;
    FFontData.Charset = Attributes.Charset;
    FColor = Attributes.Color;
    FLink = false; // the log pane has no link attribute
}

void TFontInfo::Assign(const TFontInfo& Other)
{
    FFontData = Other.FFontData;
    FColor = Other.FColor;
    FLink = Other.FLink;
}

int TFontInfo::Size() const { return -MulDiv(FFontData.Height, 72, FPixelsPerInch); }

void TFontInfo::SetSize(int Points) { FFontData.Height = -MulDiv(Points, FPixelsPerInch, 72); }

bool TFontInfo::IsDifferent(const TFontInfo& Other) const
{
    return FColor != Other.FColor || FFontData.Style != Other.FFontData.Style ||
           FFontData.Name != Other.FFontData.Name || Size() != Other.Size() || FLink != Other.FLink;
}

namespace {
// Windows-1252 bytes 0x80..0x9F; 0 where the code page leaves the byte undefined.
const char16_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

int Windows1252Byte(char32_t Ch)
{
    if (Ch < 0x80 || (Ch >= 0xA0 && Ch <= 0xFF))
        return int(Ch);
    for (int i = 0; i < 32; ++i)
        if (Cp1252High[i] != 0 && Cp1252High[i] == Ch)
            return 0x80 + i;
    return -1;
}

QByteArray EncodeWindows1252WithReferences(const QString& Text)
{
    QByteArray out;
    out.reserve(Text.size());
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = Text[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < n && Text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(Text[i], Text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(cp)) {
            cp = 0xFFFD; // a broken pair stands for nothing
        }
        if ((cp >= 0x20 && cp < 0x7F) || cp == '\t' || cp == '\r' || cp == '\n') {
            out.append(char(cp));
        } else if (cp < 0xA0) {
            // NUL and the other control characters: a reference to one would be read as
            // nothing, as a Windows-1252 letter (128 to 159) or not at all.
            out.append("&#65533;");
        } else {
            out.append("&#" + QByteArray::number(uint(cp)) + ';');
        }
    }
    return out;
}

namespace {
const THtmlEntity EntityTable[] = {
    {0x0022, "&quot;"},   {0x0026, "&amp;"},    {0x0027, "&apos;"},   {0x003C, "&lt;"},     {0x003E, "&gt;"},
    {0x00A0, "&nbsp;"},   {0x00A1, "&iexcl;"},  {0x00A2, "&cent;"},   {0x00A3, "&pound;"},  {0x00A4, "&curren;"},
    {0x00A5, "&yen;"},    {0x00A6, "&brvbar;"}, {0x00A7, "&sect;"},   {0x00A8, "&uml;"},    {0x00A9, "&copy;"},
    {0x00AA, "&ordf;"},   {0x00AB, "&laquo;"},  {0x00AC, "&not;"},    {0x00AD, "&shy;"},    {0x00AE, "&reg;"},
    {0x00AF, "&macr;"},   {0x00B0, "&deg;"},    {0x00B1, "&plusmn;"}, {0x00B2, "&sup2;"},   {0x00B3, "&sup3;"},
    {0x00B4, "&acute;"},  {0x00B5, "&micro;"},  {0x00B6, "&para;"},   {0x00B7, "&middot;"}, {0x00B8, "&cedil;"},
    {0x00B9, "&sup1;"},   {0x00BA, "&ordm;"},   {0x00BB, "&raquo;"},  {0x00BC, "&frac14;"}, {0x00BD, "&frac12;"},
    {0x00BE, "&frac34;"}, {0x00BF, "&iquest;"}, {0x00C0, "&Agrave;"}, {0x00C1, "&Aacute;"}, {0x00C2, "&Acirc;"},
    {0x00C3, "&Atilde;"}, {0x00C4, "&Auml;"},   {0x00C5, "&Aring;"},  {0x00C6, "&AElig;"},  {0x00C7, "&Ccedil;"},
    {0x00C8, "&Egrave;"}, {0x00C9, "&Eacute;"}, {0x00CA, "&Ecirc;"},  {0x00CB, "&Euml;"},   {0x00CC, "&Igrave;"},
    {0x00CD, "&Iacute;"}, {0x00CE, "&Icirc;"},  {0x00CF, "&Iuml;"},   {0x00D0, "&ETH;"},    {0x00D1, "&Ntilde;"},
    {0x00D2, "&Ograve;"}, {0x00D3, "&Oacute;"}, {0x00D4, "&Ocirc;"},  {0x00D5, "&Otilde;"}, {0x00D6, "&Ouml;"},
    {0x00D7, "&times;"},  {0x00D8, "&Oslash;"}, {0x00D9, "&Ugrave;"}, {0x00DA, "&Uacute;"}, {0x00DB, "&Ucirc;"},
    {0x00DC, "&Uuml;"},   {0x00DD, "&Yacute;"}, {0x00DE, "&THORN;"},  {0x00DF, "&szlig;"},  {0x00E0, "&agrave;"},
    {0x00E1, "&aacute;"}, {0x00E2, "&acirc;"},  {0x00E3, "&atilde;"}, {0x00E4, "&auml;"},   {0x00E5, "&aring;"},
    {0x00E6, "&aelig;"},  {0x00E7, "&ccedil;"}, {0x00E8, "&egrave;"}, {0x00E9, "&eacute;"}, {0x00EA, "&ecirc;"},
    {0x00EB, "&euml;"},   {0x00EC, "&igrave;"}, {0x00ED, "&iacute;"}, {0x00EE, "&icirc;"},  {0x00EF, "&iuml;"},
    {0x00F0, "&eth;"},    {0x00F1, "&ntilde;"}, {0x00F2, "&ograve;"}, {0x00F3, "&oacute;"}, {0x00F4, "&ocirc;"},
    {0x00F5, "&otilde;"}, {0x00F6, "&ouml;"},   {0x00F7, "&divide;"}, {0x00F8, "&oslash;"}, {0x00F9, "&ugrave;"},
    {0x00FA, "&uacute;"}, {0x00FB, "&ucirc;"},  {0x00FC, "&uuml;"},   {0x00FD, "&yacute;"}, {0x00FE, "&thorn;"},
    {0x00FF, "&yuml;"},   {0x0152, "&OElig;"},  {0x0153, "&oelig;"},  {0x0160, "&Scaron;"}, {0x0161, "&scaron;"},
    {0x0178, "&Yuml;"},   {0x0192, "&fnof;"},   {0x02C6, "&circ;"},   {0x02DC, "&tilde;"},  {0x0391, "&Alpha;"},
    {0x0392, "&Beta;"},   {0x0393, "&Gamma;"},  {0x0394, "&Delta;"},  {0x0395, "&Epsilon;"}, {0x0396, "&Zeta;"},
    {0x0397, "&Eta;"},    {0x0398, "&Theta;"},  {0x0399, "&Iota;"},   {0x039A, "&Kappa;"},  {0x039B, "&Lambda;"},
    {0x039C, "&Mu;"},     {0x039D, "&Nu;"},     {0x039E, "&Xi;"},     {0x039F, "&Omicron;"}, {0x03A0, "&Pi;"},
    {0x03A1, "&Rho;"},    {0x03A3, "&Sigma;"},  {0x03A4, "&Tau;"},    {0x03A5, "&Upsilon;"}, {0x03A6, "&Phi;"},
    {0x03A7, "&Chi;"},    {0x03A8, "&Psi;"},    {0x03A9, "&Omega;"},  {0x03B1, "&alpha;"},  {0x03B2, "&beta;"},
    {0x03B3, "&gamma;"},  {0x03B4, "&delta;"},  {0x03B5, "&epsilon;"}, {0x03B6, "&zeta;"},  {0x03B7, "&eta;"},
    {0x03B8, "&theta;"},  {0x03B9, "&iota;"},   {0x03BA, "&kappa;"},  {0x03BB, "&lambda;"}, {0x03BC, "&mu;"},
    {0x03BD, "&nu;"},     {0x03BE, "&xi;"},     {0x03BF, "&omicron;"}, {0x03C0, "&pi;"},    {0x03C1, "&rho;"},
    {0x03C2, "&sigmaf;"}, {0x03C3, "&sigma;"},  {0x03C4, "&tau;"},    {0x03C5, "&upsilon;"}, {0x03C6, "&phi;"},
    {0x03C7, "&chi;"},    {0x03C8, "&psi;"},    {0x03C9, "&omega;"},  {0x03D1, "&thetasym;"}, {0x03D2, "&upsih;"},
    {0x03D6, "&piv;"},    {0x2002, "&ensp;"},   {0x2003, "&emsp;"},   {0x2009, "&thinsp;"}, {0x200C, "&zwnj;"},
    {0x200D, "&zwj;"},    {0x200E, "&lrm;"},    {0x200F, "&rlm;"},    {0x2013, "&ndash;"},  {0x2014, "&mdash;"},
    {0x2018, "&lsquo;"},  {0x2019, "&rsquo;"},  {0x201A, "&sbquo;"},  {0x201C, "&ldquo;"},  {0x201D, "&rdquo;"},
    {0x201E, "&bdquo;"},  {0x2020, "&dagger;"}, {0x2021, "&Dagger;"}, {0x2022, "&bull;"},   {0x2026, "&hellip;"},
    {0x2030, "&permil;"}, {0x2032, "&prime;"},  {0x2033, "&Prime;"},  {0x2039, "&lsaquo;"}, {0x203A, "&rsaquo;"},
    {0x203E, "&oline;"},  {0x20AC, "&euro;"},   {0x2122, "&trade;"},  {0x2190, "&larr;"},   {0x2191, "&uarr;"},
    {0x2192, "&rarr;"},   {0x2193, "&darr;"},   {0x2194, "&harr;"},   {0x21B5, "&crarr;"},  {0x2200, "&forall;"},
    {0x2202, "&part;"},   {0x2203, "&exist;"},  {0x2205, "&empty;"},  {0x2207, "&nabla;"},  {0x2208, "&isin;"},
    {0x2209, "&notin;"},  {0x220B, "&ni;"},     {0x220F, "&prod;"},   {0x2211, "&sum;"},    {0x2212, "&minus;"},
    {0x2217, "&lowast;"}, {0x221A, "&radic;"},  {0x221D, "&prop;"},   {0x221E, "&infin;"},  {0x2220, "&ang;"},
    {0x2227, "&and;"},    {0x2228, "&or;"},     {0x2229, "&cap;"},    {0x222A, "&cup;"},    {0x222B, "&int;"},
    {0x2234, "&there4;"}, {0x223C, "&sim;"},    {0x2245, "&cong;"},   {0x2248, "&asymp;"},  {0x2260, "&ne;"},
    {0x2261, "&equiv;"},  {0x2264, "&le;"},     {0x2265, "&ge;"},     {0x2282, "&sub;"},    {0x2283, "&sup;"},
    {0x2284, "&nsub;"},   {0x2286, "&sube;"},   {0x2287, "&supe;"},   {0x2295, "&oplus;"},  {0x2297, "&otimes;"},
    {0x22A5, "&perp;"},   {0x22C5, "&sdot;"},   {0x2308, "&lceil;"},  {0x2309, "&rceil;"},  {0x230A, "&lfloor;"},
    {0x230B, "&rfloor;"}, {0x25CA, "&loz;"},    {0x2660, "&spades;"}, {0x2663, "&clubs;"},  {0x2665, "&hearts;"},
    {0x2666, "&diams;"},
};

bool IsWordByte(unsigned B)
{
    return (B >= 0x30 && B <= 0x39) || (B >= 0x41 && B <= 0x5A) || B == 0x5F || (B >= 0x61 && B <= 0x7A);
}
} // namespace

const THtmlEntity* HtmlEntityTable(int* Count)
{
    if (Count)
        *Count = int(std::size(EntityTable));
    return EntityTable;
}

QString HtmlEscapeChar(QChar Ch)
{
    const char16_t u = Ch.unicode();
    // Only the low byte is looked at, so a few table characters pass unchanged.
    if (u < 0x20AC && IsWordByte(u & 0xFFu))
        return QString(Ch);
    const auto* end = std::end(EntityTable);
    const auto* it =
        std::lower_bound(std::begin(EntityTable), end, u, [](const THtmlEntity& e, char16_t c) { return e.Code < c; });
    if (it != end && it->Code == u)
        return QString::fromLatin1(it->Text);
    return QString(Ch);
}

TRichEditToHtml::TRichEditToHtml(QObject* AOwner)
    : QObject(AOwner), FCToH(new TRGBToHTML(this)),
      FHeader{QStringLiteral("<HTML>"), QStringLiteral("  <HEAD>"), QStringLiteral("    <TITLE><#TITLE></TITLE>"),
              QStringLiteral("  </HEAD>"), QStringLiteral("  <BODY>")}
{
    FFooter = {QStringLiteral("  </BODY>"), QStringLiteral("</HTML>")};
}

QString TRichEditToHtml::OpenSection(const TFontInfo& F)
{
    FEndSection = QStringLiteral("</SPAN>");
    FCToH->SetRGBColor(F.FColor);
    int size = std::abs(F.Size());
    if (size == 0)
        size = 8;
    QString opening = QStringLiteral("<SPAN style=\"color: #%1; font-size: %2pt; font-family: %3;\">")
                          .arg(FCToH->HTMLColor(), QString::number(size), F.FFontData.Name);
    const quint8 style = F.FFontData.Style;
    const struct {
        quint8 Bit;
        const char* Open;
        const char* Close;
    } tags[] = {{LogBold, "<B>", "</B>"},
                {LogItalic, "<I>", "</I>"},
                {LogStrikeOut, "<STRIKE>", "</STRIKE>"},
                {LogUnderline, "<U>", "</U>"}};
    for (const auto& t : tags) {
        if (style & t.Bit) {
            FEndSection = QLatin1String(t.Close) + FEndSection;
            opening += QLatin1String(t.Open);
        }
    }
    return opening;
}

QString TRichEditToHtml::OpenParagraph(int Alignment, int Numbering)
{
    QString style;
    switch (Alignment) {
    case LogAlignRight:
        style = QStringLiteral("STYLE=\"text-align: right;\"");
        break;
    case LogAlignCenter:
        style = QStringLiteral("STYLE=\"text-align: center;\"");
        break;
    case LogAlignJustify: // the log never writes justified text; a browser renders it as such
        style = QStringLiteral("STYLE=\"text-align: justify;\"");
        break;
    default:
        style = QStringLiteral("STYLE=\"text-align: left;\"");
        break;
    }
    const bool bullet = Numbering == 1;
    FEndPara = bullet ? QStringLiteral("</LI>") : QStringLiteral("</P>");
    return (bullet ? QStringLiteral("<LI ") : QStringLiteral("<P ")) + style + QLatin1Char('>');
}

void TRichEditToHtml::ConvertToHtmlStrings(const TLogSource& Value, QStringList& Strings)
{
    Strings.clear();
    if (!FHeader.isEmpty()) {
        QString header;
        for (const QString& line : FHeader)
            header += line + QStringLiteral("\r\n");
        header.replace(QStringLiteral("<#TITLE>"), FTitle);
        Strings.append(header);
    }

    const int screenPpi = Value.ScreenPixelsPerInch();
    TFontInfo D(Value.FontPixelsPerInch());
    TFontInfo C(Value.FontPixelsPerInch());
    TFontInfo W(Value.FontPixelsPerInch());
    struct TKey {
        int Alignment;
        int Numbering;
    };
    TKey lastKey{LogAlignLeft, 0};
    Strings.append(OpenParagraph(LogAlignLeft, 0));
    D.Assign(Value.DefaultAttributes(), screenPpi);
    Strings.append(OpenSection(D));
    C.Assign(D);

    // The whole text with paragraph ends as CR, and for every character the index of
    // its attributes and of its paragraph.
    QString T;
    std::vector<int> attrOf;
    std::vector<int> paraOf;
    std::vector<TLogCharAttributes> attrs;
    std::vector<TKey> keys;
    auto intern = [&attrs](const TLogCharAttributes& a) {
        if (attrs.empty() || !(attrs.back() == a))
            attrs.push_back(a);
        return int(attrs.size()) - 1;
    };
    const int paragraphs = Value.ParagraphCount();
    for (int p = 0; p < paragraphs; ++p) {
        const TLogParagraph para = Value.Paragraph(p);
        keys.push_back({para.Alignment, para.Numbering});
        for (const TLogRun& run : para.Runs) {
            const int a = intern(run.Attributes);
            for (QChar ch : run.Text) {
                // A line break inside a paragraph reads as VT.
                T += ch == QChar::LineSeparator ? QChar(0x0B) : ch;
                attrOf.push_back(a);
                paraOf.push_back(p);
            }
        }
        if (p + 1 < paragraphs) {
            T += QChar(0x0D);
            attrOf.push_back(intern(para.EndAttributes));
            paraOf.push_back(p);
        }
    }

    auto isLineEnd = [](QChar ch) { return ch == QChar(0x0D) || ch == QChar(0x0A) || ch == QChar(0x0B); };
    const qsizetype N = T.size();
    QString builder;
    qsizetype c = 1;
    while (c <= N) {
        W.Assign(attrs[attrOf[c - 1]], screenPpi);
        const TKey K = keys[paraOf[c - 1]];
        builder.clear();
        if (K.Alignment != lastKey.Alignment || K.Numbering != lastKey.Numbering || K.Numbering == 1) {
            builder += FEndSection;
            builder += FEndPara;
            lastKey = K;
            C.Assign(W);
            builder += OpenParagraph(K.Alignment, K.Numbering);
            builder += OpenSection(W);
        }
        qsizetype i = c;
        QChar previous;
        bool havePrevious = false;
        while (i <= N && !isLineEnd(T[i - 1])) {
            W.Assign(attrs[attrOf[i - 1]], screenPpi);
            if (W.IsDifferent(C)) {
                builder += FEndSection;
                C.Assign(W);
                builder += OpenSection(W);
                continue; // the same character again, now in the new span
            }
            const QChar ch = T[i - 1];
            if (ch == QLatin1Char(' ') && havePrevious && previous == QLatin1Char(' '))
                builder += QStringLiteral("&nbsp;");
            else
                builder += HtmlEscapeChar(ch);
            previous = ch;
            havePrevious = true;
            ++i;
        }
        Strings.append(c > 1 ? QStringLiteral("<BR>") + builder : builder);
        c = i + 1;
    }
    Strings.append(FEndSection);
    Strings.append(FEndPara);
    Strings.append(QString());
    for (const QString& line : FFooter)
        Strings.append(line);
}

QByteArray TRichEditToHtml::DocumentBytes(const QStringList& Strings)
{
    QString text;
    for (const QString& item : Strings)
        text += item + QStringLiteral("\r\n");
    return EncodeWindows1252WithReferences(text);
}

bool TRichEditToHtml::ConvertToHtml(const TLogSource& Value, const QString& FileName, QString* Error)
{
    QStringList lines;
    ConvertToHtmlStrings(Value, lines);
    return SaveReportFile(FileName, DocumentBytes(lines), Error);
}
