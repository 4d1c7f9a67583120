// The four-field address edit's text write: any text becomes four field values, and what
// the fields then show reads back as the same address.
#include "FuzzSupport.h"
#include "QtSupport.h"
#include "controls/IPAddressEdit.h"

#include <array>

namespace
{
// A signed 32-bit decimal integer after leading spaces; anything else counts as 0.
qint64 ReferenceInteger(const QString& Part)
{
    qsizetype i = 0;
    while (i < Part.size() && Part[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < Part.size() && (Part[i] == QLatin1Char('+') || Part[i] == QLatin1Char('-')))
        negative = Part[i++] == QLatin1Char('-');
    if (i == Part.size())
        return 0;
    qint64 v = 0;
    for (; i < Part.size(); ++i) {
        if (Part[i] < QLatin1Char('0') || Part[i] > QLatin1Char('9'))
            return 0;
        v = std::min<qint64>(v * 10 + (Part[i].unicode() - '0'), qint64(1) << 40);
    }
    if (negative)
        v = -v;
    return v < INT32_MIN || v > INT32_MAX ? 0 : v;
}

// Blanks (code <= 32) off both ends; three fields up to the first three dots, the rest
// (dots and all) the fourth; each field's integer taken modulo 256.
quint32 ReferenceAddress(const QString& Text)
{
    qsizetype first = 0, last = Text.size();
    while (first < last && Text[first].unicode() <= 0x20)
        ++first;
    while (last > first && Text[last - 1].unicode() <= 0x20)
        --last;
    QString rest = Text.mid(first, last - first);
    std::array<QString, 4> parts;
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        parts[i] = dot < 0 ? rest : rest.left(dot);
        rest = dot < 0 ? QString() : rest.mid(dot + 1);
    }
    parts[3] = rest;
    quint32 address = 0;
    for (const QString& p : parts)
        address = (address << 8) | quint32(ReferenceInteger(p) & 0xFF);
    return address;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    FuzzApplication();
    static TIPAddressEdit* edit = new TIPAddressEdit;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
    edit->SetText(text);
    const quint32 address = edit->Address();
    FUZZ_CHECK(address == ReferenceAddress(text));
    const QString shown = edit->Text();
    FUZZ_CHECK(shown == TIPAddressEdit::AddressToText(address));
    FUZZ_CHECK(edit->Address() == address);
    edit->SetText(shown);
    FUZZ_CHECK(edit->Address() == address && edit->Text() == shown);
    return 0;
}
