#include "app/Main.h"

#include "connections/ConnectionsWindow.h"
#include "controls/Contrast.h"
#include "controls/IPAddressEdit.h"
#include "controls/KeyboardContextMenu.h"
#include "net/CommandFlows.h"
#include "net/PublicAddress.h"
#include "report/Maker.h"
#include "scan/TestThread1.h"
#include "scan/TestThread2.h"
#include "ui_Main.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWindow>
#include <algorithm>

// The window's pictures live in a static library: register them explicitly.
static void InitQuilloResources()
{
    Q_INIT_RESOURCE(quillo);
}

namespace
{
// Design sizes are given at 120 dots per inch; Qt's logical pixels are at 96.
int DesignPx(int Px)
{
    return (Px * 4 + 2) / 5;
}

QFont PixelFont(const QString& Family, int DesignPixels, bool Bold)
{
    QFont f(Family);
    f.setPixelSize(DesignPx(DesignPixels));
    f.setBold(Bold);
    return f;
}
} // namespace

TForm1Services TForm1Services::System()
{
    TForm1Services s;
    const TInfoServices system = TInfoServices::System();
    s.InternetConnected = system.InternetConnected;
    s.GetLocalHostInfo = system.GetLocalHostInfo;
    s.GetPublicAddress = system.GetPublicAddress;
    s.PublicAddressUrl = system.PublicAddressUrl;
    s.GetPublicAddressInBackground = [](const std::string& url, const std::atomic<bool>& stop) {
        return ::GetPublicAddress(url, stop);
    };
    s.ShowError = [](QWidget* parent, const QString& text) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Quillo"), text, QMessageBox::Ok, parent);
        box.exec();
    };
    s.TrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    return s;
}

TForm1::TForm1(TForm1Services Services, QWidget* parent)
    : QMainWindow(parent), ui(new Ui::TForm1), FServices(std::move(Services)), FQueue(this)
{
    InitQuilloResources();
    ui->setupUi(this);
    // All, Open and Close make one choice. Left to auto-exclusivity they would also count the
    // address buttons nested in the same panel, and checking Open would never uncheck All.
    auto* portChoice = new QButtonGroup(this);
    portChoice->addButton(ui->All);
    portChoice->addButton(ui->RadioButton4);
    portChoice->addButton(ui->RadioButton5);
    setWindowTitle(QStringLiteral(" Quillo       " QUILLO_MAKER_WEB_ADDRESS));
    setWindowIcon(QIcon(QStringLiteral(":/icons/quillo.svg")));
    // A fixed dialog frame with only the close box; the client area keeps its design size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The controls keep their design size inside a frameless scroller: where the screen's
    // work area is smaller (a large scale on a small screen) the window shrinks to fit and
    // the controls scroll, sharp at any scale; where it fits nothing shows of the scroller.
    QWidget* content = takeCentralWidget();
    content->setMinimumSize(DesignSize());
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("FormScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidgetResizable(true);
    scroller->setWidget(content);
    setCentralWidget(scroller);
    // The window opens at the centre of the screen's work area.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        FitInto(screen->availableGeometry(), true);
    ApplyFonts();
    ui->SpeedButton5->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    // The About button shows Quillo's own picture: the desktop's help icon differs from one
    // theme to the next (without a theme it is no question mark at all).
    ui->SpeedButton1->setIcon(windowIcon());
    ui->BitBtn1->setIcon(QIcon::fromTheme(QStringLiteral("document-print"),
                                          style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
    ui->UrlLabel1->setText(QStringLiteral(QUILLO_MAKER_WEB_ADDRESS));
    ui->UrlLabel1->SetURL(QStringLiteral(QUILLO_MAKER_WEB_ADDRESS));
    ui->Edit2->SetText(QStringLiteral("0.0.0.0"));
    ui->Edit3->SetText(QStringLiteral("0.0.0.0"));
    CreateTrayIcon();
    ConnectHandlers();
    NameControls();
    new TKeyboardContextMenu(this);
    FormCreate();
}

QSize TForm1::DesignSize()
{
    return QSize(DesignPx(735), DesignPx(694));
}

void TForm1::FitInto(const QRect& Available, bool Centre)
{
    // The frame around the client area: known once the window is shown, else a title bar's
    // worth is kept free.
    const QSize frame = isVisible() ? frameGeometry().size() - geometry().size() : QSize(8, 40);
    const QSize room = (Available.size() - frame).expandedTo(QSize(100, 100));
    // A scroll bar needed one way takes room the other way: it is given that room where
    // the screen has it, so that only one bar shows.
    QSize fitted = DesignSize().boundedTo(room);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (fitted.height() < DesignSize().height())
        fitted.setWidth(std::min(room.width(), DesignSize().width() + bar));
    if (fitted.width() < DesignSize().width())
        fitted.setHeight(std::min(room.height(), DesignSize().height() + bar));
    setFixedSize(fitted);
    const QSize outer = size() + frame;
    QPoint at = Centre ? Available.center() - QPoint(outer.width() / 2, outer.height() / 2)
                       : frameGeometry().topLeft();
    // Never off the work area: the top strip and the bottom link stay on screen.
    at.setX(std::clamp(at.x(), Available.left(),
                       std::max(Available.left(), Available.right() + 1 - outer.width())));
    at.setY(std::clamp(at.y(), Available.top(),
                       std::max(Available.top(), Available.bottom() + 1 - outer.height())));
    move(at);
}

TForm1::~TForm1()
{
    // A start-up fetch still waiting for its answer ends now; its answer is dropped.
    FStopAddressFetch = true;
    if (FAddressFetch.joinable())
        FAddressFetch.join();
    // So does a snapshot being gathered: it gives up its waiting parts within a moment.
    FStopSnapshot = true;
    if (FSnapshotWorker.joinable())
        FSnapshotWorker.join();
    // No worker may outlive the window: hand-overs are dropped from now on, so each
    // worker ends after its current item and is joined here.
    FQueue.Shut();
    StopPortScan();
    StopRangeScan();
    MyPing.reset();
    delete ui;
}

void TForm1::ApplyFonts()
{
    // fontconfig gives the metric twin for Arial but a much wider face for Tahoma, which
    // clips the design's captions; Tahoma's metrics are close to Arial's twin.
    for (const char* family : {"Tahoma", "MS Sans Serif"})
        if (!QFont::substitutes(QString::fromLatin1(family)).contains(QStringLiteral("Liberation Sans")))
            QFont::insertSubstitution(QString::fromLatin1(family), QStringLiteral("Liberation Sans"));
    setFont(PixelFont(QStringLiteral("Arial"), 17, true));
    const QFont tahoma = PixelFont(QStringLiteral("Tahoma"), 17, true);
    for (QWidget* w : {static_cast<QWidget*>(ui->Label1), static_cast<QWidget*>(ui->Label2),
                       static_cast<QWidget*>(ui->Label3), static_cast<QWidget*>(ui->Label4),
                       static_cast<QWidget*>(ui->Label6), static_cast<QWidget*>(ui->Label7)})
        w->setFont(tahoma);
    const QFont addressFont = PixelFont(QStringLiteral("Tahoma"), 15, true);
    ui->Edit1->setFont(addressFont);
    ui->Edit2->setFont(addressFont);
    ui->Edit3->setFont(addressFont);
    ui->StopScanIPButton->setFont(PixelFont(QStringLiteral("Arial"), 17, true));
    // Named, like its neighbours: left to the desktop's font it was wider and cut.
    ui->Label5->setFont(PixelFont(QStringLiteral("Arial"), 17, true));
    ui->Memo1->setFont(PixelFont(QStringLiteral("Arial Narrow"), 17, true));
    ui->Memo2->setFont(PixelFont(QStringLiteral("Arial"), 17, true));
    ui->Memo2->setCurrentCharFormat(ui->Memo2->DefaultFormat());
    ui->UrlLabel1->setFont(PixelFont(QStringLiteral("Tahoma"), 22, true));
    // Blue, red while hovered: blue is set while hovering is still off, so it stays the
    // colour the label returns to.
    ui->UrlLabel1->SetFontColor(QColor(0, 0, 255));
    ui->UrlLabel1->SetCanHover(true);
    ui->UrlLabel1->SetHoveredColor(QColor(255, 0, 0));
    // The red captions are drawn in a shade of red that stays readable on the palette's
    // button or window colour, light or dark.
    for (QWidget* w : {static_cast<QWidget*>(ui->StopScanIPButton), static_cast<QWidget*>(ui->Label5)}) {
        w->setStyleSheet(QString());
        const bool button = w == ui->StopScanIPButton;
        KeepReadableTextColour(w, QColor(255, 0, 0), button ? QPalette::ButtonText : QPalette::WindowText,
                               button ? QPalette::Button : QPalette::Window);
    }
}

void TForm1::CreateTrayIcon()
{
    FPopupMenu1 = new QMenu(this);
    FPopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    FHide1 = FPopupMenu1->addAction(QStringLiteral("Hide"));
    FHide1->setObjectName(QStringLiteral("Hide1"));
    FShow1 = FPopupMenu1->addAction(QStringLiteral("Show"));
    FShow1->setObjectName(QStringLiteral("Show1"));
    FConnections1 = FPopupMenu1->addAction(QStringLiteral("Connections..."));
    FConnections1->setObjectName(QStringLiteral("Connections1"));
    FPopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    FClose1 = FPopupMenu1->addAction(QStringLiteral("Close"));
    FClose1->setObjectName(QStringLiteral("Close1"));
    AddHolderItem();
    AddSnapshotItem();

    FTrayIcon1 = new QSystemTrayIcon(windowIcon(), this);
    FTrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    FTrayIcon1->setToolTip(QStringLiteral("Quillo"));
    FTrayIcon1->setContextMenu(FPopupMenu1);
    FTrayIcon1->show();
}

void TForm1::ConnectHandlers()
{
    connect(FHide1, &QAction::triggered, this, &TForm1::Hide1Click);
    connect(FShow1, &QAction::triggered, this, &TForm1::Show1Click);
    connect(FClose1, &QAction::triggered, this, &TForm1::Close1Click);
    connect(FConnections1, &QAction::triggered, this, &TForm1::Connections1Click);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { FPopupMenu1->popup(mapToGlobal(pos)); });

    connect(ui->QuilloButton, &QPushButton::clicked, this, &TForm1::QuilloButtonClick);
    connect(ui->CheckBox1, &QCheckBox::toggled, this, &TForm1::CheckBox1Click);
    connect(ui->SpeedButton5, &QToolButton::clicked, this, &TForm1::SpeedButton5Click);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(ui->PingBtn, &QPushButton::clicked, this, &TForm1::PingBtnClick);
    connect(ui->StartIpScanButton, &QPushButton::clicked, this, &TForm1::StartIpScanButtonClick);
    connect(ui->StopScanIPButton, &QPushButton::clicked, this, &TForm1::StopScanIPButtonClick);
    connect(ui->ScanForPortsButton, &QPushButton::clicked, this, &TForm1::ScanForPortsButtonClick);
    connect(ui->StopScanForPortsButton, &QPushButton::clicked, this, &TForm1::StopScanForPortsButtonClick);
    connect(ui->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(ui->IPConfigButton, &QPushButton::clicked, this, &TForm1::IPConfigButtonClick);
    connect(ui->DnsToIp, &QPushButton::clicked, this, &TForm1::DnsToIpClick);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
}

void TForm1::FormCreate()
{
    ui->RadioButton1->setChecked(true);
    SetupDockSite();
    ui->CircularProgress1->hide();
    // The caption spans two lines.
    ui->ScanForPortsButton->setText(QStringLiteral("Scan for\nOpen PORTS"));
    if (FServices.GetPublicAddressInBackground) {
        // Only a refresh that got as far as the fetch (connected, the host known) needs one.
        if (RefreshAddresses(false))
            StartPublicAddressFetch();
    } else {
        QuilloButtonClick();
    }
    ui->Edit4->SetText(ui->Edit3->Text());
    ui->Edit7->SetText(ui->Edit3->Text());
    ui->Edit8->SetText(ui->Edit3->Text());
    FStartAddressText = ui->Edit3->Text();
    ui->All->setChecked(true);
}

void TForm1::StartPublicAddressFetch()
{
    FAddressFetchPending = true;
    FAddressFetch =
        std::thread([this, fetch = FServices.GetPublicAddressInBackground, url = FServices.PublicAddressUrl] {
            std::string answer = fetch(url, FStopAddressFetch);
            if (!FStopAddressFetch)
                FQueue.Post([this, answer = std::move(answer)] { PublicAddressFetched(answer); });
        });
}

void TForm1::PublicAddressFetched(const std::string& Answer)
{
    FAddressFetchPending = false;
    // A refresh by the Quillo button that ended meanwhile has the newer answer.
    if (!FRefreshedSinceStart) {
        ui->Edit3->SetText(QString::fromStdString(Answer));
        FTrayIcon1->setToolTip(QStringLiteral("Quillo>>") + ui->Edit3->Text());
    }
    // The ping and range fields take the public address as at start-up, each unless the
    // user has changed it while the answer was on its way.
    for (TIPAddressEdit* edit : {ui->Edit4, ui->Edit7, ui->Edit8})
        if (edit->Text() == FStartAddressText)
            edit->SetText(ui->Edit3->Text());
}

void TForm1::FormShow()
{
    // No entry field has the focus when the window first shows.
    ui->Panel3->setFocus();
}

void TForm1::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    if (!FShownOnce) {
        FShownOnce = true;
        // A screen of another size or scale (the window moved there, or the desktop's scale
        // changed) fits the window again.
        if (QWindow* native = windowHandle())
            connect(native, &QWindow::screenChanged, this, [this](QScreen* Screen) {
                if (Screen)
                    FitInto(Screen->availableGeometry(), false);
            });
        // Its frame is known now (or there is none): centred again, as it first opens.
        if (const QScreen* screen = this->screen())
            FitInto(screen->availableGeometry(), true);
        FormShow();
    }
}

void TForm1::QuilloButtonClick()
{
    RefreshAddresses(true);
}

bool TForm1::RefreshAddresses(bool WithFetch)
{
    TInfoServices services{
        FServices.InternetConnected, FServices.GetLocalHostInfo, {}, FServices.PublicAddressUrl};
    if (WithFetch)
        services.GetPublicAddress = FServices.GetPublicAddress;
    const TResult<TInfo> info = ReadInfo(services);
    if (!info) {
        // Without a connection nothing changes and nothing is said.
        if (info.Failure().Code == InfoNoHostName)
            ShowError(QString::fromStdString(info.Failure().Text));
        return false;
    }
    // The address fields read the texts as they come (a fetch's error text shows 0.0.0.0).
    ui->Panel3->setText(QString::fromStdString(info.Value().HostName));
    ui->Edit2->SetText(QString::fromStdString(info.Value().LocalAddress));
    if (!WithFetch)
        return true;
    ui->Edit3->SetText(QString::fromStdString(info.Value().PublicAddress));
    FTrayIcon1->setToolTip(QStringLiteral("Quillo>>") + ui->Edit3->Text());
    FRefreshedSinceStart = true;
    return true;
}

void TForm1::CheckBox1Click()
{
    // Changing a window flag re-creates the native window; keep its place and size.
    const QRect frame = geometry();
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, ui->CheckBox1->isChecked());
    if (wasVisible) {
        setGeometry(frame);
        show();
    }
}

void TForm1::Hide1Click()
{
    // Without a notification area a hidden window could never be brought back.
    if (FServices.TrayAvailable && FServices.TrayAvailable())
        hide();
    else
        showMinimized();
}

void TForm1::Show1Click()
{
    showNormal();
    raise();
    activateWindow();
}

void TForm1::Close1Click()
{
    close();
}

void TForm1::Connections1Click()
{
    if (!FConnectionsWindow) {
        TConnectionsServices services;
        // "Find this program" runs the window's own Find with the row's program name.
        services.FindProgram = [this](const QString& Program) {
            ui->Edit9->setText(Program);
            Button4Click();
            Show1Click();
            // The answer is in the App Port panel: unfolded, as All Ports unfolds its own.
            ui->DockPanel2->Show();
        };
        services.ShowError = FServices.ShowError;
        // A window of its own (not a child shown inside the form), freed with the form.
        auto* window = new TConnectionsWindow(std::move(services), this);
        window->setWindowFlag(Qt::Window);
        FConnectionsWindow = window;
    }
    FConnectionsWindow->show();
    FConnectionsWindow->raise();
    FConnectionsWindow->activateWindow();
}

QWidget* TForm1::ConnectionsWindow() const
{
    return FConnectionsWindow;
}

void TForm1::FormCloseQuery(bool& CanClose)
{
    // The window always closes; the workers are asked to end, and are joined when the
    // window is freed.
    CanClose = true;
    if (FThread1)
        FThread1->requestInterruption();
    if (FThread2)
        FThread2->requestInterruption();
}

void TForm1::closeEvent(QCloseEvent* Event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    // From now on operations handed over by a worker are dropped.
    FQueue.Shut();
    FTrayIcon1->hide();
    Event->accept();
}

void TForm1::ShowError(const QString& Text)
{
    if (FServices.ShowError)
        FServices.ShowError(this, Text);
}

void TForm1::ClearLog()
{
    ui->Memo1->ClearLog();
}
void TForm1::AppendLogLine(const QString& Text)
{
    ui->Memo1->AppendLogLine(Text);
}
void TForm1::AppendHighlightedLogLine(const QString& Text)
{
    ui->Memo1->AppendHighlightedLogLine(Text);
}
void TForm1::AppendLogLines(const QList<THandedLine>& Lines)
{
    QList<TLogPane::TLine> lines;
    lines.reserve(Lines.size());
    for (const THandedLine& line : Lines)
        lines.append(TLogPane::TLine{line.Text, line.Highlighted});
    ui->Memo1->AppendLines(lines);
}
void TForm1::SetLogTabStops(double FirstPt, double SecondPt)
{
    ui->Memo1->SetLogTabStops(FirstPt, SecondPt);
}
void TForm1::SetLogText(const QString& Text)
{
    ui->Memo1->SetLogText(Text);
}
void TForm1::ScrollLogToStart()
{
    ui->Memo1->ScrollLogToStart();
}
void TForm1::ShowCurrentItem(const QString& Text)
{
    ui->Memo2->ShowCurrentItem(Text);
}
void TForm1::ClearInformation()
{
    ui->Memo2->ClearLog();
}

void TForm1::SetScanButtonsEnabled(bool Enabled)
{
    ui->StartIpScanButton->setEnabled(Enabled);
    ui->ScanForPortsButton->setEnabled(Enabled);
}

void TForm1::SetProgressVisible(bool Visible)
{
    ui->CircularProgress1->setVisible(Visible);
}
