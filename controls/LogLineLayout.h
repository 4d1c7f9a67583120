#pragma once
// The layout of a log pane that does not wrap: every paragraph is one line of one height,
// so a paragraph's place follows from its number and the document's size from the
// paragraph count. A paragraph's text is laid out (its own tab stops, its character
// formats, no wrapping) only when it is drawn, hit or asked for its rectangle; appending
// only measures the new lines' widths from cached character advances, so the horizontal
// scroll range reaches the end of the longest line before anyone has looked at it.
#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QList>
#include <QTextOption>
#include <array>
#include <vector>

class QTextFragment;
class QTextLayout;

class TLogLineLayout : public QAbstractTextDocumentLayout
{
    Q_OBJECT
  public:
    explicit TLogLineLayout(QTextDocument* Document);

    void draw(QPainter* Painter, const PaintContext& Context) override;
    int hitTest(const QPointF& Point, Qt::HitTestAccuracy Accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* Frame) const override;
    QRectF blockBoundingRect(const QTextBlock& Block) const override;

  protected:
    void documentChanged(int From, int CharsRemoved, int CharsAdded) override;

  private:
    // Advances of one character format's font: printable ASCII from a table, the rest
    // asked of the metrics.
    struct TAdvances {
        bool Made = false;
        QFont Font;
        std::array<qreal, 128> Ascii{};
    };
    // The tab stops of one block format, pixels.
    struct TStops {
        bool Made = false;
        QList<QTextOption::Tab> Tabs;
    };

    // Lays Block (paragraph Number) out when it is not laid out yet, and puts it at its
    // place; returns its layout.
    QTextLayout* LaidOut(const QTextBlock& Block, int Number) const;
    // The width of Block's text, pixels, from the cached advances.
    qreal Measure(const QTextBlock& Block, qreal TabDistance);
    const TAdvances& AdvancesFor(const QTextFragment& Fragment);
    const QList<QTextOption::Tab>& StopsFor(const QTextBlock& Block);
    qreal Top(int Number) const;
    void UpdateLineHeight(const QFont& Font);
    void SizeMayHaveChanged();
    // A paragraph laid out wider than measured widens the document after the paint.
    void Widen(qreal Width) const;

    int FBlockCount = 0;
    qreal FLineHeight = 0;            // pixels
    qreal FWidth = 0;                 // widest line measured, pixels, without margins
    QSizeF FReportedSize;             // the size last signalled
    QFont FDefaultFont;               // the document's font the caches were made for
    std::vector<TAdvances> FAdvances; // by character format number
    std::vector<TStops> FStops;       // by block format number
    mutable qreal FPendingWidth = 0;  // wider lines met while drawing, pixels
    mutable bool FWidenQueued = false;
};
