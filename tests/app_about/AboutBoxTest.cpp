#include "app/About.h"
#include "ui_About.h"

#include "report/Maker.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

// Stands where the desktop's browser would be: it receives every file address opened.
class TFileOpener : public QObject
{
    Q_OBJECT
  public:
    TFileOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~TFileOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> Opened;
  public slots:
    void Open(const QUrl& Url) { Opened << Url; }
};

namespace
{
QString WebWithoutScheme()
{
    return QUrl(QStringLiteral(QUILLO_MAKER_WEB_ADDRESS)).toString(QUrl::RemoveScheme).mid(2);
}
QString EmailAddress()
{
    return QUrl(QStringLiteral(QUILLO_MAKER_EMAIL_ADDRESS)).path();
}
} // namespace

TEST(AboutBox, HoldsTheControlsAndTextsOfItsDefinition)
{
    TAboutBox box;
    EXPECT_EQ(box.objectName(), "AboutBox");
    EXPECT_EQ(box.windowTitle(), QUILLO_MAKER_WEB_ADDRESS);
    EXPECT_TRUE(box.windowTitle().startsWith("http"));
    // 450 x 588 at 120 dots per inch, not resizable.
    EXPECT_EQ(box.minimumSize(), QSize(360, 470));
    EXPECT_EQ(box.maximumSize(), QSize(360, 470));

    EXPECT_EQ(box.ui->ProductName->text(), "Quillo and MORE");
    EXPECT_EQ(box.ui->Version->text(), "Version 1.00");
    EXPECT_EQ(box.ui->Copyright->text(), "Tavish Electronics\n" + WebWithoutScheme() + "\n" + EmailAddress());
    EXPECT_EQ(box.ui->Label1->text(), "Send to me any bugs , comments or improvements");
    EXPECT_EQ(box.ui->OKButton->text(), "OK");
    EXPECT_TRUE(box.ui->OKButton->isDefault());
    EXPECT_EQ(box.ui->BitBtn1->text(), "Help");
    EXPECT_FALSE(box.ui->BitBtn1->icon().isNull());
    EXPECT_FALSE(box.ui->ProgramIcon->pixmap().isNull());
    EXPECT_EQ(box.ui->ProgramIcon->pixmap().size(), QSize(287, 153));

    const TUrlLabel* link = box.ui->UrlLabel1;
    EXPECT_EQ(link->text(), "Tavish Electronics");
    EXPECT_EQ(link->URL(), WebWithoutScheme());
    EXPECT_FALSE(link->CanHover());
    EXPECT_TRUE(link->font().underline());
    EXPECT_TRUE(link->font().bold());
    EXPECT_EQ(link->font().family(), "Tahoma");
    EXPECT_EQ(link->FontColor(), QColor(0, 0, 255));
    EXPECT_EQ(link->UnvisitedColor(), QColor(0, 0, 255));

    // Positions and sizes in logical pixels (design values times 0.8).
    struct {
        QWidget* W;
        QRect R;
    } rects[] = {
        {box.ui->ProgramIcon, {38, 3, 282, 150}}, {box.ui->OKButton, {133, 2, 74, 23}},
        {box.ui->BitBtn1, {250, 3, 90, 23}},      {box.ui->ProductName, {146, 160, 200, 15}},
        {box.ui->Version, {8, 161, 130, 15}},     {box.ui->Label1, {77, 230, 280, 14}},
    };
    for (const auto& r : rects)
        EXPECT_EQ(r.W->geometry(), r.R) << r.W->objectName().toStdString();
    box.show();
    EXPECT_EQ(box.ui->Panel1->geometry(), QRect(0, 0, 360, 246));
    EXPECT_EQ(box.ui->Memo1->geometry(), QRect(0, 246, 360, 198));
    EXPECT_EQ(box.ui->Panel2->geometry(), QRect(0, 444, 360, 26));
}

TEST(AboutBox, FeatureListHasItsFifteenLinesExactly)
{
    TAboutBox box;
    const QStringList expected = {
        "The Ip/Port program  has",
        "",
        "1. Check your router IP.",
        "2. Check your external IP.",
        "3. Scan all open/close ports.",
        "4. Ping an IP address.",
        "5. Execute IPCONFIG /all program. ",
        "6. Ping a range of IP addresses.",
        "7. Print your results.",
        "8. Output results to RTF file.",
        "9. Output results to HTML file.",
        "10. ALL running programs Address/Ports",
        "11. Find ports for specific program",
        "12. Get Ip address from internet name",
        "       DNS to IP",
    };
    QStringList lines;
    for (QTextBlock b = box.ui->Memo1->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(box.ui->Memo1->isReadOnly());
    EXPECT_TRUE(box.ui->Memo1->font().bold());
}

TEST(AboutBox, VersionCaptionComesFromTheExecutablesRecord)
{
    TAboutBox box;
    box.ShowVersionOf(QCoreApplication::applicationFilePath());
    EXPECT_EQ(box.ui->Version->text(), "  Ver  1.0.0.0");
    QTemporaryDir dir;
    QFile plain(dir.filePath("no-record"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\n");
    plain.close();
    box.ShowVersionOf(plain.fileName());
    EXPECT_EQ(box.ui->Version->text(), "  Ver  ");
}

// Each showing makes a fresh, modal box with the version filled in, freed when it closes;
// OK and the close box both end it.
TEST(AboutBox, ShowAboutBoxTwiceMakesAFreshBoxEachTime)
{
    QList<QPointer<QWidget>> seen;
    QStringList versions;
    for (int round = 0; round < 2; ++round) {
        QTimer::singleShot(0, [&, round] {
            auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen << box;
            versions << box->ui->Version->text();
            EXPECT_TRUE(box->isModal());
            if (round == 0)
                QTest::mouseClick(box->ui->OKButton, Qt::LeftButton);
            else
                box->close();
        });
        ShowAboutBox(nullptr);
    }
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(versions, QStringList({"  Ver  1.0.0.0", "  Ver  1.0.0.0"}));
    EXPECT_TRUE(seen[0].isNull());
    EXPECT_TRUE(seen[1].isNull());
}

TEST(AboutBox, HelpOpensTheManualBesideTheExecutable)
{
    TFileOpener opener;
    TAboutBox box;
    QTest::mouseClick(box.ui->BitBtn1, Qt::LeftButton);
    ASSERT_EQ(opener.Opened.size(), 1);
    EXPECT_EQ(opener.Opened[0],
              QUrl::fromLocalFile(QDir(QCoreApplication::applicationDirPath()).filePath("Quillo.html")));
}

TEST(AboutBox, HelpFileIsFoundBesideOrInTheSharedFolderAndAMissingOneDoesNothing)
{
    TFileOpener opener;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString manual = QDir(QCoreApplication::applicationDirPath()).filePath("Quillo.html");

    // A folder with blanks in its path, the manual beside the executable.
    const QString beside = root.filePath("My Programs/quillo bin");
    ASSERT_TRUE(QDir().mkpath(beside));
    ASSERT_TRUE(QFile::copy(manual, beside + "/Quillo.html"));
    EXPECT_TRUE(TAboutBox::OpenHelpFile(beside));
    ASSERT_EQ(opener.Opened.size(), 1);
    EXPECT_EQ(opener.Opened[0].toLocalFile(), beside + "/Quillo.html");

    // Installed: bin/ beside share/quillo/help/.
    ASSERT_TRUE(QDir().mkpath(root.filePath("usr/bin")));
    ASSERT_TRUE(QDir().mkpath(root.filePath("usr/share/quillo/help")));
    ASSERT_TRUE(QFile::copy(manual, root.filePath("usr/share/quillo/help/Quillo.html")));
    EXPECT_EQ(TAboutBox::FindHelpFile(root.filePath("usr/bin")),
              root.filePath("usr/share/quillo/help/Quillo.html"));

    // Nowhere: nothing opens.
    ASSERT_TRUE(QDir().mkpath(root.filePath("empty")));
    EXPECT_FALSE(TAboutBox::OpenHelpFile(root.filePath("empty")));
    EXPECT_FALSE(TAboutBox::OpenHelpFile(root.filePath("does not exist")));
    EXPECT_EQ(opener.Opened.size(), 1);
}

// The manual covers every command of the window and the ping permission.
TEST(HelpManual, DescribesEveryCommand)
{
    QFile f(QDir(QCoreApplication::applicationDirPath()).filePath("Quillo.html"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    for (const char* caption :
         {"<b>Quillo</b>", "<b>Ping</b>", "<b>Ping Range of IP</b>", "<b>Stop</b>",
          "<b>Scan for Open PORTS</b>", "<b>All Ports</b>", "<b>Find</b>", "<b>IpConfig / All</b>",
          "<b>DNS &gt; IP</b>", "<b>Print</b>", "<b>Rtf</b>", "<b>Html</b>", "<b>Stay On Top</b>",
          "<b>Loc/Rem</b>", "ping_group_range", "CAP_NET_RAW", "Error in Name", "quillo-cli"})
        EXPECT_TRUE(html.contains(QLatin1String(caption), Qt::CaseInsensitive)) << caption;
    EXPECT_TRUE(html.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(html.trimmed().endsWith("</html>"));
}

#include "AboutBoxTest.moc"
