#include "controls/ValidateEdit.h"

#include "net/Ipv4Text.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <limits>
#include <memory>
#include <optional>

namespace
{
bool IsSign(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('-');
}

} // namespace

std::optional<qint64> IntegerEditValue(const QString& Text)
{
    return DecimalInt64(Text.toStdString());
}

bool IntegerEditAccepts(QChar Ch, const QString& CheckChars, const QString& Current, int Position,
                        bool HasSelection)
{
    if (Ch.unicode() < 32)
        return true; // backspace and the clipboard shortcuts
    if (CheckChars.contains(Ch))
        return true;
    if (IsSign(Ch) && Position == 0) {
        const bool hasSign = Current.contains(QLatin1Char('+')) || Current.contains(QLatin1Char('-'));
        return !hasSign || HasSelection;
    }
    return false;
}

QString IntegerEditFilter(const QString& Value, const QString& CheckChars)
{
    QString kept;
    kept.reserve(Value.size());
    for (QChar c : Value)
        if (IntegerEditAccepts(c, CheckChars, kept, static_cast<int>(kept.size()), false))
            kept.append(c);
    return kept;
}

TValidateEdit::TValidateEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Only digits and a sign make sense here; no input method composes text into it.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(this, &QLineEdit::textChanged, this, &TValidateEdit::ShownTextChanged);
    SetEditText(QString());
}

bool TValidateEdit::CharAccepted(QChar Ch, const QString& Current, int Position, bool HasSelection) const
{
    return IntegerEditAccepts(Ch, FCheckChars, Current, Position, HasSelection);
}

QString TValidateEdit::FilterText(const QString& Value) const
{
    return IntegerEditFilter(Value, FCheckChars);
}

QString TValidateEdit::StripDecoration(const QString& Value) const
{
    QString s = Value;
    if (!FDisplayPrefix.isEmpty() && s.startsWith(FDisplayPrefix))
        s.remove(0, FDisplayPrefix.size());
    if (!FDisplaySuffix.isEmpty() && s.endsWith(FDisplaySuffix))
        s.chop(FDisplaySuffix.size());
    const QString currency = locale().currencySymbol(QLocale::CurrencySymbol);
    if (!currency.isEmpty()) {
        if (s.startsWith(currency))
            s.remove(0, currency.size());
        if (s.endsWith(currency))
            s.chop(currency.size());
    }
    return s;
}

QString TValidateEdit::DisplayText() const
{
    if (FEditText.isEmpty() && FAllowEmpty)
        return QString();
    const qint64 value = IntegerEditValue(FEditText).value_or(0);
    if (value == 0 && FZeroEmpty)
        return QString();
    return FDisplayPrefix + QString::number(value) + FDisplaySuffix;
}

void TValidateEdit::UpdateDisplay()
{
    const QString shown = DisplayText();
    if (shown == text())
        return;
    FUpdating = true;
    setText(shown);
    FUpdating = false;
}

void TValidateEdit::SetEditText(const QString& Value)
{
    FEditText = FilterText(StripDecoration(Value));
    UpdateDisplay();
}

void TValidateEdit::SetDisplayPrefix(const QString& Value)
{
    FDisplayPrefix = Value;
    UpdateDisplay();
}

void TValidateEdit::SetDisplaySuffix(const QString& Value)
{
    FDisplaySuffix = Value;
    UpdateDisplay();
}

void TValidateEdit::SetAllowEmpty(bool Value)
{
    FAllowEmpty = Value;
    UpdateDisplay();
}

void TValidateEdit::SetZeroEmpty(bool Value)
{
    FZeroEmpty = Value;
    UpdateDisplay();
}

void TValidateEdit::ShownTextChanged()
{
    // What the user types is kept as entered; it is normalised when the focus leaves.
    if (!FUpdating)
        FEditText = StripDecoration(text());
}

void TValidateEdit::Paste()
{
    if (isReadOnly())
        return;
    QLineEdit::paste();
    SetEditText(text());
}

void TValidateEdit::keyPressEvent(QKeyEvent* Event)
{
    if (Event->matches(QKeySequence::Paste)) {
        Paste();
        Event->accept();
        return;
    }
    const QString typed = Event->text();
    const bool shortcut = Event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (!typed.isEmpty() && !shortcut) {
        const int position = hasSelectedText() ? selectionStart() : cursorPosition();
        for (QChar c : typed)
            if (!CharAccepted(c, text(), position, hasSelectedText())) {
                Event->accept(); // dropped
                emit CharRefused(typed);
                return;
            }
    }
    QLineEdit::keyPressEvent(Event);
}

void TValidateEdit::focusInEvent(QFocusEvent* Event)
{
    QLineEdit::focusInEvent(Event);
    UpdateDisplay();
}

void TValidateEdit::focusOutEvent(QFocusEvent* Event)
{
    QLineEdit::focusOutEvent(Event);
    // A context menu opening on the edit is no leaving of it.
    if (Event->reason() != Qt::PopupFocusReason)
        SetEditText(text());
}

void TValidateEdit::contextMenuEvent(QContextMenuEvent* Event)
{
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // The menu's Paste goes through the same filter as Ctrl+V. The action is known by its
    // caption, which the line edit builds from the same translated text.
    const QString pasteCaption = QLineEdit::tr("&Paste");
    for (QAction* action : menu->actions())
        if (action->objectName() == QStringLiteral("edit-paste") || action->text().startsWith(pasteCaption)) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &TValidateEdit::Paste);
            break;
        }
    menu->exec(Event->globalPos());
}

void TValidateEdit::mouseReleaseEvent(QMouseEvent* Event)
{
    // The middle button pastes the selection clipboard: filter it like any paste.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (Event->button() == Qt::MiddleButton && clipboard->supportsSelection() && !isReadOnly()) {
        deselect();
        insert(clipboard->text(QClipboard::Selection));
        SetEditText(text());
        Event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(Event);
}

void TValidateEdit::dropEvent(QDropEvent* Event)
{
    QLineEdit::dropEvent(Event);
    SetEditText(text());
}
