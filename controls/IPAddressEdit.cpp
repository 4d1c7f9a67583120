#include "controls/IPAddressEdit.h"

#include "net/Ipv4Text.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>
#include <QtEndian>
#include <algorithm>
#include <limits>

namespace
{
constexpr int FieldShift(int Field)
{
    return 24 - 8 * Field;
}

quint8 FieldOf(quint32 Address, int Field)
{
    return static_cast<quint8>(Address >> FieldShift(Field));
}

quint32 WithField(quint32 Address, int Field, quint8 Value)
{
    const quint32 mask = 0xFFu << FieldShift(Field);
    return (Address & ~mask) | (quint32(Value) << FieldShift(Field));
}

// Characters up to U+0020 count as blanks at either end of an address text.
QString TrimBlanks(const QString& Text)
{
    qsizetype first = 0;
    qsizetype last = Text.size();
    while (first < last && Text.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && Text.at(last - 1).unicode() <= 0x20)
        --last;
    return Text.mid(first, last - first);
}

// A field holds up to three digits and never a value above its maximum.
class TIPFieldValidator : public QValidator
{
  public:
    TIPFieldValidator(const TIPAddressEdit* Owner, int Index, QObject* parent)
        : QValidator(parent), FOwner(Owner), FIndex(Index)
    {
    }
    State validate(QString& Input, int&) const override
    {
        if (Input.isEmpty())
            return Acceptable;
        if (Input.size() > 3)
            return Invalid;
        int value = 0;
        for (QChar c : Input) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
            value = value * 10 + (c.unicode() - '0');
        }
        const TIPAddressRange range = FOwner->Range();
        if (value > range.Max(FIndex))
            return Invalid;
        return value < range.Min(FIndex) ? Intermediate : Acceptable;
    }

  private:
    const TIPAddressEdit* FOwner;
    int FIndex;
};
} // namespace

quint8 TIPAddressRange::Min(int Field) const
{
    switch (Field) {
    case 0:
        return Field1Min;
    case 1:
        return Field2Min;
    case 2:
        return Field3Min;
    default:
        return Field4Min;
    }
}

quint8 TIPAddressRange::Max(int Field) const
{
    switch (Field) {
    case 0:
        return Field1Max;
    case 1:
        return Field2Max;
    case 2:
        return Field3Max;
    default:
        return Field4Max;
    }
}

void TIPAddressRange::SetField(int Field, quint8 MinValue, quint8 MaxValue)
{
    switch (Field) {
    case 0:
        Field1Min = MinValue;
        Field1Max = MaxValue;
        break;
    case 1:
        Field2Min = MinValue;
        Field2Max = MaxValue;
        break;
    case 2:
        Field3Min = MinValue;
        Field3Max = MaxValue;
        break;
    default:
        Field4Min = MinValue;
        Field4Max = MaxValue;
        break;
    }
}

// ---------------------------------------------------------------------------------------
// TIPAddressField

TIPAddressField::TIPAddressField(TIPAddressEdit* Owner, int Index)
    : QLineEdit(Owner), FOwner(Owner), FIndex(Index)
{
    setObjectName(QStringLiteral("Field%1").arg(Index + 1));
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    setMaxLength(3);
    // Cancel the line edit's own inner margin: three digits need the whole narrow field.
    setTextMargins(-2, 0, -2, 0);
    // The control itself is the tab stop; it hands the focus to a field.
    setFocusPolicy(Qt::ClickFocus);
    setValidator(new TIPFieldValidator(Owner, Index, this));
    connect(this, &QLineEdit::textChanged, this, [this] { FOwner->FieldTextChanged(FIndex); });
}

int TIPAddressField::Value() const
{
    const QString t = text();
    return t.isEmpty() ? -1 : t.toInt();
}

void TIPAddressField::PasteClipboard()
{
    const QString pasted = QGuiApplication::clipboard()->text();
    // Digits alone go into this field as typed ones would (the validator judges them);
    // anything with a dot, a slash or a letter is taken only as a whole address.
    const QString bare = TrimBlanks(pasted);
    bool digitsOnly = !bare.isEmpty();
    for (QChar c : bare)
        digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (digitsOnly) {
        paste();
        return;
    }
    quint32 address = 0;
    if (!TIPAddressEdit::ReadPastedAddress(pasted, FOwner->Range(), address))
        return; // not an address typing could give: the fields stay as they are
    FOwner->SetAddress(address);
    FOwner->PushAddress(); // a blank field shows its number again even when the value is unchanged
    emit FOwner->OnChange();
}

void TIPAddressField::contextMenuEvent(QContextMenuEvent* Event)
{
    // The menu's Paste takes the same way as the key.
    // The line edit names its menu entries by text only; Paste is the one that shows
    // the paste key after its caption.
    const QString pasteKey =
        QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions())
        if (action->text().endsWith(pasteKey)) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &TIPAddressField::PasteClipboard);
        }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(Event->globalPos());
}

bool TIPAddressField::event(QEvent* Event)
{
    // Tab is claimed here, before the default handling moves the focus along the window's chain.
    if (Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            const bool backward = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            if (FOwner->HandleTab(FIndex, backward))
                return true;
        }
    }
    return QLineEdit::event(Event);
}

void TIPAddressField::keyPressEvent(QKeyEvent* Event)
{
    const bool plain = !(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const int last = TIPAddressEdit::FieldCount - 1;

    if (Event->matches(QKeySequence::Paste)) {
        PasteClipboard();
        return;
    }

    if (plain && Event->text() == QStringLiteral(".")) {
        if (!text().isEmpty() && !hasSelectedText() && FIndex < last)
            FOwner->MoveToField(FIndex + 1, true, Qt::OtherFocusReason);
        return;
    }
    if (plain && Event->key() == Qt::Key_Backspace && cursorPosition() == 0 && !hasSelectedText() &&
        FIndex > 0) {
        FOwner->MoveToField(FIndex - 1, false, Qt::OtherFocusReason);
        return;
    }
    if (Event->modifiers() == Qt::NoModifier && Event->key() == Qt::Key_Left && cursorPosition() == 0 &&
        !hasSelectedText() && FIndex > 0) {
        FOwner->MoveToField(FIndex - 1, false, Qt::OtherFocusReason);
        return;
    }
    if (Event->modifiers() == Qt::NoModifier && Event->key() == Qt::Key_Right &&
        cursorPosition() == text().size() && !hasSelectedText() && FIndex < last) {
        FOwner->MoveToField(FIndex + 1, false, Qt::OtherFocusReason);
        FOwner->Field(FIndex + 1)->setCursorPosition(0);
        return;
    }

    const QString before = text();
    QLineEdit::keyPressEvent(Event);
    // Three digits fill a field: the caret moves on to the next one.
    const QString typed = Event->text();
    const bool digit = typed.size() == 1 && typed.at(0).isDigit();
    if (digit && text() != before && text().size() == 3 && cursorPosition() == 3 && FIndex < last)
        FOwner->MoveToField(FIndex + 1, true, Qt::OtherFocusReason);
}

void TIPAddressField::focusInEvent(QFocusEvent* Event)
{
    QLineEdit::focusInEvent(Event);
    FOwner->FieldFocusIn(FIndex);
}

void TIPAddressField::focusOutEvent(QFocusEvent* Event)
{
    QLineEdit::focusOutEvent(Event);
    if (Event->reason() != Qt::PopupFocusReason)
        FOwner->FieldFocusOut(FIndex);
}

// ---------------------------------------------------------------------------------------
// TIPAddressEdit

TIPAddressEdit::TIPAddressEdit(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    FChanging = true;
    for (int i = 0; i < FieldCount; ++i)
        FEditControls[i] = new TIPAddressField(this, i);
    FEditControlCount = FieldCount;
    FChanging = false;
    PushAddress();
    UpdateColors();
    UpdateHeight();
    resize(DefaultWidth, height());
}

QString TIPAddressEdit::AddressToText(quint32 Value)
{
    return QString::fromStdString(DottedIpv4Text(qToBigEndian(Value)));
}

bool TIPAddressEdit::ReadPastedAddress(const QString& Text, const TIPAddressRange& Range, quint32& Address)
{
    QString rest = TrimBlanks(Text);
    // An address as the system report prints it, "192.168.1.23/24": the prefix length goes.
    if (const qsizetype slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
        const QString prefix = rest.mid(slash + 1);
        bool ok = false;
        const int length = prefix.toInt(&ok);
        if (prefix.isEmpty() || prefix.size() > 2 || !ok || length < 0 || length > 32 ||
            !std::all_of(prefix.begin(), prefix.end(), [](QChar c) { return c.isDigit(); }))
            return false;
        rest.truncate(slash);
    }
    const QStringList parts = rest.split(QLatin1Char('.'));
    if (parts.size() != FieldCount)
        return false;
    quint32 value = 0;
    for (int i = 0; i < FieldCount; ++i) {
        const QString& part = parts[i];
        if (part.isEmpty() || part.size() > 3)
            return false;
        int field = 0;
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            field = field * 10 + (c.unicode() - '0');
        }
        // The values typing refuses are refused here too.
        if (field < Range.Min(i) || field > Range.Max(i))
            return false;
        value = WithField(value, i, static_cast<quint8>(field));
    }
    Address = value;
    return true;
}

void TIPAddressEdit::ApplyText(const QString& Text)
{
    QString rest = TrimBlanks(Text);
    std::array<QString, FieldCount> parts;
    for (int i = 0; i < FieldCount - 1; ++i) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        if (dot < 0) {
            parts[i] = rest;
            rest.clear();
        } else {
            parts[i] = rest.left(dot);
            rest = rest.mid(dot + 1);
        }
    }
    parts[FieldCount - 1] = rest; // dots included: "4.5" reads as no integer
    for (int i = 0; i < FieldCount; ++i) {
        const auto value = static_cast<quint8>(DecimalInt32OrZero(parts[i].toStdString()) & 0xFF);
        if (value == FieldOf(FAddress, i))
            continue;
        if (value >= FRange.Min(i) && value <= FRange.Max(i))
            FAddress = WithField(FAddress, i, value);
    }
}

void TIPAddressEdit::SetText(const QString& Text)
{
    ApplyText(Text);
    // The fields always show four numbers after a write.
    PushAddress();
}

QString TIPAddressEdit::Text()
{
    const QString shown = EditorText();
    // Address follows what the fields show. The fields are left as they are, so an
    // empty field stays empty and a second read gives the same text.
    ApplyText(shown);
    return shown;
}

QString TIPAddressEdit::EditorText() const
{
    QStringList parts;
    for (int i = 0; i < FEditControlCount; ++i)
        parts.append(FEditControls[i]->text());
    return parts.join(QLatin1Char('.'));
}

quint32 TIPAddressEdit::EditorAddress() const
{
    quint32 value = 0;
    for (int i = 0; i < FEditControlCount; ++i)
        value = WithField(value, i, static_cast<quint8>(qMax(0, FEditControls[i]->Value())));
    return value;
}

void TIPAddressEdit::PushFieldText(int Index, const QString& Text)
{
    TIPAddressField* field = FEditControls[Index];
    if (field->text() == Text)
        return; // keeps the caret and selection of a field the user is in
    const bool was = FChanging;
    FChanging = true;
    field->setText(Text);
    FChanging = was;
}

void TIPAddressEdit::PushAddress()
{
    for (int i = 0; i < FEditControlCount; ++i)
        PushFieldText(i, QString::number(FieldOf(FAddress, i)));
}

void TIPAddressEdit::SetAddress(quint32 Value)
{
    if (Value == FAddress && !IsBlank())
        return;
    FAddress = Value;
    PushAddress();
}

void TIPAddressEdit::ClearAddress()
{
    for (int i = 0; i < FEditControlCount; ++i)
        PushFieldText(i, QString());
}

bool TIPAddressEdit::IsBlank() const
{
    for (int i = 0; i < FEditControlCount; ++i)
        if (!FEditControls[i]->text().isEmpty())
            return false;
    return true;
}

void TIPAddressEdit::SetAddressIsBlank(bool Blank)
{
    if (Blank)
        ClearAddress();
    else if (IsBlank())
        PushAddress();
}

void TIPAddressEdit::SetRange(const TIPAddressRange& Value)
{
    FRange = Value;
}

void TIPAddressEdit::FieldTextChanged(int Index)
{
    if (FChanging)
        return;
    FAddress = EditorAddress();
    FFieldEdited[Index] = true;
    emit OnChange();
}

void TIPAddressEdit::FieldFocusIn(int Index)
{
    FFieldEdited[Index] = false;
    update(); // the frame shows the focus of the control as a whole
}

void TIPAddressEdit::FieldFocusOut(int Index)
{
    if (FChanging)
        return;
    if (FFieldEdited[Index])
        FieldCompleted(Index);
    // Rebuilds the display from the stored value ("007" shows 7 once the field is left).
    if (!IsBlank())
        PushAddress();
    update();
}

void TIPAddressEdit::FieldCompleted(int Index)
{
    FFieldEdited[Index] = false;
    int value = FEditControls[Index]->Value();
    // Typing never goes above the maximum; a finished value below the minimum is raised to it.
    if (value >= 0 && value < FRange.Min(Index)) {
        value = FRange.Min(Index);
        PushFieldText(Index, QString::number(value));
        FAddress = WithField(FAddress, Index, static_cast<quint8>(value));
    }
    emit OnFieldChange(Index, value, FRange.Min(Index), FRange.Max(Index));
}

void TIPAddressEdit::MoveToField(int Index, bool SelectAll, Qt::FocusReason Reason)
{
    TIPAddressField* field = FEditControls[Index];
    field->setFocus(Reason);
    if (SelectAll)
        field->selectAll();
    else
        field->end(false);
}

bool TIPAddressEdit::HandleTab(int Index, bool Backward)
{
    if (!FTabThroughFields) {
        FocusNeighbourControl(!Backward);
        return true;
    }
    if (!Backward && Index < FieldCount - 1)
        MoveToField(Index + 1, true, Qt::TabFocusReason);
    else if (Backward && Index > 0)
        MoveToField(Index - 1, true, Qt::BacktabFocusReason);
    else
        FocusNeighbourControl(!Backward);
    return true;
}

void TIPAddressEdit::FocusNeighbourControl(bool Next)
{
    // Walk the window's focus chain from this control, skipping our own fields.
    QWidget* w = this;
    for (int guard = 0; guard < 100000; ++guard) {
        w = Next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == this)
            break;
        if (isAncestorOf(w) || w->window() != window())
            continue;
        QWidget* target = w->focusProxy() ? w->focusProxy() : w;
        if ((w->focusPolicy() & Qt::TabFocus) && target->isEnabled() && target->isVisible()) {
            target->setFocus(Next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void TIPAddressEdit::focusInEvent(QFocusEvent* Event)
{
    QWidget::focusInEvent(Event);
    // Shift+Tab from the next control lands on the last field; anything else on field 1.
    const int index = Event->reason() == Qt::BacktabFocusReason ? FieldCount - 1 : 0;
    MoveToField(index, true, Event->reason());
}

void TIPAddressEdit::UpdateColors()
{
    // Enabled: the window colour with window text, which the control inherits, so a new
    // system palette is followed. Disabled: button face with grey text.
    if (isEnabled()) {
        setPalette(QPalette());
        return;
    }
    const QPalette system = QGuiApplication::palette();
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, system.color(QPalette::Active, QPalette::Button));
        p.setColor(group, QPalette::Text, system.color(QPalette::Disabled, QPalette::Text));
    }
    setPalette(p);
}

void TIPAddressEdit::UpdateHeight()
{
    // The font's text height plus eight thin borders.
    setFixedHeight(QFontMetrics(font()).height() + 8 * ThinBorder);
    LayoutFields();
}

bool TIPAddressEdit::event(QEvent* Event)
{
    // The system colours changed: take the new window and text colours.
    if (Event->type() == QEvent::ApplicationPaletteChange) {
        UpdateColors();
        update();
    }
    return QWidget::event(Event);
}

void TIPAddressEdit::SetAccessibleCaption(const QString& Caption)
{
    setAccessibleName(Caption);
    setAccessibleDescription(toolTip());
    for (int i = 0; i < FieldCount; ++i) {
        FEditControls[i]->setAccessibleName(
            QStringLiteral("%1, part %2 of %3").arg(Caption).arg(i + 1).arg(FieldCount));
        FEditControls[i]->setAccessibleDescription(toolTip());
    }
}

void TIPAddressEdit::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    switch (Event->type()) {
    case QEvent::EnabledChange:
        UpdateColors();
        update();
        break;
    case QEvent::FontChange:
        UpdateHeight();
        break;
    default:
        break;
    }
}

QSize TIPAddressEdit::sizeHint() const
{
    return {DefaultWidth, QFontMetrics(font()).height() + 8 * ThinBorder};
}

QSize TIPAddressEdit::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return {4 * fm.horizontalAdvance(QStringLiteral("000")) + 3 * fm.horizontalAdvance(QLatin1Char('.')),
            fm.height() + 8 * ThinBorder};
}

void TIPAddressEdit::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    LayoutFields();
}

void TIPAddressEdit::LayoutFields()
{
    if (FEditControlCount == 0)
        return;
    const QFontMetrics fm(font());
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const QRect inner = rect().adjusted(frame, frame, -frame, -frame);
    const int gap = fm.horizontalAdvance(QLatin1Char('.')) + 2; // room for a dot, px
    const int fieldWidth = qMax(1, (inner.width() - (FieldCount - 1) * gap) / FieldCount);
    const int fieldHeight = qMin(inner.height(), fm.height() + 2);
    const int top = inner.top() + (inner.height() - fieldHeight) / 2;

    // Three digits must fit a field; a control too narrow for its font gets smaller digits.
    QFont fieldFont = font();
    const int needed = fm.horizontalAdvance(QStringLiteral("000"));
    if (needed > fieldWidth) {
        const qreal scale = qreal(fieldWidth) / needed;
        if (fieldFont.pixelSize() > 0)
            fieldFont.setPixelSize(qMax(6, int(fieldFont.pixelSize() * scale)));
        else
            fieldFont.setPointSizeF(qMax(5.0, fieldFont.pointSizeF() * scale));
    }
    for (int i = 0; i < FEditControlCount; ++i) {
        if (FEditControls[i]->font() != fieldFont ||
            FEditControls[i]->font().resolveMask() != fieldFont.resolveMask())
            FEditControls[i]->setFont(fieldFont);
        FEditControls[i]->setGeometry(inner.left() + i * (fieldWidth + gap), top, fieldWidth, fieldHeight);
    }
}

void TIPAddressEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    for (int i = 0; i < FEditControlCount; ++i)
        if (FEditControls[i]->hasFocus())
            frame.state |= QStyle::State_HasFocus;
    painter.fillRect(rect(), palette().color(QPalette::Base));
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);

    // The dots sit in the middle of the gap between two fields, level with the fields' text.
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(FEditControls[0]->font());
    for (int i = 0; i + 1 < FEditControlCount; ++i) {
        const QRect left = FEditControls[i]->geometry();
        const QRect right = FEditControls[i + 1]->geometry();
        const int middle = (left.right() + 1 + right.left()) / 2;
        const QRect dot(middle - right.height(), left.top(), 2 * right.height(), left.height());
        painter.drawText(dot, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("."));
    }
}
