#include "app/Main.h"
#include "ui_Main.h"

#include "net/DnsToIp.h"
#include "net/NetworkReport.h"

#include <QCoreApplication>
#include <QStringList>

// The system's network report; the window keeps handling events (other commands
// included) while the report programs run.
void TForm1::IPConfigButtonClick()
{
    ClearLog();
    RunNetworkReport(
        [this](const std::vector<std::string>& Lines) {
            QStringList text;
            text.reserve(qsizetype(Lines.size()));
            for (const auto& line : Lines)
                text << QString::fromStdString(line);
            AppendLogLine(text.join(QLatin1Char('\n')));
        },
        [] { QCoreApplication::processEvents(); });
    ScrollLogToStart();
}

void TForm1::DnsToIpClick()
{
    if (ui->Edit10->text().isEmpty())
        return;
    ClearLog();
    // Looked up as typed: blanks are not trimmed.
    QString answer = QString::fromStdString(ResolveHostText(ui->Edit10->text().toStdString()));
    if (answer.isEmpty())
        answer = QStringLiteral("Error in Name");
    SetLogText(QStringLiteral("Ip Address for ") + ui->Edit10->text() + QStringLiteral(" Is >> ") + answer);
}
