// Reports: print the output log, save it as RTF or as HTML, each with a dated header line.
#include "app/Main.h"
#include "ui_Main.h"

#include "controls/LinePrinter.h"
#include "controls/LogDocumentSource.h"
#include "controls/LogPane.h"
#include "report/ReportFile.h"
#include "report/RtfWriter.h"

#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>

namespace
{
std::unique_ptr<QPrinter> SystemDefaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

// The log's font in points, so that the paper shows it at the size the pane does.
QFont PrintFont(const TLogPane* Log)
{
    QFont f = Log->font();
    if (f.pixelSize() > 0)
        f.setPointSizeF(f.pixelSize() * 72.0 / (Log->logicalDpiY() > 0 ? Log->logicalDpiY() : 96));
    return f;
}

bool RunSaveDialog(TForm1& Form, TSaveDialog& Dialog)
{
    if (Form.Services().ExecuteSaveDialog)
        return Form.Services().ExecuteSaveDialog(&Form, Dialog);
    return Dialog.Execute(&Form);
}

// Shows the dialog with Filter; the chosen name, with Extension appended when it has
// none (in the dialog too), or empty when cancelled. The dialog proposes the last name
// with the extension of the report being saved, so Enter never writes one type over a
// file of the other, and it asks before it replaces an existing file.
QString ChooseReportFile(TForm1& Form, TSaveDialog& Dialog, QList<TFileFilter> Filter,
                         const QString& Extension)
{
    Dialog.Filter = std::move(Filter);
    Dialog.FilterIndex = 1;
    Dialog.DefaultExt = Extension.mid(1);
    Dialog.OverwritePrompt = true;
    if (!Dialog.FileName.isEmpty())
        Dialog.FileName = TSaveDialog::WithExtension(Dialog.FileName, Extension);
    if (!RunSaveDialog(Form, Dialog) || Dialog.FileName.isEmpty())
        return {};
    if (!TSaveDialog::HasExtension(Dialog.FileName))
        Dialog.FileName += Extension;
    return Dialog.FileName;
}

// Writes the log with the saved-on header as line 0; the header is there only while
// Write runs. Returns Write's error text, empty on success.
template <typename TWrite> QString SaveWithHeader(TLogPane* Log, TWrite Write)
{
    Log->InsertLine(ReportHeaderLine(SavedOnLead));
    std::string error;
    const bool saved = Write(TLogPaneSource(Log), error);
    Log->DeleteLine0();
    if (!saved && error.empty())
        error = "Unknown error";
    return saved ? QString() : QString::fromStdString(error);
}
} // namespace

void TForm1::BitBtn1Click()
{
    std::unique_ptr<QPrinter> printer =
        FServices.DefaultPrinter ? FServices.DefaultPrinter() : SystemDefaultPrinter();
    if (!printer) {
        ShowError(QStringLiteral("There is no default printer currently selected"));
        return;
    }
    TLinePrinter device(printer.get());
    if (!device.BeginDoc()) {
        ShowError(QStringLiteral("The printer could not start the document"));
        return;
    }
    device.SetFont(PrintFont(ui->Memo1));
    device.WriteLine(ReportHeaderLine(PrintedOnLead));
    device.WriteLine(QString());
    // Whole lines: the pane's 4096-character read-back limit would cut longer ones.
    const TLogPaneSource log(ui->Memo1);
    const int lines = log.LineCount();
    for (int i = 0; i < lines; ++i)
        device.WriteLine(QString::fromStdString(log.LineText(i)));
    if (!device.EndDoc())
        ShowError(QStringLiteral("The printer could not finish the document"));
}

void TForm1::Button1Click()
{
    const QString fileName =
        ChooseReportFile(*this, SaveDialog1,
                         {{QStringLiteral("(Rich File (*.rtf)"), QStringLiteral("*.rtf")},
                          {QStringLiteral("Any File (*.*)"), QStringLiteral("*.*")}},
                         QStringLiteral(".rtf"));
    if (fileName.isEmpty())
        return;
    const QString error = SaveWithHeader(ui->Memo1, [&](const TLogSource& Log, std::string& Error) {
        return TRtfWriter::SaveToFile(Log, QFile::encodeName(fileName).toStdString(), &Error);
    });
    if (!error.isEmpty())
        ShowError(error);
}

void TForm1::Button2Click()
{
    const QString fileName =
        ChooseReportFile(*this, SaveDialog1,
                         {{QStringLiteral("(HTML File (*.html)"), QStringLiteral("*.html")},
                          {QStringLiteral("Any File (*.*)"), QStringLiteral("*.*")}},
                         QStringLiteral(".html"));
    if (fileName.isEmpty())
        return;
    const QString error = SaveWithHeader(ui->Memo1, [&](const TLogSource& Log, std::string& Error) {
        return RichEditToHtml1->ConvertToHtml(Log, QFile::encodeName(fileName).toStdString(), &Error);
    });
    if (!error.isEmpty())
        ShowError(error);
}
