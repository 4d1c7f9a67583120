#pragma once
// The window's save-file dialog: a filter list with one entry selected, the file name
// kept between uses; by default no default extension and no question before replacing
// a file (the window's reports ask for both).
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

struct TFileFilter {
    QString Description; // shown to the user, e.g. "Any File (*.*)"
    QString Pattern;     // e.g. "*.*"
};

class TSaveDialog
{
  public:
    QList<TFileFilter> Filter;
    int FilterIndex = 1; // 1-based: the entry selected when the dialog opens
    QString FileName;    // the chosen file; shown again the next time
    QString DefaultExt;  // appended by the dialog to a name without one; none here
    bool OverwritePrompt = false;

    // Shows the desktop's save dialog modally; true with FileName set, false when cancelled.
    bool Execute(QWidget* Parent);
    // The entries as the file dialog takes them ("*.*" there means every file).
    QStringList NameFilters() const;
    // True when FileName has an extension: a "." after its last path separator.
    static bool HasExtension(const QString& FileName);
    // FileName with its extension (from the last "." of its file name on) replaced by
    // Extension (".html"), or with Extension appended when it has none.
    static QString WithExtension(const QString& FileName, const QString& Extension);
};
