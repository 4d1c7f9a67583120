// Quillo: one window with the machine's place on the network.
#include "app/Main.h"
#include "connections/ConnectionsWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillo"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLO_VERSION));
    // Lets a Wayland desktop match the window to quillo.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillo"));
    // The tray icon keeps no process alive: closing the window ends Quillo.
    QApplication::setQuitOnLastWindowClosed(true);
    // "quillo connections" opens the Connections window alone.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1 && arguments.at(1) == QStringLiteral("connections")) {
        auto* connections = new TConnectionsWindow();
        connections->show();
        return app.exec();
    }
    TForm1 Form1;
    Form1.show();
    return app.exec();
}
