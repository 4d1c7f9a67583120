// The public address fetch at start-up runs beside the shown window: the window is up
// while the answer is on its way, and the fields and the tray hint end up as a fetch
// before the window would have left them. Every fetch goes to the local HTTPS server.
#include "app/Main.h"
#include "controls/IPAddressEdit.h"
#include "net/PublicAddress.h"
#include "support/Controls.h"
#include "support/LocalHttpsFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
class StartupFetch : public TLocalHttpsTest
{
  protected:
    // Connected, the host known; the start-up fetch is the real one, to Mode's port. The
    // Quillo button's own fetch answers Button.
    TForm1Services Services(const std::string& Mode, std::string Button = "198.51.100.4")
    {
        TForm1Services s;
        s.InternetConnected = [] { return true; };
        s.GetLocalHostInfo = [](std::string& h, std::string& a, std::string&) {
            h = "fetch-host";
            a = "10.0.0.5";
            return true;
        };
        s.GetPublicAddress = [Button](const std::string&) { return Button; };
        s.GetPublicAddressInBackground = [](const std::string& url, const std::atomic<bool>& stop) {
            return GetPublicAddress(url, stop);
        };
        s.PublicAddressUrl = Server->Url(Mode);
        s.ShowError = [](QWidget*, const QString& text) { ADD_FAILURE() << text.toStdString(); };
        s.TrayAvailable = [] { return false; };
        return s;
    }

    static QStringList Fields(TForm1& Form)
    {
        QStringList texts;
        for (const char* name : {"Edit2", "Edit3", "Edit4", "Edit7", "Edit8"})
            texts << Control<TIPAddressEdit>(Form, name)->Text();
        return texts;
    }
};
} // namespace

// The answer comes seconds late: the window is shown and painted first, with the start
// values, and takes the address when it comes; a field the user changed meanwhile stays.
TEST_F(StartupFetch, WindowShowsBeforeTheAnswerAndTakesItWhenItComes)
{
    TForm1 form(Services("trickle"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(form.PublicAddressPending());
    EXPECT_EQ(Control<QLabel>(form, "Panel3")->text(), "fetch-host");
    EXPECT_EQ(Fields(form), QStringList({"10.0.0.5", "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0"}));
    EXPECT_EQ(form.TrayIcon1()->toolTip(), "Quillo");
    Control<TIPAddressEdit>(form, "Edit7")->SetText("127.0.0.9");

    QTRY_VERIFY_WITH_TIMEOUT(!form.PublicAddressPending(), 15000);
    EXPECT_EQ(Fields(form), QStringList({"10.0.0.5", "1.2.3.4", "1.2.3.4", "127.0.0.9", "1.2.3.4"}));
    EXPECT_EQ(form.TrayIcon1()->toolTip(), "Quillo>>1.2.3.4");
}

// A failed fetch ends as a failed refresh does: zeros everywhere, the hint with 0.0.0.0,
// no message. A refresh by the Quillo button while the answer is on its way wins over it.
TEST_F(StartupFetch, FailedAnswerAndALaterRefresh)
{
    {
        TForm1 form(Services("notfound"));
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(!form.PublicAddressPending(), 15000);
        EXPECT_EQ(Fields(form), QStringList({"10.0.0.5", "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0"}));
        EXPECT_EQ(form.TrayIcon1()->toolTip(), "Quillo>>0.0.0.0");
    }
    {
        TForm1 form(Services("trickle"));
        form.show();
        ASSERT_TRUE(form.PublicAddressPending());
        QTest::mouseClick(Control<QPushButton>(form, "QuilloButton"), Qt::LeftButton);
        EXPECT_EQ(Control<TIPAddressEdit>(form, "Edit3")->Text(), "198.51.100.4");
        QTRY_VERIFY_WITH_TIMEOUT(!form.PublicAddressPending(), 15000);
        // The button's newer answer stands; the ping and range fields take it, as they
        // would have taken the start-up answer.
        EXPECT_EQ(Fields(form),
                  QStringList({"10.0.0.5", "198.51.100.4", "198.51.100.4", "198.51.100.4", "198.51.100.4"}));
        EXPECT_EQ(form.TrayIcon1()->toolTip(), "Quillo>>198.51.100.4");
    }
}

// Closing the window while the service says nothing ends the fetch with the window: the
// window goes without waiting for the service's silence to run out.
TEST_F(StartupFetch, ClosingTheWindowEndsAWaitingFetch)
{
    auto form = std::make_unique<TForm1>(Services("silent"));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_TRUE(form->PublicAddressPending());
    form->close();
    form.reset(); // joins the fetch, which ends on the request to stop
    SUCCEED();
}

// Without a connection the refresh stops before the fetch, at start-up as on the button.
TEST_F(StartupFetch, NotConnectedStartsNoFetch)
{
    TForm1Services s = Services("ok");
    s.InternetConnected = [] { return false; };
    TForm1 form(s);
    EXPECT_FALSE(form.PublicAddressPending());
    EXPECT_EQ(Control<QLabel>(form, "Panel3")->text(), "Panel3");
    EXPECT_EQ(Fields(form), QStringList(5, "0.0.0.0"));
    EXPECT_TRUE(Server->Requests("ok").empty());
}
