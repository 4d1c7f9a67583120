#pragma once
// The Connections window: every TCP and UDP endpoint of the machine, refreshed live on a
// worker thread, sortable, filterable, copied, saved as HTML or CSV and printed.
#include "connections/ConnectionsDiff.h"
#include "connections/ConnectionsWorker.h"
#include "report/TableText.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QTableView;
class QToolButton;
class TConnectionsFilter;
class TConnectionsModel;

// What the window asks of the outside world; left empty, the system's own.
struct TConnectionsServices {
    TConnectionsWorker::TReader ReadTable;
    // Fills the main window's Find field with Program and runs Find; empty: no such item.
    std::function<void(const QString& Program)> FindProgram;
    // The file to save the visible rows to ("" when cancelled); a name ending in ".csv" gets
    // CSV, any other HTML.
    std::function<QString(QWidget* Parent)> AskSaveFileName;
    // The printer to print on, nullptr when cancelled.
    std::function<std::unique_ptr<QPrinter>(QWidget* Parent)> AskPrinter;
    // A modal error message box with the text and one OK button.
    std::function<void(QWidget* Parent, const QString& Text)> ShowError;
};

class TConnectionsWindow : public QMainWindow
{
    Q_OBJECT
  public:
    explicit TConnectionsWindow(TConnectionsServices Services = {}, QWidget* Parent = nullptr);
    ~TConnectionsWindow() override;

    TConnectionsModel* Model() const { return FModel; }
    TConnectionsFilter* Filter() const { return FFilter; }
    TConnectionsWorker* Worker() const { return FWorker.get(); }
    QMenu* RowMenu() const { return FRowMenu; }

    // The visible rows in view order, with the column titles first.
    TTextTable VisibleTable() const;
    void CopySelectedRows();
    void CopyVisibleRows();
    void FindThisProgram();
    void WhoElseUsesThisPort();
    // Writes the visible rows to FileName (CSV for ".csv", else HTML); false with Error set.
    bool SaveVisibleRows(const QString& FileName, QString* Error = nullptr);
    void SaveClick();
    void PrintClick();
    void RefreshNow();

  signals:
    // A diff has been applied (window thread).
    void Refreshed();

  protected:
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;

  private:
    void ApplyDiff(const std::shared_ptr<const TConnectionsDiff>& Diff);
    void UpdateFilter();
    void UpdateStatus();
    int CurrentSourceRow() const;
    int ServicePort(int Row) const;

    TConnectionsServices FServices;
    TConnectionsModel* FModel = nullptr;
    TConnectionsFilter* FFilter = nullptr;
    QTableView* FTable = nullptr;
    QLineEdit* FFilterEdit = nullptr;
    QToolButton* FPauseButton = nullptr;
    QComboBox* FIntervalBox = nullptr;
    QCheckBox* FTcpBox = nullptr;
    QCheckBox* FUdpBox = nullptr;
    QCheckBox* FIpv4Box = nullptr;
    QCheckBox* FIpv6Box = nullptr;
    QCheckBox* FListeningBox = nullptr;
    QLabel* FCountLabel = nullptr;
    QLabel* FOwnersLabel = nullptr;
    QMenu* FRowMenu = nullptr;
    QAction* FFindProgramAction = nullptr;
    QString FReadError;
    std::unique_ptr<TConnectionsWorker> FWorker;
};
