// The window's start as quillo's own main does it, until the first expose of the window.
// Prints the wall-clock time of that expose (CLOCK_REALTIME, nanoseconds) and ends, so
// that first-paint.sh measures from before the process started. With --sync the public
// address is fetched before the window shows, as the window started before the fetch
// went to a thread of its own.
#include "app/Main.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace
{
class TFirstExpose : public QObject
{
  protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Expose && !FSeen) {
            auto* window = qobject_cast<QWindow*>(Watched);
            if (window && window->isExposed()) {
                FSeen = true;
                timespec now{};
                clock_gettime(CLOCK_REALTIME, &now);
                std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                std::fflush(stdout);
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(Watched, Event);
    }

  private:
    bool FSeen = false;
};
} // namespace

int main(int argc, char** argv)
{
    const bool sync = argc > 1 && std::strcmp(argv[1], "--sync") == 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillo"));
    TFirstExpose expose;
    app.installEventFilter(&expose);
    TForm1Services services = TForm1Services::System();
    if (sync)
        services.GetPublicAddressInBackground = nullptr;
    TForm1 Form1(services);
    Form1.show();
    return app.exec();
}
