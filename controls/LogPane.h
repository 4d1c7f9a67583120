#pragma once
// The output log (Memo1): a read-only pane of lines that keeps up with a full port scan.
// It holds its text itself, in chunks that are filled once and never move, and a small
// record per paragraph (where its text is, its tab stops, whether it is highlighted), so
// appending a line costs the same at the millionth line as at the first and no append
// copies the lines before it. A highlighted
// line is red, RGB (255, 0, 0), and bold. Only the lines in view are laid out, when they
// are drawn; appending measures a new line's width from cached character advances so the
// horizontal scroll range reaches the end of the longest line.
//
// Paragraphs are what a rich-text pane has: a log whose last line ends with a line break
// has one more, empty paragraph after it, and an empty log is one empty paragraph.
#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextOption>
#include <QVariant>
#include <array>
#include <deque>
#include <vector>

class QMenu;
class QTextLayout;
class TRichEditStyleHookColor;

class TLogPane : public QAbstractScrollArea
{
    Q_OBJECT
  public:
    static constexpr int MaxReadBackChars = 4096;
    static constexpr int Margin = 4; // pixels around the text

    // One line to append: its text and whether it is highlighted.
    struct TLine {
        QString Text;
        bool Highlighted = false;
    };
    // A place in the text: a paragraph and a character offset in it.
    struct TTextPoint {
        int Line = 0;
        int Column = 0;
        auto operator<=>(const TTextPoint&) const = default;
    };

    explicit TLogPane(QWidget* parent = nullptr);
    ~TLogPane() override;

    void ClearLog();
    void AppendLogLine(const QString& Text);
    void AppendHighlightedLogLine(const QString& Text);
    // The lines in order, each exactly as AppendLogLine or AppendHighlightedLogLine would
    // add it; the view is brought up to date once for all of them.
    void AppendLines(const QList<TLine>& Lines);
    void SetLogTabStops(double FirstPt, double SecondPt);
    void SetLogText(const QString& Text);
    void ScrollLogToStart();
    void ShowCurrentItem(const QString& Text); // replaces line 0

    // Read-back by line: the empty paragraph after a final line break is no line.
    int LineCount() const;
    QString LineText(int Index) const;    // without its line break, at most 4096 characters
    void InsertLine(const QString& Text); // as new line 0, default attributes
    void DeleteLine0();
    // Tab stops of line Index in points (empty when none are set).
    QList<qreal> LineTabStops(int Index) const;
    bool LineHighlighted(int Index) const;

    // Read-back by paragraph, for the reports.
    int ParagraphCount() const { return int(FParagraphs.size()); }
    QString ParagraphText(int Index) const;
    bool ParagraphHighlighted(int Index) const;    // its text
    bool ParagraphEndHighlighted(int Index) const; // its end (what an empty line carries)
    QList<qreal> ParagraphTabStops(int Index) const;
    int ParagraphLength(int Index) const;

    // The text as one string of paragraphs joined by line breaks, as a screen reader reads
    // it: the offset of a place in it and back. Lines appended keep the offsets of the lines
    // before them; the starts are worked out once, when first asked for.
    int CharacterCount() const;
    int OffsetOf(TTextPoint Point) const;
    TTextPoint PointOfOffset(int Offset) const;

    static QColor HighlightColour() { return QColor(255, 0, 0); }
    QColor DefaultColour() const { return Qt::black; }
    QTextCharFormat DefaultFormat() const;
    QTextCharFormat HighlightFormat() const;

    // Selection, as the mouse and the keyboard make it. The caret is not drawn: the pane
    // is read-only.
    bool HasSelection() const { return FAnchor != FCaret; }
    TTextPoint Caret() const { return FCaret; }
    TTextPoint Anchor() const { return FAnchor; }
    // Selects from Anchor to Caret (both clamped to the text) and scrolls the caret into view.
    void Select(TTextPoint Anchor, TTextPoint Caret);
    QString SelectedText() const;
    void SelectAll();
    void Copy() const;
    // The pane's context menu: "Copy" and "Select All".
    QMenu* CreateContextMenu(QWidget* Parent);

    // Geometry, in viewport pixels.
    int LineHeight() const { return FLineHeight; }
    QRect CharRect(TTextPoint Point) const;
    TTextPoint PointAt(QPoint ViewportPoint) const;

    // Where the caret is, for a context menu opened from the keyboard.
    QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;

  protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;

  private:
    struct TParagraph {
        int Chunk = 0; // where its text is: FChunks[Chunk] from Offset
        int Offset = 0;
        int Length = 0;
        int Stops = -1; // index into FStopSets, -1 none
        bool Highlighted = false;
        bool EndHighlighted = false;
    };
    // Advances of one font: printable ASCII from a table, the rest asked of the metrics.
    struct TAdvances {
        QFont Font;
        std::array<qreal, 128> Ascii{};
    };

    static constexpr qsizetype ChunkChars = 1 << 16;

    QStringView TextOf(const TParagraph& P) const
    {
        return P.Length == 0 ? QStringView() : QStringView(FChunks[size_t(P.Chunk)]).mid(P.Offset, P.Length);
    }
    // Keeps Text as P's text.
    void Store(TParagraph& P, QStringView Text);
    // Gives P's text back where it is the last text stored.
    void Release(const TParagraph& P);
    // Appends a paragraph made of Text.
    void PushParagraph(QStringView Text, int Stops, bool Highlighted, bool EndHighlighted);
    // Gives the last paragraph, which is empty, the text Text.
    void FillLastParagraph(QStringView Text, bool Highlighted);
    // Paragraph 0's text replaced by Parts (at least one) in plain text, a paragraph each.
    void ReplaceFirst(const QStringList& Parts);
    void Reset();
    int CurrentStops();                              // the stop set appended paragraphs take
    QList<QTextOption::Tab> TabsOf(int Stops) const; // pixels
    qreal Measure(const TParagraph& P) const;
    void MeasureFonts();
    void RemeasureAll();
    void UpdateScrollBars();
    // Repaints paragraphs First.. (to the end) where they are in view.
    void ChangedFrom(int First);
    // A layout of paragraph Index, placed at its place in the viewport.
    void LayOut(QTextLayout& Layout, int Index) const;
    int TopOf(int Index) const; // viewport y
    void SetSelection(TTextPoint Anchor, TTextPoint Caret);
    void EnsureVisible(TTextPoint Point);
    TTextPoint Clamped(TTextPoint Point) const;
    TTextPoint WordStart(TTextPoint Point) const;
    TTextPoint WordEnd(TTextPoint Point) const;
    void CopyTo(int Mode) const; // a QClipboard::Mode
    // Tells an assistive technology that the caret or the selection moved, or text came.
    void NotifySelection();
    void NotifyInserted(int FirstParagraph);
    void ForgetStarts() { FStarts.clear(); }

    std::vector<QString> FChunks;        // the paragraphs' texts, each chunk filled once
    std::deque<TParagraph> FParagraphs;  // never empty
    std::vector<QList<qreal>> FStopSets; // tab stop sets in points
    QList<qreal> FTabStopsPt;            // stops that appended paragraphs take, points
    int FTabStopsIndex = -1;             // FTabStopsPt's index in FStopSets, -1 none yet
    TAdvances FPlain, FBold;             // advances of the plain and the highlight font
    int FLineHeight = 1;                 // pixels
    qreal FWidth = 0;                    // widest paragraph measured, pixels
    TTextPoint FAnchor, FCaret;
    bool FSelecting = false; // a mouse button is down
    // Where and when the last double click was: a third click there selects the line.
    QPoint FDoubleClickAt;
    qint64 FDoubleClickMs = -1; // ms since the epoch, -1 none
    // Offsets of the paragraphs' starts in the joined text, as far as they are known.
    mutable std::vector<int> FStarts;
    TRichEditStyleHookColor* FHook;
};

// Keeps a pane's own colours (background, black text) under any style or palette:
// whenever the palette, style or enabled state changes it paints them back.
class TRichEditStyleHookColor : public QObject
{
    Q_OBJECT
  public:
    explicit TRichEditStyleHookColor(QWidget* AControl);
    void UpdateColors();

  protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

  private:
    QWidget* FControl;
    bool FUpdating = false;
};
