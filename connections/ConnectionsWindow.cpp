#include "connections/ConnectionsWindow.h"

#include "connections/ConnectionsFilter.h"
#include "connections/ConnectionsModel.h"
#include "controls/Contrast.h"
#include "controls/KeyboardContextMenu.h"
#include "controls/LinePrinter.h"
#include "report/LogSource.h"
#include "report/ReportFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace
{

// The refresh intervals offered, ms; the second is the one a new window starts with.
constexpr int Intervals[] = {500, 1000, 2000, 5000};

// The face the HTML report and the printer write the aligned columns in.
TLogCharAttributes TableFace()
{
    TLogCharAttributes a;
    a.FaceName = "Courier New";
    a.Points = 9;
    return a;
}

// The rows as an HTML table: the titles as its header, one row per endpoint, every cell
// escaped. UTF-8, as the page says.
std::string HtmlTable(const TTextTable& Table, const std::string& Title)
{
    auto escaped = [](const std::string& Text) {
        std::string out;
        for (char c : Text)
            switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
            }
        return out;
    };
    std::string html =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + escaped(Title) +
        "</title>\n<style>table{border-collapse:collapse;font-family:sans-serif;font-size:9pt}"
        "th,td{border:1px solid #999;padding:1px 6px;text-align:left}</style>\n</head>\n<body>\n<table>\n";
    for (std::size_t r = 0; r < Table.size(); ++r) {
        const char* cell = r == 0 ? "th" : "td";
        html += r == 0 ? "<thead><tr>" : "<tr>";
        for (const std::string& text : Table[r])
            html += std::string("<") + cell + ">" + escaped(text) + "</" + cell + ">";
        html += r == 0 ? "</tr></thead>\n<tbody>\n" : "</tr>\n";
    }
    html += "</tbody>\n</table>\n</body>\n</html>\n";
    return html;
}

std::string JoinCells(const std::vector<std::string>& Cells, char Separator)
{
    std::string line;
    for (std::size_t i = 0; i < Cells.size(); ++i) {
        if (i)
            line += Separator;
        line += Cells[i];
    }
    return line;
}

} // namespace

TConnectionsWindow::TConnectionsWindow(TConnectionsServices Services, QWidget* Parent)
    : QMainWindow(Parent), FServices(std::move(Services))
{
    setObjectName(QStringLiteral("ConnectionsWindow"));
    setWindowTitle(QStringLiteral("Quillo: Connections"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(980, 560);
    // Never larger than the screen's work area it opens on.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(size().boundedTo(screen->availableGeometry().size() - QSize(8, 40)));

    FModel = new TConnectionsModel(this);
    FFilter = new TConnectionsFilter(this);
    FFilter->SetConnectionsModel(FModel);

    auto* bar = addToolBar(QStringLiteral("Connections"));
    bar->setObjectName(QStringLiteral("ConnectionsToolBar"));
    bar->setMovable(false);
    FPauseButton = new QToolButton(bar);
    FPauseButton->setObjectName(QStringLiteral("PauseButton"));
    FPauseButton->setText(QStringLiteral("Pause"));
    FPauseButton->setCheckable(true);
    FPauseButton->setToolTip(QStringLiteral("Stop refreshing; F5 still refreshes once"));
    bar->addWidget(FPauseButton);
    auto* refresh = new QToolButton(bar);
    refresh->setObjectName(QStringLiteral("RefreshButton"));
    refresh->setText(QStringLiteral("Refresh"));
    refresh->setToolTip(QStringLiteral("Refresh now (F5)"));
    bar->addWidget(refresh);
    auto* every = new QLabel(QStringLiteral(" Every "), bar);
    bar->addWidget(every);
    FIntervalBox = new QComboBox(bar);
    FIntervalBox->setObjectName(QStringLiteral("IntervalBox"));
    every->setBuddy(FIntervalBox);
    FIntervalBox->setAccessibleName(QStringLiteral("Refresh every"));
    for (int ms : Intervals)
        FIntervalBox->addItem(ms % 1000 ? QString::number(ms / 1000.0, 'f', 1) + QStringLiteral(" s")
                                        : QString::number(ms / 1000) + QStringLiteral(" s"),
                              ms);
    FIntervalBox->setCurrentIndex(1);
    bar->addWidget(FIntervalBox);
    bar->addSeparator();
    auto box = [&](const char* Name, const char* Text, bool Checked) {
        auto* b = new QCheckBox(QString::fromLatin1(Text), bar);
        b->setObjectName(QString::fromLatin1(Name));
        b->setChecked(Checked);
        bar->addWidget(b);
        connect(b, &QCheckBox::toggled, this, &TConnectionsWindow::UpdateFilter);
        return b;
    };
    FTcpBox = box("TcpBox", "TCP", true);
    FUdpBox = box("UdpBox", "UDP", true);
    FIpv4Box = box("Ipv4Box", "IPv4", true);
    FIpv6Box = box("Ipv6Box", "IPv6", true);
    FListeningBox = box("ListeningBox", "Listening only", false);
    bar->addSeparator();
    auto* save = new QToolButton(bar);
    save->setObjectName(QStringLiteral("SaveButton"));
    save->setText(QStringLiteral("Save..."));
    save->setToolTip(QStringLiteral("Save the rows shown as HTML or CSV"));
    bar->addWidget(save);
    auto* print = new QToolButton(bar);
    print->setObjectName(QStringLiteral("PrintButton"));
    print->setText(QStringLiteral("Print..."));
    print->setToolTip(QStringLiteral("Print the rows shown"));
    bar->addWidget(print);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    FFilterEdit = new QLineEdit(central);
    FFilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    FFilterEdit->setPlaceholderText(
        QStringLiteral("Filter by program, address, port or state (Ctrl+F); :80 shows port 80 alone"));
    FFilterEdit->setClearButtonEnabled(true);
    FFilterEdit->setAccessibleName(QStringLiteral("Filter"));
    FFilterEdit->setAccessibleDescription(FFilterEdit->placeholderText());
    layout->addWidget(FFilterEdit);
    FTable = new QTableView(central);
    FTable->setObjectName(QStringLiteral("ConnectionsTable"));
    FTable->setAccessibleName(QStringLiteral("Connections"));
    // Tab leaves the table for the next control; the arrow keys move between the cells.
    FTable->setTabKeyNavigation(false);
    FTable->setModel(FFilter);
    FTable->setSortingEnabled(true);
    FTable->sortByColumn(ColLocalPort, Qt::AscendingOrder);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setAlternatingRowColors(false);
    FTable->verticalHeader()->hide();
    FTable->verticalHeader()->setDefaultSectionSize(FTable->fontMetrics().height() + 4);
    FTable->horizontalHeader()->setStretchLastSection(true);
    FTable->setContextMenuPolicy(Qt::CustomContextMenu);
    // Each column as wide as its title (with the sort arrow) or a typical long value in the
    // view's font, so that no title or state is cut whatever the font's size.
    const char* samples[ConnectionsColumnCount] = {
        "TCP",   "IPv6",        "255.255.255.255", "65535",   "255.255.255.255",
        "65535", "ESTABLISHED", "python3.11",      "4194304", "nobody"};
    const QFontMetrics text(FTable->font());
    const QFontMetrics title(FTable->horizontalHeader()->font());
    const int arrow = FTable->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, FTable) + 8;
    for (int c = 0; c < ConnectionsColumnCount; ++c)
        FTable->setColumnWidth(c, std::max(title.horizontalAdvance(ConnectionsColumnTitle(c)) + arrow,
                                           text.horizontalAdvance(QString::fromLatin1(samples[c]))) +
                                      12);
    layout->addWidget(FTable);
    setCentralWidget(central);

    FCountLabel = new QLabel(this);
    FCountLabel->setObjectName(QStringLiteral("CountLabel"));
    FOwnersLabel = new QLabel(this);
    FOwnersLabel->setObjectName(QStringLiteral("OwnersLabel"));
    statusBar()->addWidget(FCountLabel);
    statusBar()->addWidget(FOwnersLabel, 1);

    FRowMenu = new QMenu(this);
    FRowMenu->setObjectName(QStringLiteral("RowMenu"));
    auto* copyRow = FRowMenu->addAction(QStringLiteral("Copy row"));
    copyRow->setObjectName(QStringLiteral("CopyRowAction"));
    copyRow->setShortcut(QKeySequence::Copy);
    copyRow->setShortcutContext(Qt::WindowShortcut);
    addAction(copyRow);
    auto* copyAll = FRowMenu->addAction(QStringLiteral("Copy visible rows"));
    copyAll->setObjectName(QStringLiteral("CopyVisibleAction"));
    FRowMenu->addSeparator();
    FFindProgramAction = FRowMenu->addAction(QStringLiteral("Find this program"));
    FFindProgramAction->setObjectName(QStringLiteral("FindProgramAction"));
    FFindProgramAction->setVisible(static_cast<bool>(FServices.FindProgram));
    auto* samePort = FRowMenu->addAction(QStringLiteral("Who else uses this port"));
    samePort->setObjectName(QStringLiteral("SamePortAction"));

    auto* findKey = new QAction(this);
    findKey->setObjectName(QStringLiteral("FocusFilterAction"));
    findKey->setShortcut(QKeySequence::Find);
    addAction(findKey);
    auto* refreshKey = new QAction(this);
    refreshKey->setObjectName(QStringLiteral("RefreshAction"));
    refreshKey->setShortcut(QKeySequence(Qt::Key_F5));
    addAction(refreshKey);

    connect(copyRow, &QAction::triggered, this, &TConnectionsWindow::CopySelectedRows);
    connect(copyAll, &QAction::triggered, this, &TConnectionsWindow::CopyVisibleRows);
    connect(FFindProgramAction, &QAction::triggered, this, &TConnectionsWindow::FindThisProgram);
    connect(samePort, &QAction::triggered, this, &TConnectionsWindow::WhoElseUsesThisPort);
    connect(findKey, &QAction::triggered, this, [this] {
        FFilterEdit->setFocus(Qt::ShortcutFocusReason);
        FFilterEdit->selectAll();
    });
    connect(refreshKey, &QAction::triggered, this, &TConnectionsWindow::RefreshNow);
    connect(refresh, &QToolButton::clicked, this, &TConnectionsWindow::RefreshNow);
    connect(save, &QToolButton::clicked, this, &TConnectionsWindow::SaveClick);
    connect(print, &QToolButton::clicked, this, &TConnectionsWindow::PrintClick);
    connect(FFilterEdit, &QLineEdit::textChanged, this, &TConnectionsWindow::UpdateFilter);
    connect(FTable, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        const QModelIndex at = FTable->indexAt(Pos);
        if (!at.isValid())
            return;
        if (!FTable->selectionModel()->isRowSelected(at.row(), {}))
            FTable->selectRow(at.row());
        FTable->setCurrentIndex(at);
        FRowMenu->popup(FTable->viewport()->mapToGlobal(Pos));
    });
    connect(FFilter, &QAbstractItemModel::rowsInserted, this, &TConnectionsWindow::UpdateStatus);
    connect(FFilter, &QAbstractItemModel::rowsRemoved, this, &TConnectionsWindow::UpdateStatus);
    connect(FFilter, &QAbstractItemModel::layoutChanged, this, &TConnectionsWindow::UpdateStatus);
    connect(FFilter, &QAbstractItemModel::modelReset, this, &TConnectionsWindow::UpdateStatus);

    new TKeyboardContextMenu(this);
    FModel->SetDarkPalette(IsDarkColour(FTable->palette().color(QPalette::Base)));

    FWorker = std::make_unique<TConnectionsWorker>(FServices.ReadTable);
    connect(FWorker.get(), &TConnectionsWorker::DiffReady, this, &TConnectionsWindow::ApplyDiff);
    connect(FPauseButton, &QToolButton::toggled, this, [this](bool Paused) {
        FWorker->SetPaused(Paused);
        FPauseButton->setText(Paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    });
    connect(FIntervalBox, &QComboBox::currentIndexChanged, this,
            [this](int) { FWorker->SetInterval(FIntervalBox->currentData().toInt()); });
    FWorker->SetInterval(FIntervalBox->currentData().toInt());
    UpdateStatus();
    FWorker->start();
}

TConnectionsWindow::~TConnectionsWindow()
{
    // The worker ends before the model it feeds: a read under way finishes, nothing more is
    // delivered.
    FWorker->Stop();
}

void TConnectionsWindow::changeEvent(QEvent* Event)
{
    QMainWindow::changeEvent(Event);
    // A new theme: the marked rows take the shades made for it.
    if ((Event->type() == QEvent::PaletteChange || Event->type() == QEvent::StyleChange) && FModel && FTable)
        FModel->SetDarkPalette(IsDarkColour(FTable->palette().color(QPalette::Base)));
}

void TConnectionsWindow::closeEvent(QCloseEvent* Event)
{
    FWorker->Stop();
    Event->accept();
}

void TConnectionsWindow::RefreshNow()
{
    FWorker->RefreshNow();
}

void TConnectionsWindow::ApplyDiff(const std::shared_ptr<const TConnectionsDiff>& Diff)
{
    if (Diff->ReadFailed) {
        FReadError = QStringLiteral("The endpoint table cannot be read.");
    } else {
        FReadError.clear();
        FModel->Apply(*Diff);
        FOwnersLabel->setText(QString::fromStdString(OwnerVisibilityText(Diff->Owners)));
    }
    UpdateStatus();
    FWorker->Applied();
    emit Refreshed();
}

void TConnectionsWindow::UpdateFilter()
{
    FFilter->SetProtocols(FTcpBox->isChecked(), FUdpBox->isChecked());
    FFilter->SetFamilies(FIpv4Box->isChecked(), FIpv6Box->isChecked());
    FFilter->SetListeningOnly(FListeningBox->isChecked());
    FFilter->SetText(FFilterEdit->text());
    UpdateStatus();
}

void TConnectionsWindow::UpdateStatus()
{
    if (!FReadError.isEmpty()) {
        FCountLabel->setText(FReadError);
        return;
    }
    // Closed rows stay a moment, marked, but no longer exist: they are counted apart.
    int closed = 0;
    for (int r = 0; r < FModel->rowCount(); ++r)
        closed += FModel->ConditionAt(r) == TConnectionsModel::RowGone ? 1 : 0;
    const QString living = QStringLiteral("%1 endpoints").arg(FModel->rowCount() - closed);
    FCountLabel->setText(closed ? QStringLiteral("%1 (and %2 just closed), %3 shown")
                                      .arg(living)
                                      .arg(closed)
                                      .arg(FFilter->rowCount())
                                : QStringLiteral("%1, %2 shown").arg(living).arg(FFilter->rowCount()));
}

int TConnectionsWindow::CurrentSourceRow() const
{
    const QModelIndex current = FTable->currentIndex();
    if (!current.isValid())
        return -1;
    return FFilter->mapToSource(current).row();
}

TTextTable TConnectionsWindow::VisibleTable() const
{
    TTextTable table;
    table.reserve(static_cast<std::size_t>(FFilter->rowCount()) + 1);
    std::vector<std::string> titles;
    for (int c = 0; c < ConnectionsColumnCount; ++c)
        titles.push_back(ConnectionsColumnTitle(c).toStdString());
    table.push_back(std::move(titles));
    for (int r = 0; r < FFilter->rowCount(); ++r) {
        const TConnectionRow& row = FModel->RowAt(FFilter->mapToSource(FFilter->index(r, 0)).row());
        std::vector<std::string> cells;
        for (const QString& cell : row.Cells)
            cells.push_back(cell.toStdString());
        table.push_back(std::move(cells));
    }
    return table;
}

void TConnectionsWindow::CopySelectedRows()
{
    QModelIndexList rows = FTable->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& A, const QModelIndex& B) { return A.row() < B.row(); });
    QString text;
    for (const QModelIndex& r : rows) {
        std::vector<std::string> cells;
        for (const QString& cell : FModel->RowAt(FFilter->mapToSource(r).row()).Cells)
            cells.push_back(cell.toStdString());
        text += QString::fromStdString(JoinCells(cells, '\t')) + QLatin1Char('\n');
    }
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TConnectionsWindow::CopyVisibleRows()
{
    QString text;
    for (const auto& cells : VisibleTable())
        text += QString::fromStdString(JoinCells(cells, '\t')) + QLatin1Char('\n');
    QApplication::clipboard()->setText(text);
}

void TConnectionsWindow::FindThisProgram()
{
    const int row = CurrentSourceRow();
    if (row < 0 || !FServices.FindProgram)
        return;
    const TEndpoint& e = FModel->RowAt(row).Endpoint;
    if (e.Pid != 0 && !e.Program.empty())
        FServices.FindProgram(QString::fromStdString(e.Program));
}

int TConnectionsWindow::ServicePort(int Row) const
{
    // The service's port: a listener's own; on a connection the local port where something
    // of this machine listens on it (the server's end), else the remote one (a client's end,
    // whose local port is an ephemeral one nobody else shares).
    const TEndpoint& e = FModel->RowAt(Row).Endpoint;
    if (IsListeningEndpoint(e) || e.RemotePort == 0)
        return e.LocalPort;
    for (int r = 0; r < FModel->rowCount(); ++r) {
        const TEndpoint& other = FModel->RowAt(r).Endpoint;
        if (other.Protocol == e.Protocol && other.LocalPort == e.LocalPort && IsListeningEndpoint(other))
            return e.LocalPort;
    }
    return e.RemotePort;
}

void TConnectionsWindow::WhoElseUsesThisPort()
{
    const int row = CurrentSourceRow();
    if (row < 0)
        return;
    FFilterEdit->setText(TConnectionsFilter::PortFilterText(ServicePort(row)));
}

bool TConnectionsWindow::SaveVisibleRows(const QString& FileName, QString* Error)
{
    const TTextTable table = VisibleTable();
    std::string bytes;
    if (FileName.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
        bytes = CsvDocument(table);
    } else {
        bytes = HtmlTable(table, "Quillo: Connections");
    }
    std::string error;
    if (SaveReportFile(QFile::encodeName(FileName).toStdString(), bytes, &error))
        return true;
    if (Error)
        *Error = QString::fromStdString(error);
    return false;
}

void TConnectionsWindow::SaveClick()
{
    QString name;
    const QString csvFilter = QStringLiteral("CSV file (*.csv)");
    QString filter;
    if (FServices.AskSaveFileName)
        name = FServices.AskSaveFileName(this);
    else
        name = QFileDialog::getSaveFileName(this, QStringLiteral("Save connections"), QString(),
                                            QStringLiteral("HTML file (*.html);;") + csvFilter, &filter);
    if (name.isEmpty())
        return;
    // A name without an extension gets the chosen kind's, as the main window's reports do.
    if (QFileInfo(name).suffix().isEmpty())
        name += filter == csvFilter ? QStringLiteral(".csv") : QStringLiteral(".html");
    QString error;
    if (SaveVisibleRows(name, &error))
        return;
    if (FServices.ShowError)
        FServices.ShowError(this, error);
    else
        QMessageBox::critical(this, QStringLiteral("Quillo"), error);
}

void TConnectionsWindow::PrintClick()
{
    std::unique_ptr<QPrinter> printer;
    if (FServices.AskPrinter) {
        printer = FServices.AskPrinter(this);
    } else {
        printer = std::make_unique<QPrinter>();
        QPrintDialog dialog(printer.get(), this);
        if (dialog.exec() != QDialog::Accepted)
            printer.reset();
    }
    if (!printer)
        return;
    // The page's layout is settled before the document begins.
    const std::vector<std::string> lines = AlignedColumns(VisibleTable());
    QFont font(QString::fromStdString(TableFace().FaceName));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(TableFace().Points);
    // The widest row fits the page's width: the face shrinks (to 5 points at least, the
    // page turns sideways when even that is too wide), so no row wraps or is cut.
    // Measured as the line printer places the characters: whole pixels, one at a time.
    auto widest = [&](const QFont& Face) {
        const QFontMetrics metrics(Face, printer.get());
        qreal w = 0;
        for (const auto& line : lines) {
            int x = 0;
            for (const QChar ch : TLinePrinter::ToDeviceText(QString::fromStdString(line)))
                x += metrics.horizontalAdvance(ch);
            w = std::max(w, qreal(x));
        }
        return w;
    };
    auto pageWidth = [&] {
        return qreal(printer->pageLayout().paintRectPixels(printer->resolution()).width());
    };
    constexpr qreal SmallestPoints = 5;
    if (widest(font) > pageWidth()) {
        QFont smallest = font;
        smallest.setPointSizeF(SmallestPoints);
        if (widest(smallest) > pageWidth())
            printer->setPageOrientation(QPageLayout::Landscape);
        // Whole-pixel advances do not shrink in proportion: a few more steps may be needed.
        for (int step = 0; step < 20 && font.pointSizeF() > SmallestPoints && widest(font) > pageWidth();
             ++step)
            font.setPointSizeF(
                std::max(SmallestPoints, font.pointSizeF() * std::min(0.98, pageWidth() / widest(font))));
    }
    TLinePrinter lp(printer.get());
    if (!lp.BeginDoc())
        return;
    lp.SetFont(font);
    for (const auto& line : lines)
        lp.WriteLine(QString::fromStdString(line));
    lp.EndDoc();
}
