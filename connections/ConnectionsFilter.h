#pragma once
// The rows the window shows and their order: a text that matches program, addresses, ports
// or state as typed, toggles for each protocol and family, listening only; sorting by any
// column, ports and process ids as numbers, addresses by their bytes.
#include <QSortFilterProxyModel>

class TConnectionsModel;

class TConnectionsFilter : public QSortFilterProxyModel
{
    Q_OBJECT
  public:
    explicit TConnectionsFilter(QObject* Parent = nullptr);
    void SetConnectionsModel(TConnectionsModel* Model);

    // A text that is ":" and digits matches exactly that local or remote port; any other text
    // is looked for, ignoring case, in program, addresses, ports, state and user, and in
    // each address with its port ("127.0.0.1:631", "[::1]:631").
    void SetText(const QString& Text);
    void SetProtocols(bool Tcp, bool Udp);
    void SetFamilies(bool Ipv4, bool Ipv6);
    void SetListeningOnly(bool On);
    // The filter text that shows every endpoint on Port.
    static QString PortFilterText(int Port);

  protected:
    bool filterAcceptsRow(int SourceRow, const QModelIndex& SourceParent) const override;
    bool lessThan(const QModelIndex& Left, const QModelIndex& Right) const override;

  private:
    TConnectionsModel* FModel = nullptr;
    QString FText;
    int FPort = -1; // from a ":port" text
    bool FTcp = true;
    bool FUdp = true;
    bool FIpv4 = true;
    bool FIpv6 = true;
    bool FListeningOnly = false;
};
