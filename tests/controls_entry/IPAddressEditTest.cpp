#include "controls/IPAddressEdit.h"
#include "EntryFixture.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>

namespace
{
struct TTextCase {
    const char* Written;
    const char* Shown;
    quint32 Address;
};

QString Fields(TIPAddressEdit& Edit)
{
    QStringList parts;
    for (int i = 0; i < TIPAddressEdit::FieldCount; ++i)
        parts.append(Edit.Field(i)->text());
    return parts.join(QLatin1Char('|'));
}

// Types each character into whichever widget has the focus at that moment.
void Type(const QString& Text)
{
    for (QChar c : Text)
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
}
} // namespace

TEST(IPAddressEdit, TextWriteTakesAnyTextAndAlwaysShowsFourNumbers)
{
    const TTextCase cases[] = {
        {"192.168.1.10", "192.168.1.10", 3232235786u},
        {"", "0.0.0.0", 0},
        {" 8.8.8.8 ", "8.8.8.8", 0x08080808},
        {"\t\r\n8.8.4.4\x01", "8.8.4.4", 0x08080404},
        {"1.2.3", "1.2.3.0", 0x01020300},
        {"1.2.3.4.5", "1.2.3.0", 0x01020300}, // the last part "4.5" is no integer
        {"10.0.0.300", "10.0.0.44", 0x0A00002C},
        {"256.1.1.1", "0.1.1.1", 0x00010101},
        {"a.b.c.d", "0.0.0.0", 0},
        {"-1", "255.0.0.0", 0xFF000000},
        {"+7.0.0.-2", "7.0.0.254", 0x070000FE},
        {"99999999999.1.1.1", "0.1.1.1", 0x00010101}, // beyond 32 bits reads as no integer
        {"1.2", "1.2.0.0", 0x01020000},
        {"...", "0.0.0.0", 0},
        {"010.001.000.007", "10.1.0.7", 0x0A010007},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Written);
        TIPAddressEdit edit;
        edit.SetText(QString::fromLatin1(c.Written));
        EXPECT_EQ(edit.Text(), QString::fromLatin1(c.Shown));
        EXPECT_EQ(edit.Address(), c.Address);
        EXPECT_FALSE(edit.IsBlank());
    }
}

TEST(IPAddressEdit, NewControlShowsLoopbackAtItsDefaultSize)
{
    TIPAddressEdit edit;
    EXPECT_EQ(edit.Address(), 0x7F000001u);
    EXPECT_EQ(edit.Text(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(edit.IsBlank());
    EXPECT_TRUE(edit.TabThroughFields());
    EXPECT_EQ(edit.width(), 150);
    EXPECT_EQ(edit.height(), QFontMetrics(edit.font()).height() + 8);

    // The height follows the font.
    QFont big = edit.font();
    big.setPixelSize(30);
    edit.setFont(big);
    EXPECT_EQ(edit.height(), QFontMetrics(big).height() + 8);
    EXPECT_GT(edit.height(), 30);
}

TEST(IPAddressEdit, ThreeDigitsFitEveryFieldOfANarrowControl)
{
    TEntryWindow<TIPAddressEdit> w;
    TIPAddressEdit& edit = *w.Control;
    QFont big = edit.font();
    big.setBold(true);
    big.setPixelSize(18);
    edit.setFont(big);
    edit.setFixedWidth(118);
    QCoreApplication::processEvents();
    edit.SetText(QStringLiteral("255.255.255.255"));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        TIPAddressField* field = edit.Field(i);
        EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), field->width());
        EXPECT_GT(field->width(), 0);
    }
    EXPECT_EQ(edit.height(), QFontMetrics(big).height() + 8);
}

TEST(IPAddressEdit, ValuesOutsideAFieldsRangeAreIgnoredOnWrite)
{
    TIPAddressEdit edit;
    TIPAddressRange range;
    range.SetField(0, 1, 223);
    range.SetField(3, 1, 254);
    edit.SetRange(range);
    edit.SetText(QStringLiteral("10.20.30.40"));
    edit.SetText(QStringLiteral("0.21.31.255")); // fields 1 and 4 keep their values
    EXPECT_EQ(edit.Text(), QStringLiteral("10.21.31.40"));
    edit.SetText(QStringLiteral("224.22.32.0"));
    EXPECT_EQ(edit.Text(), QStringLiteral("10.22.32.40"));
    EXPECT_EQ(edit.Address(), 0x0A162028u);
}

TEST(IPAddressEdit, AddressWriteOnBlankControlFillsTheFieldsEvenWithTheSameValue)
{
    TIPAddressEdit edit;
    edit.ClearAddress();
    EXPECT_TRUE(edit.IsBlank());
    EXPECT_EQ(Fields(edit), QStringLiteral("|||"));
    edit.SetAddress(0x7F000001); // the value it already holds
    EXPECT_FALSE(edit.IsBlank());
    EXPECT_EQ(Fields(edit), QStringLiteral("127|0|0|1"));

    // Not blank: writing the value held changes nothing, not even a field left empty.
    edit.Field(1)->clear();
    EXPECT_FALSE(edit.IsBlank());
    edit.SetAddress(0x7F000001);
    EXPECT_EQ(Fields(edit), QStringLiteral("127||0|1"));
    edit.SetAddress(0x7F000002);
    EXPECT_EQ(Fields(edit), QStringLiteral("127|0|0|2"));

    // Text write leaves the blank state too.
    edit.ClearAddress();
    edit.SetText(QStringLiteral("127.0.0.2"));
    EXPECT_EQ(Fields(edit), QStringLiteral("127|0|0|2"));
}

TEST(IPAddressEdit, ReadingABlankOrPartlyEmptyControlLeavesItsFieldsAlone)
{
    TIPAddressEdit edit;
    edit.ClearAddress();
    EXPECT_EQ(edit.Text(), QStringLiteral("..."));
    EXPECT_EQ(edit.Text(), QStringLiteral("..."));
    EXPECT_TRUE(edit.IsBlank());

    edit.SetText(QStringLiteral("10.1.2.3"));
    edit.Field(2)->clear();
    EXPECT_EQ(edit.Text(), QStringLiteral("10.1..3"));
    EXPECT_EQ(edit.Address(), 0x0A010003u);
    EXPECT_EQ(edit.Text(), QStringLiteral("10.1..3"));
}

TEST(IPAddressEdit, TypingFollowsTheFieldRules)
{
    TEntryWindow<TIPAddressEdit> w;
    ASSERT_TRUE(w.Active);
    TIPAddressEdit& edit = *w.Control;
    QSignalSpy changed(&edit, &TIPAddressEdit::OnChange);
    edit.ClearAddress();
    edit.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(edit.Field(0)->hasFocus());

    // Three digits move on; a dot moves on after fewer; letters and a fourth digit are dropped.
    Type(QStringLiteral("192"));
    EXPECT_TRUE(edit.Field(1)->hasFocus());
    Type(QStringLiteral("1x6.8"));
    EXPECT_EQ(edit.Field(1)->text(), QStringLiteral("16"));
    EXPECT_EQ(edit.Field(2)->text(), QStringLiteral("8"));
    EXPECT_TRUE(edit.Field(2)->hasFocus());
    Type(QStringLiteral(".10"));
    EXPECT_EQ(edit.Text(), QStringLiteral("192.16.8.10"));
    EXPECT_EQ(edit.Address(), 0xC010080Au);
    EXPECT_GT(changed.count(), 0);

    // A value above 255 is not taken: "256" stays "25", and the caret stays in the field.
    edit.Field(3)->selectAll();
    QTest::keyClicks(edit.Field(3), QStringLiteral("256"));
    EXPECT_EQ(edit.Field(3)->text(), QStringLiteral("25"));
    EXPECT_TRUE(edit.Field(3)->hasFocus());
    EXPECT_EQ(edit.Address(), 0xC0100819u);

    // A dot in an empty field does not move on.
    edit.Field(3)->clear();
    QTest::keyClicks(edit.Field(3), QStringLiteral(".."));
    EXPECT_TRUE(edit.Field(3)->hasFocus());
    EXPECT_EQ(edit.Field(3)->text(), QString());

    // Backspace at the start of a field goes back to the end of the previous one.
    QTest::keyClick(edit.Field(3), Qt::Key_Backspace);
    ASSERT_TRUE(edit.Field(2)->hasFocus());
    EXPECT_EQ(edit.Field(2)->cursorPosition(), 1);
    QTest::keyClick(edit.Field(2), Qt::Key_Backspace);
    EXPECT_EQ(edit.Field(2)->text(), QString());
}

TEST(IPAddressEdit, LeadingZerosAreDroppedOnceTheFieldIsLeft)
{
    TEntryWindow<TIPAddressEdit> w;
    ASSERT_TRUE(w.Active);
    TIPAddressEdit& edit = *w.Control;
    QSignalSpy completed(&edit, &TIPAddressEdit::OnFieldChange);
    edit.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(edit.Field(0)->hasFocus());
    Type(QStringLiteral("010"));
    ASSERT_TRUE(edit.Field(1)->hasFocus());
    EXPECT_EQ(edit.Field(0)->text(), QStringLiteral("10"));
    EXPECT_EQ(edit.Text(), QStringLiteral("10.0.0.1"));
    ASSERT_EQ(completed.count(), 1);
    EXPECT_EQ(completed.at(0).at(0).toInt(), 0);
    EXPECT_EQ(completed.at(0).at(1).toInt(), 10);
    EXPECT_EQ(completed.at(0).at(3).toInt(), 255);

    // A field left empty while others hold numbers shows the stored 0 again.
    edit.Field(1)->clear();
    w.After->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(edit.Text(), QStringLiteral("10.0.0.1"));
}

TEST(IPAddressEdit, TabMovesThroughTheFieldsThenToTheNeighbours)
{
    TEntryWindow<TIPAddressEdit> w;
    ASSERT_TRUE(w.Active);
    TIPAddressEdit& edit = *w.Control;
    edit.SetText(QStringLiteral("10.20.30.40"));
    w.Before->setFocus(Qt::OtherFocusReason);

    QTest::keyClick(w.Before, Qt::Key_Tab);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(edit.Field(i)->hasFocus());
        EXPECT_EQ(edit.Field(i)->selectedText(), edit.Field(i)->text()); // whole content selected
        QTest::keyClick(edit.Field(i), Qt::Key_Tab);
    }
    EXPECT_TRUE(w.After->hasFocus());

    QTest::keyClick(w.After, Qt::Key_Backtab, Qt::ShiftModifier);
    for (int i = 3; i >= 0; --i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(edit.Field(i)->hasFocus());
        EXPECT_EQ(edit.Field(i)->selectedText(), edit.Field(i)->text());
        QTest::keyClick(edit.Field(i), Qt::Key_Tab, Qt::ShiftModifier);
    }
    EXPECT_TRUE(w.Before->hasFocus());

    // Typing over a field reached by Tab replaces it.
    QTest::keyClick(w.Before, Qt::Key_Tab);
    QTest::keyClick(edit.Field(0), Qt::Key_Tab);
    QTest::keyClicks(edit.Field(1), QStringLiteral("99"));
    EXPECT_EQ(edit.Text(), QStringLiteral("10.99.30.40"));

    // Without tabbing through the fields, Tab leaves the control from any field.
    edit.SetTabThroughFields(false);
    edit.Field(1)->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(edit.Field(1), Qt::Key_Tab);
    EXPECT_TRUE(w.After->hasFocus());
    edit.Field(2)->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(edit.Field(2), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(w.Before->hasFocus());
}

TEST(IPAddressEdit, ClickingAFieldEditsIt)
{
    TEntryWindow<TIPAddressEdit> w;
    ASSERT_TRUE(w.Active);
    TIPAddressEdit& edit = *w.Control;
    edit.SetText(QStringLiteral("10.20.30.40"));
    TIPAddressField* last = edit.Field(3);
    QTest::mouseClick(last, Qt::LeftButton, {}, last->rect().center());
    ASSERT_TRUE(last->hasFocus());
    last->selectAll();
    QTest::keyClicks(last, QStringLiteral("7"));
    EXPECT_EQ(edit.Text(), QStringLiteral("10.20.30.7"));
    EXPECT_EQ(edit.Address(), 0x0A141E07u);
}

TEST(IPAddressEdit, PastingAWholeAddressFillsAllFields)
{
    TEntryWindow<TIPAddressEdit> w;
    ASSERT_TRUE(w.Active);
    TIPAddressEdit& edit = *w.Control;
    QSignalSpy changed(&edit, &TIPAddressEdit::OnChange);
    QGuiApplication::clipboard()->setText(QStringLiteral(" 172.16.5.4\n"));
    edit.Field(2)->setFocus(Qt::MouseFocusReason);
    QTest::keySequence(edit.Field(2), QKeySequence::Paste);
    EXPECT_EQ(edit.Text(), QStringLiteral("172.16.5.4"));
    EXPECT_EQ(changed.count(), 1);

    // A pasted value that is no field value is refused like typing.
    QGuiApplication::clipboard()->setText(QStringLiteral("300"));
    edit.Field(2)->selectAll();
    QTest::keySequence(edit.Field(2), QKeySequence::Paste);
    EXPECT_EQ(edit.Field(2)->text(), QStringLiteral("5"));
}

// A paste agrees with typing: only an address whose every field could have been typed
// fills the fields (blanks around it and the report's "/prefix" after it are dropped);
// anything else leaves them as they were, while the programmatic write keeps its own rules.
TEST(IPAddressEdit, PasteTakesOnlyAnAddressTypingCouldGive)
{
    TEntryWindow<TIPAddressEdit> w;
    ASSERT_TRUE(w.Active);
    TIPAddressEdit& edit = *w.Control;
    struct TCase {
        const char* Clipboard;
        const char* After; // the fields' text after the paste; start is 10.9.8.7
    };
    const TCase cases[] = {
        {"192.168.1.23/24", "192.168.1.23"},
        {"\t 172.16.0.1/8 \n", "172.16.0.1"},
        {"010.001.2.3", "10.1.2.3"},
        {"10.1.2.300", "10.9.8.7"},
        {"192.168.1.23/33", "10.9.8.7"},
        {"192.168.1.23/", "10.9.8.7"},
        {"192.168.1.23/24/1", "10.9.8.7"},
        {"printer.example.org", "10.9.8.7"},
        {"10.1.2", "10.9.8.7"},
        {"10.1.2.3.4", "10.9.8.7"},
        {"10.1..3", "10.9.8.7"},
        {"1 0.1.2.3", "10.9.8.7"},
        {"-1.2.3.4", "10.9.8.7"},
        {"+1.2.3.4", "10.9.8.7"},
        {"::1", "10.9.8.7"},
        {"", "10.9.8.7"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Clipboard);
        edit.SetText(QStringLiteral("10.9.8.7"));
        QSignalSpy changed(&edit, &TIPAddressEdit::OnChange);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.Clipboard));
        edit.Field(1)->setFocus(Qt::MouseFocusReason);
        edit.Field(1)->selectAll();
        QTest::keySequence(edit.Field(1), QKeySequence::Paste);
        EXPECT_EQ(edit.Text(), QString::fromLatin1(c.After));
        EXPECT_EQ(changed.count(), QByteArray(c.After) == "10.9.8.7" ? 0 : 1);
    }

    // The programmatic write is not a paste: it still wraps and reads as before.
    edit.SetText(QStringLiteral("10.1.2.300"));
    EXPECT_EQ(edit.Text(), QStringLiteral("10.1.2.44"));

    // A field range narrows what a paste may give, as it narrows typing.
    TIPAddressRange range;
    range.SetField(0, 10, 20);
    edit.SetRange(range);
    edit.SetText(QStringLiteral("10.9.8.7"));
    QGuiApplication::clipboard()->setText(QStringLiteral("30.1.1.1"));
    QTest::keySequence(edit.Field(1), QKeySequence::Paste);
    EXPECT_EQ(edit.Text(), QStringLiteral("10.9.8.7"));
}

// The field's own context menu pastes the same way as the key.
TEST(IPAddressEdit, ContextMenuPasteIsTheSamePaste)
{
    TEntryWindow<TIPAddressEdit> w;
    ASSERT_TRUE(w.Active);
    TIPAddressEdit& edit = *w.Control;
    edit.SetText(QStringLiteral("10.9.8.7"));
    TIPAddressField* field = edit.Field(2);
    for (const auto& [clipboard, after] :
         {std::pair{"192.168.1.23/24", "192.168.1.23"}, std::pair{"10.1.2.300", "192.168.1.23"}}) {
        SCOPED_TRACE(clipboard);
        QGuiApplication::clipboard()->setText(QString::fromLatin1(clipboard));
        QContextMenuEvent event(QContextMenuEvent::Mouse, field->rect().center(),
                                field->mapToGlobal(field->rect().center()));
        QApplication::sendEvent(field, &event);
        QMenu* menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(top); m && m->isVisible())
                    menu = m;
            return menu != nullptr;
        }));
        // The entry that shows the paste key, as a user picks it by its caption.
        QAction* paste = nullptr;
        for (QAction* a : menu->actions())
            if (a->text().endsWith(QLatin1Char('\t') +
                                   QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText)))
                paste = a;
        ASSERT_NE(paste, nullptr);
        paste->trigger();
        menu->close();
        EXPECT_EQ(edit.Text(), QString::fromLatin1(after));
    }
}

TEST(IPAddressEdit, ColoursFollowTheEnabledState)
{
    TEntryWindow<TIPAddressEdit> w;
    ASSERT_TRUE(w.Active);
    TIPAddressEdit& edit = *w.Control;
    const QPalette system = QGuiApplication::palette();
    const QColor window = system.color(QPalette::Active, QPalette::Base);
    const QColor windowText = system.color(QPalette::Active, QPalette::Text);
    const QColor buttonFace = system.color(QPalette::Active, QPalette::Button);
    const QColor greyText = system.color(QPalette::Disabled, QPalette::Text);
    ASSERT_NE(window, buttonFace);

    EXPECT_EQ(edit.Field(0)->palette().color(QPalette::Base), window);
    EXPECT_EQ(edit.Field(0)->palette().color(QPalette::Text), windowText);
    // The background is painted in the control's colour.
    const QImage enabledImage = edit.grab().toImage();
    EXPECT_EQ(QColor(enabledImage.pixel(edit.width() / 2, edit.height() / 2)), window);

    edit.setEnabled(false);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(edit.Field(i)->isEnabled());
    EXPECT_EQ(edit.Field(0)->palette().color(QPalette::Disabled, QPalette::Base), buttonFace);
    EXPECT_EQ(edit.Field(0)->palette().color(QPalette::Disabled, QPalette::Text), greyText);
    const QImage disabledImage = edit.grab().toImage();
    EXPECT_EQ(QColor(disabledImage.pixel(edit.width() / 2, edit.height() / 2)), buttonFace);

    edit.setEnabled(true);
    EXPECT_EQ(edit.Field(0)->palette().color(QPalette::Base), window);

    // A new system palette is followed.
    QPalette other = system;
    other.setColor(QPalette::Base, QColor(250, 250, 200));
    other.setColor(QPalette::Text, QColor(0, 0, 120));
    QApplication::setPalette(other);
    // The new palette reaches the widgets through the event loop.
    (void)QTest::qWaitFor(
        [&] { return edit.Field(0)->palette().color(QPalette::Base) == QColor(250, 250, 200); }, 2000);
    EXPECT_EQ(edit.Field(0)->palette().color(QPalette::Base), QColor(250, 250, 200));
    EXPECT_EQ(edit.Field(0)->palette().color(QPalette::Text), QColor(0, 0, 120));
    QApplication::setPalette(system);
    (void)QTest::qWaitFor([&] { return edit.Field(0)->palette().color(QPalette::Base) == window; }, 2000);
    EXPECT_EQ(edit.Field(0)->palette().color(QPalette::Base), window);
}

TEST(IPAddressEdit, DotsAreDrawnInTheGapsBetweenTheFields)
{
    TEntryWindow<TIPAddressEdit> w;
    ASSERT_TRUE(w.Active);
    TIPAddressEdit& edit = *w.Control;
    const QImage image = edit.grab().toImage();
    const QColor text = edit.palette().color(QPalette::Text);
    for (int gap = 0; gap < 3; ++gap) {
        SCOPED_TRACE(gap);
        const QRect left = edit.Field(gap)->geometry();
        const QRect right = edit.Field(gap + 1)->geometry();
        ASSERT_LT(left.right(), right.left());
        int inked = 0;
        for (int x = left.right() + 1; x < right.left(); ++x)
            for (int y = left.top(); y <= left.bottom(); ++y) {
                const QColor c(image.pixel(x, y));
                if (qAbs(c.lightness() - text.lightness()) < 100)
                    ++inked;
            }
        EXPECT_GT(inked, 0);
    }
}
