#pragma once
// One-line edit that takes a signed decimal integer. EditText is the value as entered
// (filtered); the edit shows the normalised integer once the focus has left it.
#include <QLineEdit>
#include <optional>

// The integer edit's text rules, apart from the widget.
// Whether Ch typed at Position into Current is taken: a character of CheckChars anywhere,
// a sign at the start while Current has none (or some text is selected), any control
// character (code below 32).
bool IntegerEditAccepts(QChar Ch, const QString& CheckChars, const QString& Current, int Position,
                        bool HasSelection);
// Each character judged against the text kept before it; those that fail are dropped.
QString IntegerEditFilter(const QString& Value, const QString& CheckChars);
// A signed 64-bit decimal integer (optional sign, digits only); nullopt for anything else.
std::optional<qint64> IntegerEditValue(const QString& Text);

class TValidateEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString EditText READ EditText WRITE SetEditText)
    Q_PROPERTY(QString CheckChars READ CheckChars WRITE SetCheckChars)
    Q_PROPERTY(QString DisplayPrefix READ DisplayPrefix WRITE SetDisplayPrefix)
    Q_PROPERTY(QString DisplaySuffix READ DisplaySuffix WRITE SetDisplaySuffix)
    Q_PROPERTY(bool AllowEmpty READ AllowEmpty WRITE SetAllowEmpty)
    Q_PROPERTY(bool ZeroEmpty READ ZeroEmpty WRITE SetZeroEmpty)
  public:
    // Integer is the one display format there is.
    enum class TDisplayFormat { dfInteger };

    explicit TValidateEdit(QWidget* parent = nullptr);

    TDisplayFormat DisplayFormat() const { return TDisplayFormat::dfInteger; }

    // What the edit shows.
    QString Text() const { return text(); }
    QString EditText() const { return FEditText; }
    // Strips the display decoration, filters, stores and shows the integer.
    void SetEditText(const QString& Value);

    QString CheckChars() const { return FCheckChars; }
    void SetCheckChars(const QString& Value) { FCheckChars = Value; }
    QString DisplayPrefix() const { return FDisplayPrefix; }
    void SetDisplayPrefix(const QString& Value);
    QString DisplaySuffix() const { return FDisplaySuffix; }
    void SetDisplaySuffix(const QString& Value);
    bool AllowEmpty() const { return FAllowEmpty; }
    void SetAllowEmpty(bool Value);
    bool ZeroEmpty() const { return FZeroEmpty; }
    void SetZeroEmpty(bool Value);

    // Whether a character typed at Position into Current is taken (HasSelection: some
    // text is selected, which the character replaces).
    bool CharAccepted(QChar Ch, const QString& Current, int Position, bool HasSelection) const;
    // Each character judged against the text kept before it; those that fail are dropped.
    QString FilterText(const QString& Value) const;
    // The text to show for the current EditText.
    QString DisplayText() const;

  public slots:
    // Pastes the clipboard at the caret, then filters the whole text into EditText.
    void Paste();

  signals:
    // A typed character the edit does not take (a letter in a number); it is dropped.
    void CharRefused(const QString& Typed);

  protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

  private:
    QString StripDecoration(const QString& Value) const;
    void UpdateDisplay();
    void ShownTextChanged();

    QString FEditText;
    QString FCheckChars = QStringLiteral("0123456789");
    QString FDisplayPrefix;
    QString FDisplaySuffix;
    bool FAllowEmpty = false;
    bool FZeroEmpty = false;
    bool FUpdating = false; // set while we write the shown text ourselves
};
