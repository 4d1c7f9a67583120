// The integer edit's text rules: what typing and pasting keep, and the value it shows.
#include "FuzzSupport.h"
#include "controls/ValidateEdit.h"

namespace
{
std::optional<qint64> ReferenceValue(const QString& Text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < Text.size() && (Text[i] == QLatin1Char('+') || Text[i] == QLatin1Char('-')))
        negative = Text[i++] == QLatin1Char('-');
    if (i == Text.size())
        return std::nullopt;
    __int128 v = 0;
    for (; i < Text.size(); ++i) {
        if (Text[i] < QLatin1Char('0') || Text[i] > QLatin1Char('9'))
            return std::nullopt;
        v = v * 10 + (Text[i].unicode() - '0');
        if (v > (__int128(1) << 64))
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v < std::numeric_limits<qint64>::min() || v > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return qint64(v);
}

bool IsSign(QChar C)
{
    return C == QLatin1Char('+') || C == QLatin1Char('-');
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TFuzzInput in(Data, Size);
    // Mostly the edit's own digits; now and then a set the input chooses.
    QString checkChars = QStringLiteral("0123456789");
    if (in.Byte() % 8 == 0)
        checkChars = QString::fromUtf8(in.Piece(16));
    const std::string_view bytes = in.Rest();
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));

    const QString kept = IntegerEditFilter(text, checkChars);
    // Filtering keeps a subsequence of the text, and filtering again changes nothing.
    qsizetype at = 0;
    for (QChar c : kept) {
        at = text.indexOf(c, at);
        FUZZ_CHECK(at >= 0);
        ++at;
    }
    FUZZ_CHECK(IntegerEditFilter(kept, checkChars) == kept);
    // Only taken characters stay: a sign only first (unless the set itself has one).
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const QChar c = kept[i];
        FUZZ_CHECK(c.unicode() < 32 || checkChars.contains(c) || (IsSign(c) && i == 0));
    }

    // The shown value reads exactly the decimal integers that fit in 64 bits.
    for (const QString& t : {text, kept}) {
        const auto value = IntegerEditValue(t);
        const auto reference = ReferenceValue(t);
        FUZZ_CHECK(value.has_value() == reference.has_value());
        FUZZ_CHECK(!value || *value == *reference);
        if (value)
            FUZZ_CHECK(IntegerEditValue(QString::number(*value)) == value);
    }
    return 0;
}
