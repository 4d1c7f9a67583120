#include "report/RichEditToHtml.h"

#include "report/ReportFile.h"
#include "report/Utf8.h"
#include "report/Windows1252.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>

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

TRgb ColorValueToRgb(TColorValue Value, const TSystemColours& System)
{
    if (Value & 0x80000000u) {
        const unsigned index = Value & 0xFFu;
        if (index > 30)
            return MakeRgb(0, 0, 0); // as the system answers an unknown index
        return System ? System(index) : ClassicSystemColour(index);
    }
    return MakeRgb(int(Value & 0xFF), int((Value >> 8) & 0xFF), int((Value >> 16) & 0xFF));
}

TRGBToHTML::TRGBToHTML(TSystemColours System) : FSystem(std::move(System))
{
    SetRGBColor(0);
}

void TRGBToHTML::SetRGBColor(TColorValue Value)
{
    FRGBColor = Value;
    const TRgb rgb = ColorValueToRgb(Value, FSystem);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", RgbRed(rgb), RgbGreen(rgb), RgbBlue(rgb));
    FHTMLColor = hex;
}

TFontInfo::TFontInfo(int PixelsPerInch) : FPixelsPerInch(PixelsPerInch) {}

void TFontInfo::Assign(const TLogCharAttributes& Attributes, int ScreenPixelsPerInch)
{
    FFontData.Name = Utf8LeftUtf16(Attributes.FaceName, 31);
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

int TFontInfo::Size() const
{
    return -MulDiv(FFontData.Height, 72, FPixelsPerInch);
}

void TFontInfo::SetSize(int Points)
{
    FFontData.Height = -MulDiv(Points, FPixelsPerInch, 72);
}

bool TFontInfo::IsDifferent(const TFontInfo& Other) const
{
    return FColor != Other.FColor || FFontData.Style != Other.FFontData.Style ||
           FFontData.Name != Other.FFontData.Name || Size() != Other.Size() || FLink != Other.FLink;
}

namespace
{
const THtmlEntity EntityTable[] = {
    {0x0022, "&quot;"},    {0x0026, "&amp;"},     {0x0027, "&apos;"},     {0x003C, "&lt;"},
    {0x003E, "&gt;"},      {0x00A0, "&nbsp;"},    {0x00A1, "&iexcl;"},    {0x00A2, "&cent;"},
    {0x00A3, "&pound;"},   {0x00A4, "&curren;"},  {0x00A5, "&yen;"},      {0x00A6, "&brvbar;"},
    {0x00A7, "&sect;"},    {0x00A8, "&uml;"},     {0x00A9, "&copy;"},     {0x00AA, "&ordf;"},
    {0x00AB, "&laquo;"},   {0x00AC, "&not;"},     {0x00AD, "&shy;"},      {0x00AE, "&reg;"},
    {0x00AF, "&macr;"},    {0x00B0, "&deg;"},     {0x00B1, "&plusmn;"},   {0x00B2, "&sup2;"},
    {0x00B3, "&sup3;"},    {0x00B4, "&acute;"},   {0x00B5, "&micro;"},    {0x00B6, "&para;"},
    {0x00B7, "&middot;"},  {0x00B8, "&cedil;"},   {0x00B9, "&sup1;"},     {0x00BA, "&ordm;"},
    {0x00BB, "&raquo;"},   {0x00BC, "&frac14;"},  {0x00BD, "&frac12;"},   {0x00BE, "&frac34;"},
    {0x00BF, "&iquest;"},  {0x00C0, "&Agrave;"},  {0x00C1, "&Aacute;"},   {0x00C2, "&Acirc;"},
    {0x00C3, "&Atilde;"},  {0x00C4, "&Auml;"},    {0x00C5, "&Aring;"},    {0x00C6, "&AElig;"},
    {0x00C7, "&Ccedil;"},  {0x00C8, "&Egrave;"},  {0x00C9, "&Eacute;"},   {0x00CA, "&Ecirc;"},
    {0x00CB, "&Euml;"},    {0x00CC, "&Igrave;"},  {0x00CD, "&Iacute;"},   {0x00CE, "&Icirc;"},
    {0x00CF, "&Iuml;"},    {0x00D0, "&ETH;"},     {0x00D1, "&Ntilde;"},   {0x00D2, "&Ograve;"},
    {0x00D3, "&Oacute;"},  {0x00D4, "&Ocirc;"},   {0x00D5, "&Otilde;"},   {0x00D6, "&Ouml;"},
    {0x00D7, "&times;"},   {0x00D8, "&Oslash;"},  {0x00D9, "&Ugrave;"},   {0x00DA, "&Uacute;"},
    {0x00DB, "&Ucirc;"},   {0x00DC, "&Uuml;"},    {0x00DD, "&Yacute;"},   {0x00DE, "&THORN;"},
    {0x00DF, "&szlig;"},   {0x00E0, "&agrave;"},  {0x00E1, "&aacute;"},   {0x00E2, "&acirc;"},
    {0x00E3, "&atilde;"},  {0x00E4, "&auml;"},    {0x00E5, "&aring;"},    {0x00E6, "&aelig;"},
    {0x00E7, "&ccedil;"},  {0x00E8, "&egrave;"},  {0x00E9, "&eacute;"},   {0x00EA, "&ecirc;"},
    {0x00EB, "&euml;"},    {0x00EC, "&igrave;"},  {0x00ED, "&iacute;"},   {0x00EE, "&icirc;"},
    {0x00EF, "&iuml;"},    {0x00F0, "&eth;"},     {0x00F1, "&ntilde;"},   {0x00F2, "&ograve;"},
    {0x00F3, "&oacute;"},  {0x00F4, "&ocirc;"},   {0x00F5, "&otilde;"},   {0x00F6, "&ouml;"},
    {0x00F7, "&divide;"},  {0x00F8, "&oslash;"},  {0x00F9, "&ugrave;"},   {0x00FA, "&uacute;"},
    {0x00FB, "&ucirc;"},   {0x00FC, "&uuml;"},    {0x00FD, "&yacute;"},   {0x00FE, "&thorn;"},
    {0x00FF, "&yuml;"},    {0x0152, "&OElig;"},   {0x0153, "&oelig;"},    {0x0160, "&Scaron;"},
    {0x0161, "&scaron;"},  {0x0178, "&Yuml;"},    {0x0192, "&fnof;"},     {0x02C6, "&circ;"},
    {0x02DC, "&tilde;"},   {0x0391, "&Alpha;"},   {0x0392, "&Beta;"},     {0x0393, "&Gamma;"},
    {0x0394, "&Delta;"},   {0x0395, "&Epsilon;"}, {0x0396, "&Zeta;"},     {0x0397, "&Eta;"},
    {0x0398, "&Theta;"},   {0x0399, "&Iota;"},    {0x039A, "&Kappa;"},    {0x039B, "&Lambda;"},
    {0x039C, "&Mu;"},      {0x039D, "&Nu;"},      {0x039E, "&Xi;"},       {0x039F, "&Omicron;"},
    {0x03A0, "&Pi;"},      {0x03A1, "&Rho;"},     {0x03A3, "&Sigma;"},    {0x03A4, "&Tau;"},
    {0x03A5, "&Upsilon;"}, {0x03A6, "&Phi;"},     {0x03A7, "&Chi;"},      {0x03A8, "&Psi;"},
    {0x03A9, "&Omega;"},   {0x03B1, "&alpha;"},   {0x03B2, "&beta;"},     {0x03B3, "&gamma;"},
    {0x03B4, "&delta;"},   {0x03B5, "&epsilon;"}, {0x03B6, "&zeta;"},     {0x03B7, "&eta;"},
    {0x03B8, "&theta;"},   {0x03B9, "&iota;"},    {0x03BA, "&kappa;"},    {0x03BB, "&lambda;"},
    {0x03BC, "&mu;"},      {0x03BD, "&nu;"},      {0x03BE, "&xi;"},       {0x03BF, "&omicron;"},
    {0x03C0, "&pi;"},      {0x03C1, "&rho;"},     {0x03C2, "&sigmaf;"},   {0x03C3, "&sigma;"},
    {0x03C4, "&tau;"},     {0x03C5, "&upsilon;"}, {0x03C6, "&phi;"},      {0x03C7, "&chi;"},
    {0x03C8, "&psi;"},     {0x03C9, "&omega;"},   {0x03D1, "&thetasym;"}, {0x03D2, "&upsih;"},
    {0x03D6, "&piv;"},     {0x2002, "&ensp;"},    {0x2003, "&emsp;"},     {0x2009, "&thinsp;"},
    {0x200C, "&zwnj;"},    {0x200D, "&zwj;"},     {0x200E, "&lrm;"},      {0x200F, "&rlm;"},
    {0x2013, "&ndash;"},   {0x2014, "&mdash;"},   {0x2018, "&lsquo;"},    {0x2019, "&rsquo;"},
    {0x201A, "&sbquo;"},   {0x201C, "&ldquo;"},   {0x201D, "&rdquo;"},    {0x201E, "&bdquo;"},
    {0x2020, "&dagger;"},  {0x2021, "&Dagger;"},  {0x2022, "&bull;"},     {0x2026, "&hellip;"},
    {0x2030, "&permil;"},  {0x2032, "&prime;"},   {0x2033, "&Prime;"},    {0x2039, "&lsaquo;"},
    {0x203A, "&rsaquo;"},  {0x203E, "&oline;"},   {0x20AC, "&euro;"},     {0x2122, "&trade;"},
    {0x2190, "&larr;"},    {0x2191, "&uarr;"},    {0x2192, "&rarr;"},     {0x2193, "&darr;"},
    {0x2194, "&harr;"},    {0x21B5, "&crarr;"},   {0x2200, "&forall;"},   {0x2202, "&part;"},
    {0x2203, "&exist;"},   {0x2205, "&empty;"},   {0x2207, "&nabla;"},    {0x2208, "&isin;"},
    {0x2209, "&notin;"},   {0x220B, "&ni;"},      {0x220F, "&prod;"},     {0x2211, "&sum;"},
    {0x2212, "&minus;"},   {0x2217, "&lowast;"},  {0x221A, "&radic;"},    {0x221D, "&prop;"},
    {0x221E, "&infin;"},   {0x2220, "&ang;"},     {0x2227, "&and;"},      {0x2228, "&or;"},
    {0x2229, "&cap;"},     {0x222A, "&cup;"},     {0x222B, "&int;"},      {0x2234, "&there4;"},
    {0x223C, "&sim;"},     {0x2245, "&cong;"},    {0x2248, "&asymp;"},    {0x2260, "&ne;"},
    {0x2261, "&equiv;"},   {0x2264, "&le;"},      {0x2265, "&ge;"},       {0x2282, "&sub;"},
    {0x2283, "&sup;"},     {0x2284, "&nsub;"},    {0x2286, "&sube;"},     {0x2287, "&supe;"},
    {0x2295, "&oplus;"},   {0x2297, "&otimes;"},  {0x22A5, "&perp;"},     {0x22C5, "&sdot;"},
    {0x2308, "&lceil;"},   {0x2309, "&rceil;"},   {0x230A, "&lfloor;"},   {0x230B, "&rfloor;"},
    {0x25CA, "&loz;"},     {0x2660, "&spades;"},  {0x2663, "&clubs;"},    {0x2665, "&hearts;"},
    {0x2666, "&diams;"},
};

bool IsWordByte(unsigned B)
{
    return (B >= 0x30 && B <= 0x39) || (B >= 0x41 && B <= 0x5A) || B == 0x5F || (B >= 0x61 && B <= 0x7A);
}

void ReplaceAll(std::string& Text, const std::string& What, const std::string& With)
{
    for (size_t at = Text.find(What); at != std::string::npos; at = Text.find(What, at + With.size()))
        Text.replace(at, What.size(), With);
}
} // namespace

const THtmlEntity* HtmlEntityTable(int* Count)
{
    if (Count)
        *Count = int(std::size(EntityTable));
    return EntityTable;
}

std::string HtmlEscapeChar(char32_t Ch)
{
    std::string self;
    AppendUtf8(self, Ch);
    // Only the low byte is looked at, so a few table characters pass unchanged.
    if (Ch < 0x20AC && IsWordByte(Ch & 0xFFu))
        return self;
    const auto* end = std::end(EntityTable);
    const auto* it = std::lower_bound(std::begin(EntityTable), end, Ch,
                                      [](const THtmlEntity& e, char32_t c) { return e.Code < c; });
    if (it != end && it->Code == Ch)
        return it->Text;
    return self;
}

std::string HtmlFaceName(const std::string& Name)
{
    std::string out;
    for (const char32_t cp : Utf8ToCodePoints(Name)) {
        const bool plain = (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') ||
                           cp == ' ' || cp == '-' || cp == '_' || cp >= 0xA0;
        if (plain) {
            out += HtmlEscapeChar(cp);
        } else {
            // A CSS escape: quotes, ";", "<", "&" and the like never reach the attribute.
            char hex[16];
            std::snprintf(hex, sizeof hex, "\\%X ", unsigned(cp));
            out += hex;
        }
    }
    return out;
}

TRichEditToHtml::TRichEditToHtml()
    : FFooter{"  </BODY>", "</HTML>"}, FHeader{"<HTML>", "  <HEAD>", "    <TITLE><#TITLE></TITLE>",
                                               "  </HEAD>", "  <BODY>"}
{
}

std::string TRichEditToHtml::OpenSection(const TFontInfo& F)
{
    FEndSection = "</SPAN>";
    FCToH.SetRGBColor(F.FColor);
    int size = std::abs(F.Size());
    if (size == 0)
        size = 8;
    std::string opening = "<SPAN style=\"color: #" + FCToH.HTMLColor() +
                          "; font-size: " + std::to_string(size) +
                          "pt; font-family: " + HtmlFaceName(F.FFontData.Name) + ";\">";
    const std::uint8_t style = F.FFontData.Style;
    const struct {
        std::uint8_t Bit;
        const char* Open;
        const char* Close;
    } tags[] = {{LogBold, "<B>", "</B>"},
                {LogItalic, "<I>", "</I>"},
                {LogStrikeOut, "<STRIKE>", "</STRIKE>"},
                {LogUnderline, "<U>", "</U>"}};
    for (const auto& t : tags) {
        if (style & t.Bit) {
            FEndSection = t.Close + FEndSection;
            opening += t.Open;
        }
    }
    return opening;
}

std::string TRichEditToHtml::OpenParagraph(int Alignment, int Numbering)
{
    std::string style;
    switch (Alignment) {
    case LogAlignRight:
        style = "STYLE=\"text-align: right;\"";
        break;
    case LogAlignCenter:
        style = "STYLE=\"text-align: center;\"";
        break;
    case LogAlignJustify: // the log never writes justified text; a browser renders it as such
        style = "STYLE=\"text-align: justify;\"";
        break;
    default:
        style = "STYLE=\"text-align: left;\"";
        break;
    }
    const bool bullet = Numbering == 1;
    FEndPara = bullet ? "</LI>" : "</P>";
    return (bullet ? "<LI " : "<P ") + style + '>';
}

void TRichEditToHtml::ConvertToHtmlStrings(const TLogSource& Value, std::vector<std::string>& Strings)
{
    Strings.clear();
    FCToH.SetSystemColours([&Value](unsigned Index) { return Value.SystemColour(Index); });
    if (!FHeader.empty()) {
        std::string header;
        for (const std::string& line : FHeader)
            header += line + "\r\n";
        ReplaceAll(header, "<#TITLE>", FTitle);
        Strings.push_back(header);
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
    Strings.push_back(OpenParagraph(LogAlignLeft, 0));
    D.Assign(Value.DefaultAttributes(), screenPpi);
    Strings.push_back(OpenSection(D));
    C.Assign(D);

    // The whole text with paragraph ends as CR, and for every character the index of
    // its attributes and of its paragraph.
    std::u32string T;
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
            for (const char32_t ch : Utf8ToCodePoints(run.Text)) {
                // A line break inside a paragraph reads as VT.
                T += ch == 0x2028 ? char32_t(0x0B) : ch;
                attrOf.push_back(a);
                paraOf.push_back(p);
            }
        }
        if (p + 1 < paragraphs) {
            T += char32_t(0x0D);
            attrOf.push_back(intern(para.EndAttributes));
            paraOf.push_back(p);
        }
    }

    auto isLineEnd = [](char32_t ch) { return ch == 0x0D || ch == 0x0A || ch == 0x0B; };
    const size_t N = T.size();
    std::string builder;
    size_t c = 1;
    while (c <= N) {
        W.Assign(attrs[size_t(attrOf[c - 1])], screenPpi);
        const TKey K = keys[size_t(paraOf[c - 1])];
        builder.clear();
        if (K.Alignment != lastKey.Alignment || K.Numbering != lastKey.Numbering || K.Numbering == 1) {
            builder += FEndSection;
            builder += FEndPara;
            lastKey = K;
            C.Assign(W);
            builder += OpenParagraph(K.Alignment, K.Numbering);
            builder += OpenSection(W);
        }
        size_t i = c;
        char32_t previous = 0;
        bool havePrevious = false;
        while (i <= N && !isLineEnd(T[i - 1])) {
            W.Assign(attrs[size_t(attrOf[i - 1])], screenPpi);
            if (W.IsDifferent(C)) {
                builder += FEndSection;
                C.Assign(W);
                builder += OpenSection(W);
                continue; // the same character again, now in the new span
            }
            const char32_t ch = T[i - 1];
            if (ch == ' ' && havePrevious && previous == ' ')
                builder += "&nbsp;";
            else
                builder += HtmlEscapeChar(ch);
            previous = ch;
            havePrevious = true;
            ++i;
        }
        Strings.push_back(c > 1 ? "<BR>" + builder : builder);
        c = i + 1;
    }
    Strings.push_back(FEndSection);
    Strings.push_back(FEndPara);
    Strings.emplace_back();
    for (const std::string& line : FFooter)
        Strings.push_back(line);
    FCToH.SetSystemColours({}); // Value is only borrowed for this call
}

std::string TRichEditToHtml::DocumentBytes(const std::vector<std::string>& Strings)
{
    std::string text;
    for (const std::string& item : Strings)
        text += item + "\r\n";
    return EncodeWindows1252WithReferences(text);
}

bool TRichEditToHtml::ConvertToHtml(const TLogSource& Value, const std::string& FileName, std::string* Error)
{
    std::vector<std::string> lines;
    ConvertToHtmlStrings(Value, lines);
    return SaveReportFile(FileName, DocumentBytes(lines), Error);
}
