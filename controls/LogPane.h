#pragma once
// The window's rich-text panes (Memo1, the output log, and Memo2, the Information pane).
// The content is a sequence of lines; each character carries a colour and a weight,
// each paragraph its tab stops. A highlighted line is red, RGB (255, 0, 0), and bold.
#include <QColor>
#include <QList>
#include <QTextEdit>

class TRichEditStyleHookColor;

class TLogPane : public QTextEdit
{
    Q_OBJECT
    // Declared again so that the form's setting reaches setLineWrapMode below.
    Q_PROPERTY(LineWrapMode lineWrapMode READ lineWrapMode WRITE setLineWrapMode)
  public:
    // Block property holding a paragraph's tab stops in points (QList<qreal>).
    static constexpr int TabStopsPtProperty = QTextFormat::UserProperty + 1;
    static constexpr int MaxReadBackChars = 4096;

    // One line to append: its text and whether it is highlighted.
    struct TLine {
        QString Text;
        bool Highlighted = false;
    };

    explicit TLogPane(QWidget* parent = nullptr);

    // A pane that does not wrap (the output log) lays out its lines with TLogLineLayout:
    // one line per paragraph, laid out only when it is shown. A wrapping pane keeps the
    // text edit's own layout. Hides QTextEdit's function of the same name.
    void setLineWrapMode(LineWrapMode Mode);

    void ClearLog();
    void AppendLogLine(const QString& Text);
    void AppendHighlightedLogLine(const QString& Text);
    // The lines in order, each exactly as AppendLogLine or AppendHighlightedLogLine would
    // add it, in one edit of the document: the pane is laid out once for all of them.
    void AppendLines(const QList<TLine>& Lines);
    void SetLogTabStops(double FirstPt, double SecondPt);
    void SetLogText(const QString& Text);
    void ScrollLogToStart();
    void ShowCurrentItem(const QString& Text); // replaces line 0

    // Read-back.
    int LineCount() const;
    QString LineText(int Index) const;    // without its line break, at most 4096 characters
    void InsertLine(const QString& Text); // as new line 0, default attributes
    void DeleteLine0();
    // Tab stops of line Index in points (empty when none are set).
    QList<qreal> LineTabStops(int Index) const;

    static QColor HighlightColour() { return QColor(255, 0, 0); }
    QColor DefaultColour() const { return Qt::black; }
    QTextCharFormat DefaultFormat() const;
    QTextCharFormat HighlightFormat() const;

  private:
    QList<qreal> FTabStopsPt; // stops that appended paragraphs take, points
    TRichEditStyleHookColor* FHook;
};

// Keeps a pane's own colours (background, black text) under any style or palette:
// whenever the palette, style or enabled state changes it paints them back.
class TRichEditStyleHookColor : public QObject
{
    Q_OBJECT
  public:
    explicit TRichEditStyleHookColor(QTextEdit* AControl);
    void UpdateColors();

  protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

  private:
    QTextEdit* FControl;
    bool FUpdating = false;
};
