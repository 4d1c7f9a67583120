// The RTF report of an arbitrary log reads back through the strict test reader with every
// paragraph's text, alignment, tab stops, and every character's style and font.
#include "FuzzLog.h"
#include "report/RtfWriter.h"
#include "support/RtfReader.h"

#include <algorithm>

namespace
{
// The text a paragraph should read back as: line breaks as LF, stray controls as the
// reader may have them (dropped or U+FFFD) removed on both sides.
QString Comparable(const QString& Text)
{
    QString out;
    for (QChar c : Text) {
        if (c == QChar(0x0A) || c == QChar(0x0B) || c == QChar(0x0D) || c == QChar::LineSeparator)
            out += QChar(0x0A);
        else if (!IsStrayControl(c) && c != QChar::ReplacementCharacter)
            out += c;
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TFuzzInput in(Data, Size);
    const TFuzzLog log(in);
    const QByteArray rtf = QByteArray::fromStdString(TRtfWriter::Write(log));
    for (char c : rtf)
        FUZZ_CHECK((c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n');

    TRtfDocument doc;
    QString error;
    if (!ReadRtf(rtf, doc, error)) {
        std::fprintf(stderr, "RTF does not read back: %s\n", qPrintable(error));
        FUZZ_CHECK(false);
    }
    // The empty position after a final break is no paragraph of its own.
    int count = log.ParagraphCount();
    if (count > 1 && log.Paragraph(count - 1).Runs.empty())
        --count;
    // A last paragraph without characters has no paragraph mark to read.
    if (doc.Paragraphs.size() == count - 1 && Comparable(Utf16Text(log.Paragraph(count - 1))).isEmpty() &&
        Utf16Text(log.Paragraph(count - 1)).indexOf(QChar::ReplacementCharacter) < 0)
        --count;
    FUZZ_CHECK(doc.Paragraphs.size() == count);
    static const char* const alignments[] = {"ql", "qr", "qc", "qj"};
    for (int p = 0; p < count; ++p) {
        const TLogParagraph para = log.Paragraph(p);
        const TRtfParagraph& read = doc.Paragraphs[p];
        FUZZ_CHECK(Comparable(read.Text()) == Comparable(Utf16Text(para)));
        FUZZ_CHECK(read.Alignment == QLatin1String(alignments[para.Alignment]));
        FUZZ_CHECK(size_t(read.TabsTwips.size()) == para.TabStopsPt.size());
        for (qsizetype t = 0; t < read.TabsTwips.size(); ++t)
            FUZZ_CHECK(read.TabsTwips[t] == qRound(para.TabStopsPt[size_t(t)] * 20));
        // Without stray controls every UTF-16 unit reads back as one character, carrying
        // its run's style and face.
        const QString text = Utf16Text(para);
        if (std::any_of(text.begin(), text.end(), IsStrayControl))
            continue;
        FUZZ_CHECK(read.Chars.size() == text.size());
        qsizetype at = 0;
        for (const TLogRun& run : para.Runs)
            for (qsizetype i = 0, units = Utf16Text(run.Text).size(); i < units; ++i) {
                const TRtfChar& rc = read.Chars[at++];
                FUZZ_CHECK(rc.Bold == bool(run.Attributes.Style & LogBold));
                FUZZ_CHECK(rc.Italic == bool(run.Attributes.Style & LogItalic));
                FUZZ_CHECK(rc.Underline == bool(run.Attributes.Style & LogUnderline));
                FUZZ_CHECK(rc.StrikeOut == bool(run.Attributes.Style & LogStrikeOut));
                FUZZ_CHECK(doc.Fonts.value(rc.Font) == QString::fromStdString(run.Attributes.FaceName));
            }
    }
    return 0;
}
