// Port commands: the port scan and its Stop, "All Ports" and "Find".
#include "app/Main.h"
#include "controls/IPAddressEdit.h"
#include "controls/ValidateEdit.h"
#include "net/TcpTable.h"
#include "scan/TestThread1.h"
#include "ui_Main.h"

#include <QHeaderView>
#include <QObject>
#include <QTreeWidget>

namespace {

// The window as the port scan sees it. It belongs to the worker (a child of the thread
// object), so it lives exactly as long as the worker that calls it.
class TForm1PortScanHost : public QObject, public TPortScanHost {
public:
    explicit TForm1PortScanHost(TForm1& Form) : FForm(Form) {}

    void ClearLog() override { FForm.ClearLog(); }
    void AppendLogLine(const QString& Text) override { FForm.AppendLogLine(Text); }
    void AppendHighlightedLogLine(const QString& Text) override { FForm.AppendHighlightedLogLine(Text); }
    void SetLogTabStops(double FirstPt, double SecondPt) override { FForm.SetLogTabStops(FirstPt, SecondPt); }
    void ShowCurrentItem(const QString& Text) override { FForm.ShowCurrentItem(Text); }
    void ClearInformation() override { FForm.ClearInformation(); }
    void SetScanButtonsEnabled(bool Enabled) override { FForm.SetScanButtonsEnabled(Enabled); }
    void SetProgressVisible(bool Visible) override { FForm.SetProgressVisible(Visible); }

    QString FirstPortText() override { return FForm.ui->Edit5->Text(); }
    QString LastPortText() override { return FForm.ui->Edit6->Text(); }
    TPortChoice PortChoice() override
    {
        if (FForm.ui->All->isChecked())
            return TPortChoice::All;
        if (FForm.ui->RadioButton4->isChecked())
            return TPortChoice::Open;
        if (FForm.ui->RadioButton5->isChecked())
            return TPortChoice::Close;
        return TPortChoice::None;
    }
    bool RemotePortsChecked() override { return FForm.ui->CheckBox2->isChecked(); }
    QString PortScanAddress() override
    {
        // Tested in this order; a later checked button wins, none gives the empty text.
        QString address;
        if (FForm.ui->RadioButton1->isChecked())
            address = FForm.ui->Edit1->Text();
        if (FForm.ui->RadioButton2->isChecked())
            address = FForm.ui->Edit2->Text();
        if (FForm.ui->RadioButton3->isChecked())
            address = FForm.ui->Edit3->Text();
        return address;
    }
    void ShowPortScanError(const QString& Text) override { FForm.ShowError(Text); }

private:
    TForm1& FForm;
};

} // namespace

void TForm1::ScanForPortsButtonClick()
{
    ClearLog();
    ClearInformation();
    if (FThread1) {
        // Deleting the worker stops it and waits, carrying out its hand-overs meanwhile.
        TTestThread1* previous = FThread1;
        FThread1 = nullptr;
        delete previous;
    }
    SetProgressVisible(true);
    SetScanButtonsEnabled(false);
    auto* host = new TForm1PortScanHost(*this);
    FThread1 = new TTestThread1(*host, FQueue);
    host->setParent(FThread1);
    FThread1->start();
}

void TForm1::StopScanForPortsButtonClick()
{
    if (!FThread1)
        return;
    TTestThread1* worker = FThread1;
    FThread1 = nullptr;
    delete worker; // requests termination and waits for the row the worker is on
    SetProgressVisible(false);
    SetScanButtonsEnabled(true);
}

void TForm1::Button3Click()
{
    QTreeWidget* list = ui->ListView1;
    list->clear();
    ui->Button3->setEnabled(false);
    std::vector<TcpPortRow> rows = ListAllTcpPorts();
    // The list keeps itself sorted by name; sorting once before adding gives the same order.
    SortTcpPortRowsByName(rows);
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& r : rows) {
        auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(r.Name), QString::fromStdString(r.LAdd),
                                                     QString::fromStdString(r.LPort), QString::fromStdString(r.RAdd),
                                                     QString::fromStdString(r.RPort)});
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled); // read-only
        items.append(item);
    }
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->addTopLevelItems(items);
    // Every entry counts for a column's width, not only the first thousand.
    list->header()->setResizeContentsPrecision(-1);
    for (int c = 0; c < list->columnCount(); ++c)
        list->resizeColumnToContents(c);
    ui->Button3->setEnabled(true);
    ShowListTcpPortsPanel();
}

void TForm1::Button4Click()
{
    ui->Memo3->clear();
    QString text = QString::fromStdString(FindProgramPorts(ui->Edit9->text().toStdString()));
    // Each line ends CR LF; the pane takes a lone line break per line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ui->Memo3->setPlainText(text);
    if (ui->Memo3->toPlainText().isEmpty())
        ui->Memo3->setPlainText(QStringLiteral("No ports Found"));
}
