#include "controls/ValidateEdit.h"
#include "EntryFixture.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <functional>

namespace
{
struct TTypingCase {
    const char* Typed;
    const char* Shown;
};

// An empty edit with the focus, as a user finds it after clearing it.
void StartEmpty(TEntryWindow<TValidateEdit>& W)
{
    W.Control->setFocus(Qt::OtherFocusReason);
    W.Control->clear();
}
} // namespace

TEST(ValidateEdit, NewEditShowsZeroAlignedRight)
{
    TValidateEdit edit;
    EXPECT_EQ(edit.Text(), QStringLiteral("0"));
    EXPECT_EQ(edit.EditText(), QString());
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
}

TEST(ValidateEdit, KeyFilterTakesDigitsAnywhereAndOneLeadingSign)
{
    const TTypingCase cases[] = {
        {"x", ""},     {"1a2b3 ", "123"}, {"-", "-"},    {"--", "-"},        {"+-1", "+1"},
        {"-5-", "-5"}, {"12-", "12"},     {"12+", "12"}, {"65536", "65536"}, // no maximum
        {"3.5", "35"},
    };
    TEntryWindow<TValidateEdit> w;
    ASSERT_TRUE(w.Active);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        StartEmpty(w);
        QTest::keyClicks(w.Control, QString::fromLatin1(c.Typed));
        EXPECT_EQ(w.Control->Text(), QString::fromLatin1(c.Shown));
        EXPECT_EQ(w.Control->EditText(), QString::fromLatin1(c.Shown)); // typing copies the text as is
    }
}

TEST(ValidateEdit, SignAtTheStartNeedsNoSignYetOrASelection)
{
    TEntryWindow<TValidateEdit> w;
    ASSERT_TRUE(w.Active);
    TValidateEdit& edit = *w.Control;

    StartEmpty(w);
    QTest::keyClicks(&edit, QStringLiteral("12"));
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClicks(&edit, QStringLiteral("-"));
    EXPECT_EQ(edit.Text(), QStringLiteral("-12"));
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClicks(&edit, QStringLiteral("+"));
    EXPECT_EQ(edit.Text(), QStringLiteral("-12"));

    // A selection from the start lets a sign replace the old one.
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("+"));
    EXPECT_EQ(edit.Text(), QStringLiteral("+"));

    // A selection that does not start at the beginning takes no sign.
    StartEmpty(w);
    QTest::keyClicks(&edit, QStringLiteral("123"));
    edit.setSelection(1, 1);
    QTest::keyClicks(&edit, QStringLiteral("-"));
    EXPECT_EQ(edit.Text(), QStringLiteral("123"));

    // Control characters pass.
    edit.end(false);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.Text(), QStringLiteral("12"));
    EXPECT_EQ(edit.EditText(), QStringLiteral("12"));
}

TEST(ValidateEdit, LeavingTheEditNormalisesTheShownInteger)
{
    const TTypingCase cases[] = {
        {"007", "7"},       {"+5", "5"},
        {"-", "0"},         {"", "0"},
        {"-0", "0"},        {"-42", "-42"},
        {"65536", "65536"}, {"99999999999999999999", "0"}, // beyond 64 bits reads as nothing
    };
    TEntryWindow<TValidateEdit> w;
    ASSERT_TRUE(w.Active);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        StartEmpty(w);
        QTest::keyClicks(w.Control, QString::fromLatin1(c.Typed));
        w.After->setFocus(Qt::TabFocusReason);
        ASSERT_FALSE(w.Control->hasFocus());
        EXPECT_EQ(w.Control->Text(), QString::fromLatin1(c.Shown));
        EXPECT_EQ(w.Control->EditText(), QString::fromLatin1(c.Typed)); // kept as entered
    }

    // A digit typed before the sign is filtered out when the focus leaves.
    StartEmpty(w);
    QTest::keyClicks(w.Control, QStringLiteral("-5"));
    QTest::keyClick(w.Control, Qt::Key_Home);
    QTest::keyClicks(w.Control, QStringLiteral("3"));
    EXPECT_EQ(w.Control->Text(), QStringLiteral("3-5"));
    w.After->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w.Control->Text(), QStringLiteral("35"));
    EXPECT_EQ(w.Control->EditText(), QStringLiteral("35"));
}

TEST(ValidateEdit, FocusLossSentAsAnEventNormalisesToo)
{
    // The same rule through a focus-out event delivered to a hidden edit.
    TValidateEdit edit;
    edit.setText(QStringLiteral("0012"));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&edit, &out);
    EXPECT_EQ(edit.Text(), QStringLiteral("12"));
    EXPECT_EQ(edit.EditText(), QStringLiteral("0012"));

    // A context menu taking the focus is no leaving.
    edit.setText(QStringLiteral("007"));
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(&edit, &popup);
    EXPECT_EQ(edit.Text(), QStringLiteral("007"));
}

TEST(ValidateEdit, PasteFiltersTheWholeTextIntoEditText)
{
    const struct {
        const char* Before;
        int Caret;
        const char* Pasted;
        const char* EditText;
        const char* Shown;
    } cases[] = {
        {"", 0, "a1-2+3b", "123", "123"}, {"", 0, "-42x", "-42", "-42"},
        {"-12", 0, "5", "512", "512"}, // "5-12": the sign is no longer first
        {"12", 2, "3 4", "1234", "1234"}, {"", 0, "007", "007", "7"},
        {"", 0, "hello", "", "0"},
    };
    TEntryWindow<TValidateEdit> w;
    ASSERT_TRUE(w.Active);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Pasted);
        StartEmpty(w);
        QTest::keyClicks(w.Control, QString::fromLatin1(c.Before));
        w.Control->setCursorPosition(c.Caret);
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.Pasted));
        QTest::keySequence(w.Control, QKeySequence::Paste);
        EXPECT_EQ(w.Control->EditText(), QString::fromLatin1(c.EditText));
        EXPECT_EQ(w.Control->Text(), QString::fromLatin1(c.Shown));
    }
}

TEST(ValidateEdit, ContextMenuPasteIsFilteredToo)
{
    TEntryWindow<TValidateEdit> w;
    ASSERT_TRUE(w.Active);
    StartEmpty(w);
    QGuiApplication::clipboard()->setText(QStringLiteral("x8y0"));
    bool triggered = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QLineEdit::tr("&Paste"))) {
                action->trigger();
                triggered = true;
            }
        menu->close();
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), w.Control->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(w.Control, &menuEvent);
    ASSERT_TRUE(triggered);
    EXPECT_EQ(w.Control->Text(), QStringLiteral("80"));
}

TEST(ValidateEdit, EditTextKeepsTheFilteredEntryWhileTheEditShowsTheInteger)
{
    TValidateEdit edit;
    const TTypingCase cases[] = {
        {"65535", "65535"}, {"007", "7"}, {"12ab", "12"}, {"", "0"}, {"-", "0"}, {"+0", "0"}, {"1-2", "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        edit.SetEditText(QString::fromLatin1(c.Typed));
        EXPECT_EQ(edit.Text(), QString::fromLatin1(c.Shown));
        EXPECT_EQ(edit.EditText(), edit.FilterText(QString::fromLatin1(c.Typed)));
    }
    EXPECT_EQ(edit.EditText(), QStringLiteral("12"));

    // Decoration is stripped from what is entered and put around what is shown.
    edit.SetDisplayPrefix(QStringLiteral("port "));
    edit.SetEditText(QStringLiteral("port 080"));
    EXPECT_EQ(edit.EditText(), QStringLiteral("080"));
    EXPECT_EQ(edit.Text(), QStringLiteral("port 80"));
    edit.SetAllowEmpty(true);
    edit.SetEditText(QString());
    EXPECT_EQ(edit.Text(), QString());
}

// The reasons of the focus-out events a widget receives.
struct TFocusOutSpy : QObject {
    QList<Qt::FocusReason> Reasons;
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::FocusOut)
            Reasons << static_cast<QFocusEvent*>(Event)->reason();
        return false;
    }
};

// Every way of leaving the edit normalises what it shows; a popup opening over it is no
// leaving, and the entry stays as typed until the focus really goes.
TEST(ValidateEdit, EveryWayOfLeavingNormalisesButAPopupDoesNot)
{
    TEntryWindow<TValidateEdit> w;
    ASSERT_TRUE(w.Active);
    QWidget other; // a second window to switch to
    other.setWindowTitle(QStringLiteral("Other"));
    auto* otherEdit = new QLineEdit(&other);
    otherEdit->setFocus();

    const auto typeInto = [&] {
        w.Window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.Window.get()));
        StartEmpty(w);
        QTest::keyClicks(w.Control, QStringLiteral("007"));
        EXPECT_EQ(w.Control->Text(), QStringLiteral("007"));
    };
    const struct {
        const char* How;
        std::function<void()> Leave;
    } ways[] = {
        {"Tab", [&] { QTest::keyClick(w.Control, Qt::Key_Tab); }},
        {"Shift+Tab", [&] { QTest::keyClick(w.Control, Qt::Key_Backtab, Qt::ShiftModifier); }},
        {"a click on another control", [&] { QTest::mouseClick(w.After, Qt::LeftButton); }},
        {"switching to another window",
         [&] {
             other.show();
             other.activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
         }},
        {"the focus taken away", [&] { w.Control->clearFocus(); }},
        {"the focus given elsewhere in code", [&] { w.Before->setFocus(Qt::OtherFocusReason); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.How);
        typeInto();
        way.Leave();
        ASSERT_FALSE(w.Control->hasFocus());
        EXPECT_EQ(w.Control->Text(), QStringLiteral("7"));
        EXPECT_EQ(w.Control->EditText(), QStringLiteral("007"));
        other.hide();
    }

    // A popup menu opening takes the focus only for a while: the edit is told so, and the
    // entry stays as typed.
    typeInto();
    TFocusOutSpy spy;
    w.Control->installEventFilter(&spy);
    QMenu menu(w.Window.get());
    menu.addAction(QStringLiteral("Item"));
    menu.popup(w.Control->mapToGlobal(QPoint(0, w.Control->height())));
    ASSERT_EQ(QApplication::activePopupWidget(), &menu);
    EXPECT_EQ(spy.Reasons, QList<Qt::FocusReason>{Qt::PopupFocusReason});
    EXPECT_EQ(w.Control->Text(), QStringLiteral("007"));
    menu.close();
    EXPECT_TRUE(w.Control->hasFocus());
}
