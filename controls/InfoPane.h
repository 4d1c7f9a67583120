#pragma once
// The Information pane (Memo2): a read-only rich-text pane that wraps its lines. Its
// first line shows the item the window is working on.
#include <QTextCharFormat>
#include <QTextEdit>

class TRichEditStyleHookColor;

class TInfoPane : public QTextEdit
{
    Q_OBJECT
  public:
    static constexpr int MaxReadBackChars = 4096;

    explicit TInfoPane(QWidget* parent = nullptr);

    void ClearLog();
    void ShowCurrentItem(const QString& Text); // replaces line 0

    int LineCount() const;
    QString LineText(int Index) const; // without its line break, at most 4096 characters

    QColor DefaultColour() const { return Qt::black; }
    QTextCharFormat DefaultFormat() const;

  private:
    TRichEditStyleHookColor* FHook;
};
