#include "controls/SaveDialog.h"

#include <QFileDialog>
#include <QFileInfo>

QStringList TSaveDialog::NameFilters() const
{
    QStringList out;
    for (const TFileFilter& f : Filter) {
        // The dialog hides the last "(...)" of each entry, so the description shows as given.
        const QString pattern = f.Pattern == QLatin1String("*.*") ? QStringLiteral("*") : f.Pattern;
        out << f.Description + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return out;
}

bool TSaveDialog::HasExtension(const QString& FileName)
{
    const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
    return FileName.indexOf(QLatin1Char('.'), slash + 1) >= 0;
}

QString TSaveDialog::WithExtension(const QString& FileName, const QString& Extension)
{
    const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts a hidden file's name, not an extension.
    if (dot > slash + 1)
        return FileName.left(dot) + Extension;
    return FileName + Extension;
}

bool TSaveDialog::Execute(QWidget* Parent)
{
    QFileDialog dialog(Parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !OverwritePrompt);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setDefaultSuffix(DefaultExt);
    const QStringList filters = NameFilters();
    dialog.setNameFilters(filters);
    if (FilterIndex >= 1 && FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[FilterIndex - 1]);
    if (!FileName.isEmpty()) {
        const QFileInfo info(FileName);
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().constFirst();
    // The dialog names the chosen entry as it shows it: the description alone.
    const QString chosen = dialog.selectedNameFilter();
    for (int i = 0; i < Filter.size(); ++i)
        if (chosen == filters[i] || chosen == Filter[i].Description)
            FilterIndex = i + 1;
    return true;
}
