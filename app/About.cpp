#include "app/About.h"
#include "ui_About.h"

#include "version/VersionRecord.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

// The pictures live in a static library: register them explicitly.
static void InitAboutResources()
{
    Q_INIT_RESOURCE(about);
}

namespace
{
// Design sizes are given at 120 dots per inch; Qt's logical pixels are at 96.
int DesignPx(int Px)
{
    return (Px * 4 + 2) / 5;
}

QFont PixelFont(const QString& Family, int DesignPixels, bool Bold, bool Underline = false)
{
    // Where the named face is missing, a face of similar width rather than whatever
    // the system would substitute (often a much wider one).
    QFont f;
    f.setFamilies({Family, QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    f.setPixelSize(DesignPx(DesignPixels));
    f.setBold(Bold);
    f.setUnderline(Underline);
    return f;
}
} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent), ui(new Ui::TAboutBox)
{
    InitAboutResources();
    ui->setupUi(this);
    // A fixed dialog frame: the design size, no resizing.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(DesignPx(450), DesignPx(588));

    const QString sansSerif = QStringLiteral("MS Sans Serif");
    setFont(PixelFont(sansSerif, 14, false));
    for (QWidget* w : {static_cast<QWidget*>(ui->ProductName), static_cast<QWidget*>(ui->Version),
                       static_cast<QWidget*>(ui->Copyright)})
        w->setFont(PixelFont(sansSerif, 15, true));
    ui->Memo1->setFont(PixelFont(sansSerif, 13, true));
    ui->OKButton->setFont(PixelFont(sansSerif, 17, true));
    ui->BitBtn1->setFont(PixelFont(sansSerif, 17, true));
    // The label's font is read with hover off, so its blue stays the unvisited colour.
    ui->UrlLabel1->setFont(PixelFont(QStringLiteral("Tahoma"), 20, true, true));
    ui->UrlLabel1->SetFontColor(QColor(0, 0, 255));

    connect(ui->OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TAboutBox::BitBtn1Click);
}

TAboutBox::~TAboutBox()
{
    delete ui;
}

void TAboutBox::ShowVersionOf(const QString& ExeFile)
{
    const QString version =
        QString::fromStdString(TVersionInfo(QFile::encodeName(ExeFile).toStdString()).FileVersion());
    ui->Version->setText(QStringLiteral("  Ver  ") + version);
}

void TAboutBox::OKButtonClick()
{
    accept();
}

void TAboutBox::BitBtn1Click()
{
    OpenHelpFile(QCoreApplication::applicationDirPath());
}

QString TAboutBox::FindHelpFile(const QString& ExeFolder)
{
    const QDir folder(ExeFolder);
    for (const QString& candidate :
         {folder.filePath(QLatin1String(HelpFileName)),
          folder.filePath(QStringLiteral("../share/quillo/help/") + QLatin1String(HelpFileName))}) {
        const QFileInfo info(candidate);
        if (info.isFile())
            return info.absoluteFilePath();
    }
    return {};
}

bool TAboutBox::OpenHelpFile(const QString& ExeFolder)
{
    const QString path = FindHelpFile(ExeFolder);
    if (path.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void ShowAboutBox(QWidget* Parent)
{
    TAboutBox box(Parent);
    box.ShowVersionOf(QCoreApplication::applicationFilePath());
    if (QScreen* screen = Parent ? Parent->screen() : QGuiApplication::primaryScreen())
        box.move(screen->availableGeometry().center() - box.rect().center());
    box.exec();
}
