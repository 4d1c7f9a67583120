// "Who Holds Port...": the menu item, its question and its answer in the output log.
#include "app/HolderPortDialog.h"
#include "app/Main.h"

#include "net/PortHolder.h"

#include <QAction>
#include <QMenu>

QAction* TForm1::AddCommandItem(const QString& Text, const QString& Name)
{
    auto* item = new QAction(Text, FPopupMenu1);
    item->setObjectName(Name);
    // Above the separator, with the other commands; Close stays last.
    QAction* before = nullptr;
    for (QAction* a : FPopupMenu1->actions())
        if (a->objectName() == QStringLiteral("N1"))
            before = a;
    FPopupMenu1->insertAction(before, item);
    return item;
}

void TForm1::AddHolderItem()
{
    QAction* item = AddCommandItem(QStringLiteral("Who Holds Port..."), QStringLiteral("WhoHoldsPort1"));
    connect(item, &QAction::triggered, this, &TForm1::WhoHoldsPort1Click);
}

void TForm1::WhoHoldsPort1Click()
{
    THolderPortDialog dialog(
        [this](QWidget* Parent, const QString& Reason) {
            if (FServices.ShowError)
                FServices.ShowError(Parent, Reason);
        },
        this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TResult<std::uint16_t> port = ParseHolderPort(dialog.PortText().toStdString());
    if (!port)
        return; // the dialog has refused it already
    // One table read and a bind probe: done at once, on the window thread like All Ports.
    WritePortHolders(FLogSink, FindPortHolders(port.Value(), dialog.Udp() ? TEndpointProtocol::Udp
                                                                          : TEndpointProtocol::Tcp));
    ScrollLogToStart();
}
