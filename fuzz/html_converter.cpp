// The HTML report of an arbitrary log is well-formed (tags nest and close, every "&"
// starts a reference, no stray control character) and its body text reads back as the
// log's text.
#include "FuzzLog.h"
#include "report/RichEditToHtml.h"
#include "report/Windows1252.h"

#include <QHash>
#include <vector>

namespace
{
const QHash<QString, QChar>& Entities()
{
    static const QHash<QString, QChar> table = [] {
        QHash<QString, QChar> t;
        int count = 0;
        const THtmlEntity* rows = HtmlEntityTable(&count);
        for (int i = 0; i < count; ++i)
            t.insert(QString::fromLatin1(rows[i].Text), QChar(rows[i].Code));
        return t;
    }();
    return table;
}

// Checks the document and gives back the text of its body: <BR> as LF, references
// resolved, the CR LF between items left out. Empty optional when it is not well-formed.
bool ReadBack(const QString& Html, QString& Text, QString& Why, bool InBody = false)
{
    std::vector<QString> open;
    bool inBody = InBody;
    for (qsizetype i = 0; i < Html.size();) {
        const QChar c = Html[i];
        if (c == QLatin1Char('<')) {
            const qsizetype end = [&] {
                bool quoted = false;
                for (qsizetype k = i + 1; k < Html.size(); ++k) {
                    if (Html[k] == QLatin1Char('"'))
                        quoted = !quoted;
                    else if (!quoted && Html[k] == QLatin1Char('<'))
                        return qsizetype(-1);
                    else if (!quoted && Html[k] == QLatin1Char('>'))
                        return k;
                }
                return qsizetype(-1);
            }();
            if (end < 0) {
                Why = QStringLiteral("unclosed tag at %1").arg(i);
                return false;
            }
            const QString tag = Html.mid(i + 1, end - i - 1);
            const bool closing = tag.startsWith(QLatin1Char('/'));
            const QString name = tag.mid(closing ? 1 : 0).section(QLatin1Char(' '), 0, 0);
            if (name.isEmpty() ||
                !std::all_of(name.begin(), name.end(), [](QChar n) { return n.isLetter(); })) {
                Why = QStringLiteral("bad tag <%1>").arg(tag);
                return false;
            }
            if (name == QLatin1String("BR")) {
                if (inBody)
                    Text += QLatin1Char('\n');
            } else if (closing) {
                if (open.empty() || open.back() != name) {
                    Why =
                        QStringLiteral("</%1> closes <%2>").arg(name, open.empty() ? QString() : open.back());
                    return false;
                }
                open.pop_back();
                if (name == QLatin1String("BODY"))
                    inBody = false;
            } else {
                open.push_back(name);
                if (name == QLatin1String("BODY"))
                    inBody = true;
            }
            i = end + 1;
        } else if (c == QLatin1Char('&')) {
            const qsizetype semi = Html.indexOf(QLatin1Char(';'), i);
            const QString ref = semi < 0 ? QString() : Html.mid(i, semi - i + 1);
            QChar ch;
            if (ref.startsWith(QLatin1String("&#"))) {
                bool ok = false;
                const uint code = ref.mid(2, ref.size() - 3).toUInt(&ok);
                if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                    Why = QStringLiteral("bad reference %1").arg(ref);
                    return false;
                }
                if (code > 0xFFFF) {
                    if (inBody)
                        Text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                    i = semi + 1;
                    continue;
                }
                ch = QChar(char16_t(code));
            } else if (Entities().contains(ref)) {
                ch = Entities().value(ref);
            } else {
                Why = QStringLiteral("raw & at %1").arg(i);
                return false;
            }
            if (inBody)
                Text += ch;
            i = semi + 1;
        } else {
            if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\r') &&
                c != QLatin1Char('\n')) {
                Why = QStringLiteral("control character %1 at %2").arg(int(c.unicode())).arg(i);
                return false;
            }
            if (inBody && c != QLatin1Char('\r') && c != QLatin1Char('\n'))
                Text += c;
            ++i;
        }
    }
    if (!open.empty()) {
        Why = QStringLiteral("<%1> never closed").arg(open.back());
        return false;
    }
    return true;
}

// The log's text as the body shows it: every line end (paragraph end, CR, LF, VT, line
// separator) a LF; a stray control character may come back as U+FFFD.
QString Expected(const TLogSource& Log)
{
    QString out;
    for (int p = 0; p < Log.ParagraphCount(); ++p) {
        if (p > 0)
            out += QLatin1Char('\n');
        for (QChar c : Utf16Text(Log.Paragraph(p)))
            out += (c == QChar(0x0A) || c == QChar(0x0B) || c == QChar(0x0D) || c == QChar::LineSeparator)
                       ? QChar(0x0A)
                       : c;
    }
    // A line end at the very end opens no line of its own.
    if (out.endsWith(QChar(0x0A)))
        out.chop(1);
    return out;
}

// The file's bytes back to text: Windows-1252, every byte one character.
bool Decode1252(const QByteArray& Bytes, QString& Text)
{
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> t(256, 0xFFFF);
        // From the top: where the encoder takes two code points to one byte, the
        // code page's own character (the euro sign, not U+0080) is the one it stands for.
        for (char32_t c = 0xFFFF; c > 0; --c)
            if (const int b = Windows1252Byte(c); b >= 0 && t[size_t(b)] == 0xFFFF)
                t[size_t(b)] = char16_t(c);
        t[0] = 0;
        return t;
    }();
    Text.clear();
    for (char b : Bytes) {
        const char16_t c = table[static_cast<unsigned char>(b)];
        if (c == 0xFFFF)
            return false;
        Text += QChar(c);
    }
    return true;
}

// Control characters shown as \xNN, for a readable failure message.
std::string Visible(const QString& Text)
{
    std::string out;
    for (QChar c : Text)
        if (c.unicode() < 0x20)
            out += "\\x" + QByteArray::number(c.unicode(), 16).rightJustified(2, '0').toStdString();
        else
            out += QString(c).toStdString();
    return out;
}

bool SameText(const QString& Read, const QString& Expected)
{
    if (Read.size() != Expected.size())
        return false;
    // A run of blanks is written as a blank and no-break spaces.
    auto blank = [](QChar C) { return C == QChar(0xA0) ? QChar(0x20) : C; };
    for (qsizetype i = 0; i < Read.size(); ++i)
        if (blank(Read[i]) != blank(Expected[i]) &&
            !(IsStrayControl(Expected[i]) && Read[i] == QChar::ReplacementCharacter))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TFuzzInput in(Data, Size);
    const TFuzzLog log(in);
    TRichEditToHtml converter;
    std::vector<std::string> items;
    converter.ConvertToHtmlStrings(log, items);
    // The file as written: 8-bit Windows-1252, references for everything else.
    QString html, text, why;
    if (!Decode1252(QByteArray::fromStdString(TRichEditToHtml::DocumentBytes(items)), html)) {
        std::fprintf(stderr, "a byte outside Windows-1252\n");
        FUZZ_CHECK(false);
    }
    if (!ReadBack(html, text, why)) {
        std::fprintf(stderr, "HTML is not well-formed: %s\n", qPrintable(why));
        FUZZ_CHECK(false);
    }
    // The text of the items between the header and the footer (their indentation is
    // layout, not text).
    const std::vector<std::string> body(items.begin() + 1,
                                        items.end() - std::ptrdiff_t(converter.Footer().size()));
    QString bodyHtml;
    FUZZ_CHECK(Decode1252(QByteArray::fromStdString(TRichEditToHtml::DocumentBytes(body)), bodyHtml));
    text.clear();
    FUZZ_CHECK(ReadBack(bodyHtml, text, why, true));
    if (!SameText(text, Expected(log))) {
        std::fprintf(stderr, "read back: %s\nexpected:  %s\n", Visible(text).c_str(),
                     Visible(Expected(log)).c_str());
        FUZZ_CHECK(false);
    }
    return 0;
}
