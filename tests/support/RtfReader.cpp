#include "support/RtfReader.h"

#include <QSet>
#include <cctype>

QString TRtfParagraph::Text() const
{
    QString t;
    for (const TRtfChar& c : Chars)
        t += c.Ch;
    return t;
}

namespace
{
// Bytes 0x80..0x9F of Windows-1252 (0 where undefined); the rest map to themselves.
const char16_t High1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                               0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

enum class TDest { Body, FontTable, ColourTable, Skip };

struct TState {
    TDest Dest = TDest::Body;
    TRtfChar Char;
    int Uc = 1;
};

class TReader
{
  public:
    TReader(const QByteArray& Rtf, TRtfDocument& Doc) : FIn(Rtf), FDoc(Doc) {}
    bool Run();
    const QString& Error() const { return FError; }

  private:
    bool Fail(const QString& Why)
    {
        FError = QStringLiteral("at byte %1: %2").arg(FPos).arg(Why);
        return false;
    }
    bool Word(const QByteArray& Name, bool HasParam, int Param);
    bool Emit(QChar Ch);

    const QByteArray& FIn;
    TRtfDocument& FDoc;
    QString FError;
    qsizetype FPos = 0;
    QList<TState> FStack;
    TRtfParagraph FPara;
    int FSkip = 0;     // fallback characters still to skip after \u
    int FFontNo = -1;  // font being defined in the font table
    QString FFontName; // its name so far
    int FRed = 0, FGreen = 0, FBlue = 0;
    bool FColourSet = false;
    int FDefaultFont = 0;
};

bool TReader::Emit(QChar Ch)
{
    TState& s = FStack.back();
    if (FSkip > 0) {
        --FSkip;
        return true;
    }
    switch (s.Dest) {
    case TDest::Skip:
        return true;
    case TDest::FontTable:
        if (Ch == QLatin1Char(';')) {
            if (FFontNo != FDoc.Fonts.size())
                return Fail(QStringLiteral("fonts out of order"));
            FDoc.Fonts.append(FFontName.trimmed());
            FFontName.clear();
            FFontNo = -1;
        } else {
            FFontName += Ch;
        }
        return true;
    case TDest::ColourTable:
        if (Ch == QLatin1Char(';')) {
            FDoc.Colours.append(FColourSet ? QColor(FRed, FGreen, FBlue) : QColor());
            FRed = FGreen = FBlue = 0;
            FColourSet = false;
            return true;
        }
        if (Ch == QLatin1Char(' '))
            return true;
        return Fail(QStringLiteral("text in the colour table"));
    case TDest::Body: {
        TRtfChar c = s.Char;
        c.Ch = Ch;
        if (c.Font >= FDoc.Fonts.size())
            return Fail(QStringLiteral("font %1 not in the table").arg(c.Font));
        if (c.Colour >= FDoc.Colours.size() && c.Colour != 0)
            return Fail(QStringLiteral("colour %1 not in the table").arg(c.Colour));
        if (c.HalfPoints <= 0)
            return Fail(QStringLiteral("no size"));
        FPara.Chars.append(c);
        return true;
    }
    }
    return true;
}

bool TReader::Word(const QByteArray& Name, bool HasParam, int Param)
{
    TState& s = FStack.back();
    static const QSet<QByteArray> header{"ansi", "fnil", "fcharset"};
    if (Name == "rtf") {
        if (FPos > 6 || Param != 1)
            return Fail(QStringLiteral("\\rtf1 must come first"));
        return true;
    }
    if (header.contains(Name))
        return true;
    if (Name == "ansicpg")
        return Param == 1252 ? true : Fail(QStringLiteral("code page %1").arg(Param));
    if (Name == "deff") {
        FDefaultFont = Param;
        s.Char.Font = Param;
        return true;
    }
    if (Name == "uc") {
        s.Uc = Param;
        return true;
    }
    if (Name == "fonttbl") {
        s.Dest = TDest::FontTable;
        return true;
    }
    if (Name == "colortbl") {
        s.Dest = TDest::ColourTable;
        return true;
    }
    if (s.Dest == TDest::ColourTable) {
        if (Name != "red" && Name != "green" && Name != "blue")
            return Fail(QStringLiteral("\\%1 in the colour table").arg(QString::fromLatin1(Name)));
        if (!HasParam || Param < 0 || Param > 255)
            return Fail(QStringLiteral("colour component out of range"));
        (Name == "red" ? FRed : Name == "green" ? FGreen : FBlue) = Param;
        FColourSet = true;
        return true;
    }
    if (Name == "f") {
        if (s.Dest == TDest::FontTable)
            FFontNo = Param;
        else
            s.Char.Font = Param;
        return true;
    }
    if (s.Dest == TDest::FontTable)
        return Fail(QStringLiteral("\\%1 in the font table").arg(QString::fromLatin1(Name)));
    if (Name == "pard") {
        FPara.TabsTwips.clear();
        FPara.Alignment = QStringLiteral("ql");
    } else if (Name == "ql" || Name == "qr" || Name == "qc" || Name == "qj") {
        FPara.Alignment = QString::fromLatin1(Name);
    } else if (Name == "tx") {
        if (!HasParam || Param <= 0 || (!FPara.TabsTwips.isEmpty() && FPara.TabsTwips.back() >= Param))
            return Fail(QStringLiteral("tab stops must be positive and ascending"));
        FPara.TabsTwips.append(Param);
    } else if (Name == "plain") {
        s.Char = TRtfChar();
        s.Char.Font = FDefaultFont;
    } else if (Name == "fs") {
        s.Char.HalfPoints = Param;
    } else if (Name == "cf") {
        s.Char.Colour = Param;
    } else if (Name == "b") {
        s.Char.Bold = !HasParam || Param != 0;
    } else if (Name == "i") {
        s.Char.Italic = !HasParam || Param != 0;
    } else if (Name == "ul") {
        s.Char.Underline = !HasParam || Param != 0;
    } else if (Name == "ulnone") {
        s.Char.Underline = false;
    } else if (Name == "strike") {
        s.Char.StrikeOut = !HasParam || Param != 0;
    } else if (Name == "par") {
        const TRtfParagraph done = FPara;
        FDoc.Paragraphs.append(done);
        FPara.Chars.clear();
    } else if (Name == "tab") {
        return Emit(QLatin1Char('\t'));
    } else if (Name == "line") {
        return Emit(QLatin1Char('\n'));
    } else if (Name == "u") {
        if (!HasParam)
            return Fail(QStringLiteral("\\u without a value"));
        const int unit = Param < 0 ? Param + 65536 : Param;
        if (!Emit(QChar(char16_t(unit))))
            return false;
        FSkip = s.Uc;
    } else {
        return Fail(QStringLiteral("unknown control word \\%1").arg(QString::fromLatin1(Name)));
    }
    return true;
}

bool TReader::Run()
{
    if (!FIn.startsWith("{\\rtf1"))
        return Fail(QStringLiteral("does not start with {\\rtf1"));
    bool ended = false;
    bool starGroup = false;
    while (FPos < FIn.size()) {
        const char c = FIn[FPos];
        if (ended) {
            if (c != '\r' && c != '\n' && c != ' ' && c != '\0')
                return Fail(QStringLiteral("text after the document"));
            ++FPos;
            continue;
        }
        if (c == '{') {
            FStack.append(FStack.isEmpty() ? TState() : FStack.back());
            starGroup = true;
            ++FPos;
            continue;
        }
        const bool groupStart = starGroup;
        starGroup = false;
        if (c == '}') {
            if (FStack.isEmpty())
                return Fail(QStringLiteral("unbalanced }"));
            FStack.removeLast();
            FSkip = 0;
            if (FStack.isEmpty()) {
                ended = true;
                if (!FPara.Chars.isEmpty())
                    FDoc.Paragraphs.append(FPara);
            }
            ++FPos;
            continue;
        }
        if (FStack.isEmpty())
            return Fail(QStringLiteral("text outside the document"));
        if (c == '\r' || c == '\n') {
            ++FPos;
            continue;
        }
        if (c == '\\') {
            ++FPos;
            if (FPos >= FIn.size())
                return Fail(QStringLiteral("lone backslash"));
            const char d = FIn[FPos];
            if (std::isalpha(static_cast<unsigned char>(d))) {
                QByteArray name;
                while (FPos < FIn.size() && std::isalpha(static_cast<unsigned char>(FIn[FPos])))
                    name += FIn[FPos++];
                bool hasParam = false;
                int param = 0;
                bool negative = false;
                if (FPos < FIn.size() && FIn[FPos] == '-') {
                    negative = true;
                    ++FPos;
                }
                while (FPos < FIn.size() && std::isdigit(static_cast<unsigned char>(FIn[FPos]))) {
                    hasParam = true;
                    param = param * 10 + (FIn[FPos++] - '0');
                }
                if (negative && !hasParam)
                    return Fail(QStringLiteral("- without digits"));
                if (negative)
                    param = -param;
                if (FPos < FIn.size() && FIn[FPos] == ' ')
                    ++FPos; // the delimiter belongs to the word
                if (!Word(name, hasParam, param))
                    return false;
                continue;
            }
            ++FPos;
            if (d == '\\' || d == '{' || d == '}') {
                if (!Emit(QLatin1Char(d)))
                    return false;
            } else if (d == '\'') {
                if (FPos + 2 > FIn.size())
                    return Fail(QStringLiteral("short \\'"));
                bool ok = false;
                const int b = FIn.mid(FPos, 2).toInt(&ok, 16);
                FPos += 2;
                if (!ok)
                    return Fail(QStringLiteral("bad hex after \\'"));
                const char16_t u = (b >= 0x80 && b < 0xA0) ? High1252[b - 0x80] : char16_t(b);
                if (u == 0)
                    return Fail(QStringLiteral("byte %1 is undefined in Windows-1252").arg(b));
                if (!Emit(QChar(u)))
                    return false;
            } else if (d == '*') {
                if (!groupStart)
                    return Fail(QStringLiteral("\\* not at a group's start"));
                FStack.back().Dest = TDest::Skip;
            } else {
                return Fail(QStringLiteral("unknown control symbol \\%1").arg(QLatin1Char(d)));
            }
            continue;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E)
            return Fail(QStringLiteral("raw byte 0x%1 in the text").arg(u, 2, 16, QLatin1Char('0')));
        if (!Emit(QLatin1Char(c)))
            return false;
        ++FPos;
    }
    if (!ended)
        return Fail(QStringLiteral("the document's group is not closed"));
    return true;
}
} // namespace

bool ReadRtf(const QByteArray& Rtf, TRtfDocument& Doc, QString& Error)
{
    Doc = TRtfDocument();
    TReader reader(Rtf, Doc);
    const bool ok = reader.Run();
    Error = reader.Error();
    return ok;
}
