#include "scan/TestThread1.h"

#include "net/CheckPort.h"
#include "net/TcpTable.h"
#include "scan/HandOverQueue.h"

#include <algorithm>

bool PortTextToInt(const QString& Text, qint32& Value)
{
    qsizetype i = 0;
    const qsizetype n = Text.size();
    while (i < n && Text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (Text[i] == QLatin1Char('+') || Text[i] == QLatin1Char('-'))) {
        negative = Text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && Text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && Text[i] == QLatin1Char('0') &&
               (Text[i + 1] == QLatin1Char('x') || Text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i == n)
        return false;
    // Decimal stays within signed 32 bits; hex may use all 32 bits and wraps to signed.
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    quint64 v = 0;
    for (; i < n; ++i) {
        const char16_t c = Text[i].unicode();
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        if (d < 0)
            return false;
        v = v * static_cast<quint64>(base) + static_cast<quint64>(d);
        if (v > limit)
            return false;
    }
    auto word = static_cast<quint32>(v);
    if (negative)
        word = 0u - word;
    Value = static_cast<qint32>(word);
    return true;
}

namespace {

QString ChoiceHeading(TPortChoice Choice)
{
    switch (Choice) {
    case TPortChoice::All: return QStringLiteral(" All ");
    case TPortChoice::Open: return QStringLiteral(" All Open ");
    case TPortChoice::Close: return QStringLiteral(" All Close");
    case TPortChoice::None: break;
    }
    return {};
}

QString RemoteHeading(bool Remote)
{
    return Remote ? QStringLiteral(" REMOTE IP PORTS On  ") : QStringLiteral(" LOCAL IP PORTS On  ");
}

void RunEndSteps(TPortScanHost& Host, const TOnWindow& OnWindow)
{
    OnWindow([&] {
        Host.SetScanButtonsEnabled(true);
        Host.SetProgressVisible(false);
    });
}

} // namespace

TPortScanEnd RunPortScan(TPortScanHost& Host, const TOnWindow& OnWindow, const std::function<bool()>& Terminated)
{
    QString firstText, lastText;
    if (!OnWindow([&] {
            firstText = Host.FirstPortText();
            lastText = Host.LastPortText();
        }))
        return TPortScanEnd::Stopped;

    // A port text that is no integer ends the scan as a finished one, after saying which field.
    qint32 first = 0, last = 0;
    const bool firstOk = PortTextToInt(firstText, first);
    const bool lastOk = firstOk && PortTextToInt(lastText, last);
    if (!firstOk || !lastOk) {
        const QString message = !firstOk
            ? QStringLiteral("First Port To Scan: \"%1\" is not a whole number.").arg(firstText)
            : QStringLiteral("Up to this Port to Scan: \"%1\" is not a whole number.").arg(lastText);
        if (!OnWindow([&] { Host.ShowPortScanError(message); }))
            return TPortScanEnd::Stopped;
        RunEndSteps(Host, OnWindow);
        return TPortScanEnd::Refused;
    }

    if (!OnWindow([&] {
            Host.SetLogTabStops(250, 300);
            Host.AppendLogLine(QStringLiteral("Check for") + ChoiceHeading(Host.PortChoice()) +
                               RemoteHeading(Host.RemotePortsChecked()) + Host.PortScanAddress());
            Host.AppendLogLine(QString());
        }))
        return TPortScanEnd::Stopped;

    // One table read and one snapshot serve the whole scan: the IPv4 rows, then the IPv6 rows.
    TTcpTable table;
    if (ReadTcpTable(table)) {
        std::string name;
        // False when the scan has to end after this row.
        auto scanRow = [&](std::uint32_t OwningPid, std::uint32_t LocalPort, std::uint32_t RemotePort) {
            ProcessNameFromPid(table.Snapshot, OwningPid, name);
            const int port = TcpRowPort(LocalPort);
            if (port >= first && port <= last) {
                bool remote = false;
                QString address;
                // The choice, CheckBox2 and the address are read again for every row, so a
                // change during the scan applies from the next row on.
                if (!OnWindow([&] {
                        remote = Host.RemotePortsChecked();
                        address = Host.PortScanAddress();
                    }))
                    return false;
                const int shown = remote ? TcpRowPort(RemotePort) : port;
                // The probe always takes the local port, whichever port the line shows.
                const bool open = PortIsOpen(static_cast<std::uint16_t>(port), address.toStdString());
                const QString head = QString::fromStdString(name) + QStringLiteral("\t  port ") +
                                     QString::number(shown) + QLatin1Char('\t');
                if (!OnWindow([&] {
                        const TPortChoice choice = Host.PortChoice();
                        if (open && (choice == TPortChoice::All || choice == TPortChoice::Open))
                            Host.AppendLogLine(head + QStringLiteral(" Open"));
                        else if (!open && (choice == TPortChoice::All || choice == TPortChoice::Close))
                            Host.AppendHighlightedLogLine(head + QStringLiteral(" Not Open"));
                    }))
                    return false;
            }
            return !Terminated();
        };
        for (const auto& row : table.Rows)
            if (!scanRow(row.dwOwningPid, row.dwLocalPort, row.dwRemotePort))
                return TPortScanEnd::Stopped;
        for (const auto& row : table.Rows6)
            if (!scanRow(row.dwOwningPid, row.dwLocalPort, row.dwRemotePort))
                return TPortScanEnd::Stopped;
    }
    RunEndSteps(Host, OnWindow);
    return TPortScanEnd::Finished;
}

void SortTcpPortRowsByName(std::vector<TcpPortRow>& Rows)
{
    // Each name is converted once; the rows move once, after the sort.
    std::vector<std::pair<QString, std::size_t>> keys;
    keys.reserve(Rows.size());
    for (std::size_t i = 0; i < Rows.size(); ++i)
        keys.emplace_back(QString::fromStdString(Rows[i].Name), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& A, const auto& B) { return QString::localeAwareCompare(A.first, B.first) < 0; });
    std::vector<TcpPortRow> sorted;
    sorted.reserve(Rows.size());
    for (const auto& k : keys)
        sorted.push_back(std::move(Rows[k.second]));
    Rows = std::move(sorted);
}

TTestThread1::TTestThread1(TPortScanHost& Host, THandOverQueue& Queue, QObject* parent)
    : QThread(parent), FHost(Host), FQueue(Queue)
{
}

TTestThread1::~TTestThread1()
{
    // Freeing a running worker stops it after its current row; the window thread keeps
    // carrying out its hand-overs while it waits, so the two cannot block each other.
    requestInterruption();
    FQueue.WaitForThread(this);
}

void TTestThread1::run()
{
    FEnd = RunPortScan(
        FHost, [this](const std::function<void()>& Op) { return FQueue.Invoke(Op); },
        [this] { return isInterruptionRequested(); });
}
