#pragma once
// Four-field IPv4 address entry: four small digit fields with dots drawn between them.
// The rest of the program reads and writes it through Text(); Address holds the four
// field values, field 1 (leftmost) in bits 31-24.
#include <QLineEdit>
#include <QWidget>
#include <array>
#include <cstdint>

// The values each field may take.
struct TIPAddressRange {
    quint8 Field1Min = 0;
    quint8 Field1Max = 255;
    quint8 Field2Min = 0;
    quint8 Field2Max = 255;
    quint8 Field3Min = 0;
    quint8 Field3Max = 255;
    quint8 Field4Min = 0;
    quint8 Field4Max = 255;

    quint8 Min(int Field) const;
    quint8 Max(int Field) const;
    void SetField(int Field, quint8 MinValue, quint8 MaxValue);
    bool operator==(const TIPAddressRange&) const = default;
};

class TIPAddressEdit;

// One field: up to three digits, never above the field's maximum.
class TIPAddressField : public QLineEdit
{
    Q_OBJECT
  public:
    TIPAddressField(TIPAddressEdit* Owner, int Index);
    int Index() const { return FIndex; }
    // The field's value, -1 when it is empty.
    int Value() const;

    // Paste (key or menu): a whole dotted address fills all four fields, digits alone
    // go into this field as typed; anything else changes nothing.
    void PasteClipboard();

  protected:
    bool event(QEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;

  private:
    TIPAddressEdit* FOwner;
    int FIndex;
};

class TIPAddressEdit : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(uint Address READ Address WRITE SetAddress)
    Q_PROPERTY(bool AddressIsBlank READ IsBlank WRITE SetAddressIsBlank)
    Q_PROPERTY(bool TabThroughFields READ TabThroughFields WRITE SetTabThroughFields)
  public:
    static constexpr quint32 DefaultAddress = 0x7F000001; // 127.0.0.1
    static constexpr int DefaultWidth = 150;              // px
    static constexpr int ThinBorder = 1;                  // px, the thin border of a frame
    static constexpr int FieldCount = 4;

    explicit TIPAddressEdit(QWidget* parent = nullptr);

    // Text read: the fields' dotted text; Address is brought in line with it first.
    QString Text();
    // Text write: any text is taken; see ApplyText for how it becomes four fields.
    void SetText(const QString& Text);

    quint32 Address() const { return FAddress; }
    void SetAddress(quint32 Value);
    void ClearAddress();
    bool IsBlank() const;
    void SetAddressIsBlank(bool Blank);

    TIPAddressRange Range() const { return FRange; }
    void SetRange(const TIPAddressRange& Value);

    bool TabThroughFields() const { return FTabThroughFields; }
    void SetTabThroughFields(bool Value) { FTabThroughFields = Value; }

    TIPAddressField* Field(int Index) const { return FEditControls[Index]; }

    // Names the control for a screen reader (Caption, the label beside it) and each field
    // "Caption, part N of 4"; the tool tip becomes every field's description.
    void SetAccessibleCaption(const QString& Caption);

    // A pasted address: four dotted fields of one to three digits, each within Range,
    // blanks around the whole and an optional "/prefix length" (0-32) after it.
    static bool ReadPastedAddress(const QString& Text, const TIPAddressRange& Range, quint32& Address);

    // "%d.%d.%d.%d" of the four values of Value.
    static QString AddressToText(quint32 Value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void OnChange();
    // A field was completed (left after an edit, or filled up): its index 0-3, its
    // value (-1 when empty) and its range.
    void OnFieldChange(int Field, int Value, int MinValue, int MaxValue);

  protected:
    bool event(QEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

  private:
    friend class TIPAddressField;

    // Steps shared by Text read and write: trim, split into four parts, take the
    // low 8 bits of each, and store the ones that lie within their field's range.
    void ApplyText(const QString& Text);
    // What the fields show, as dotted text ("1..3.4" while field 2 is empty).
    QString EditorText() const;
    quint32 EditorAddress() const;
    void PushAddress();
    void PushFieldText(int Index, const QString& Text);

    // Notifications from the fields.
    void FieldTextChanged(int Index);
    void FieldFocusIn(int Index);
    void FieldFocusOut(int Index);
    void FieldCompleted(int Index);

    // Keyboard navigation between the fields and out of the control.
    void MoveToField(int Index, bool SelectAll, Qt::FocusReason Reason);
    void FocusNeighbourControl(bool Next);
    bool HandleTab(int Index, bool Backward);

    void UpdateColors();
    void UpdateHeight();
    void LayoutFields();

    quint32 FAddress = DefaultAddress;
    TIPAddressRange FRange;
    bool FTabThroughFields = true;
    bool FChanging = false; // set while we write to the fields ourselves
    std::array<TIPAddressField*, FieldCount> FEditControls{};
    int FEditControlCount = 0;
    std::array<bool, FieldCount> FFieldEdited{}; // edited since the field took the focus
};
