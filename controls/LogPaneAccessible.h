#pragma once
// What a screen reader sees of the output log: a read-only, multi-line text whose lines,
// caret and selection it can read and move. The pane keeps its text itself, so it gives
// Qt's accessibility layer an interface of its own.
#include <QAccessibleWidget>

class TLogPane;

class TLogPaneAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
  public:
    explicit TLogPaneAccessible(TLogPane* Pane);

    // Makes Qt ask this class for every log pane; once is enough, more is harmless.
    static void Install();

    void* interface_cast(QAccessible::InterfaceType Type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text Kind) const override;

    // QAccessibleTextInterface
    void selection(int SelectionIndex, int* StartOffset, int* EndOffset) const override;
    int selectionCount() const override;
    void addSelection(int StartOffset, int EndOffset) override;
    void removeSelection(int SelectionIndex) override;
    void setSelection(int SelectionIndex, int StartOffset, int EndOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int Position) override;
    QString text(int StartOffset, int EndOffset) const override;
    QString textBeforeOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                             int* EndOffset) const override;
    QString textAfterOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                            int* EndOffset) const override;
    QString textAtOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                         int* EndOffset) const override;
    int characterCount() const override;
    QRect characterRect(int Offset) const override;
    int offsetAtPoint(const QPoint& Point) const override;
    void scrollToSubstring(int StartIndex, int EndIndex) override;
    QString attributes(int Offset, int* StartOffset, int* EndOffset) const override;

  private:
    TLogPane* Pane() const;
    // The piece of the given kind around Offset (start and end set), "" when there is none.
    QString Piece(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset, int* EndOffset) const;
};
