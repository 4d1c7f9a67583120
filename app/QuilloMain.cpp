// Quillo: one window with the machine's place on the network.
#include "app/Main.h"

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
    TForm1 Form1;
    Form1.show();
    return app.exec();
}
