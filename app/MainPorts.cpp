// Port commands: the port scan and its Stop, "All Ports" and "Find".
#include "app/Main.h"
#include "controls/IPAddressEdit.h"
#include "controls/ValidateEdit.h"
#include "net/CommandFlows.h"
#include "scan/TestThread1.h"
#include "ui_Main.h"

#include <QHeaderView>
#include <QObject>
#include <QTreeWidget>

namespace
{

// The window as the port scan sees it. It belongs to the worker (a child of the thread
// object), so it lives exactly as long as the worker that calls it.
class TForm1PortScanHost : public QObject, public TPortScanHost
{
  public:
    TForm1PortScanHost(TForm1& Form, Ui::TForm1& Ui) : FForm(Form), FUi(Ui) {}

    void ClearLog() override { FForm.ClearLog(); }
    void AppendLogLine(const QString& Text) override { FForm.AppendLogLine(Text); }
    void AppendHighlightedLogLine(const QString& Text) override { FForm.AppendHighlightedLogLine(Text); }
    void AppendLogLines(const QList<THandedLine>& Lines) override { FForm.AppendLogLines(Lines); }
    void SetLogTabStops(double FirstPt, double SecondPt) override { FForm.SetLogTabStops(FirstPt, SecondPt); }
    void ShowCurrentItem(const QString& Text) override { FForm.ShowCurrentItem(Text); }
    void ClearInformation() override { FForm.ClearInformation(); }
    void SetScanButtonsEnabled(bool Enabled) override { FForm.SetScanButtonsEnabled(Enabled); }
    void SetProgressVisible(bool Visible) override { FForm.SetProgressVisible(Visible); }

    QString FirstPortText() override { return FUi.Edit5->Text(); }
    QString LastPortText() override { return FUi.Edit6->Text(); }
    TPortChoice PortChoice() override
    {
        if (FUi.All->isChecked())
            return TPortChoice::All;
        if (FUi.RadioButton4->isChecked())
            return TPortChoice::Open;
        if (FUi.RadioButton5->isChecked())
            return TPortChoice::Close;
        return TPortChoice::None;
    }
    bool RemotePortsChecked() override { return FUi.CheckBox2->isChecked(); }
    QString PortScanAddress() override
    {
        // Tested in this order; a later checked button wins, none gives the empty text.
        QString address;
        if (FUi.RadioButton1->isChecked())
            address = FUi.Edit1->Text();
        if (FUi.RadioButton2->isChecked())
            address = FUi.Edit2->Text();
        if (FUi.RadioButton3->isChecked())
            address = FUi.Edit3->Text();
        return address;
    }
    void ShowPortScanError(const QString& Text) override { FForm.ShowError(Text); }

  private:
    TForm1& FForm;
    Ui::TForm1& FUi;
};

} // namespace

void TForm1::ScanForPortsButtonClick()
{
    ClearLog();
    ClearInformation();
    StopPortScan();
    SetProgressVisible(true);
    SetScanButtonsEnabled(false);
    auto* host = new TForm1PortScanHost(*this, *ui);
    FThread1 = std::make_unique<TTestThread1>(*host, FQueue);
    host->setParent(FThread1.get());
    FThread1->start();
}

void TForm1::StopScanForPortsButtonClick()
{
    StopPortScan();
}

void TForm1::StopPortScan()
{
    if (!FThread1)
        return;
    // Freeing the worker requests termination and waits for the row it is on, carrying
    // out its hand-overs meanwhile.
    std::unique_ptr<TTestThread1> worker = std::move(FThread1);
    worker.reset();
    SetProgressVisible(false);
    SetScanButtonsEnabled(true);
}

void TForm1::Button3Click()
{
    QTreeWidget* list = ui->ListView1;
    list->clear();
    ui->Button3->setEnabled(false);
    // The list keeps itself sorted by name; sorting once before adding gives the same order.
    const std::vector<TcpPortRow> rows = ListTcpPortsByName();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& r : rows) {
        auto* item = new QTreeWidgetItem(QStringList{
            QString::fromStdString(r.Name), QString::fromStdString(r.LAdd), QString::fromStdString(r.LPort),
            QString::fromStdString(r.RAdd), QString::fromStdString(r.RPort)});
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

namespace
{
// Find's pane as the flow writes to it: one line per port, each ending in a line break,
// or the one line that says none was found.
class TFindPaneSink : public TLogSink
{
  public:
    void AppendLogLine(const std::string& Text) override { Lines.push_back(Text); }
    void AppendHighlightedLogLine(const std::string& Text) override { Lines.push_back(Text); }
    void SetLogTabStops(const std::vector<double>&) override {}
    std::vector<std::string> Lines;
};
} // namespace

void TForm1::Button4Click()
{
    ui->Memo3->clear();
    TFindPaneSink pane;
    const bool found = WriteFindPorts(pane, ui->Edit9->text().toStdString());
    QString text;
    for (const auto& line : pane.Lines)
        text += QString::fromStdString(line) + (found ? QStringLiteral("\n") : QString());
    ui->Memo3->setPlainText(text);
}
