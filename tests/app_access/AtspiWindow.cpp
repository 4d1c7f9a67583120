// The main window as a screen reader meets it, for the test that reads it over the
// desktop's accessibility bus: offline (no network, no host lookup), with a few log lines.
// "--dark" shows it in Fusion with a dark palette, "--connections" opens the Connections
// window beside it (for looking at both themes by eye).
#include "app/Main.h"
#include "controls/LogPane.h"
#include "support/OfflineWorld.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillo-atspi-window"));
    const QStringList arguments = QApplication::arguments();
    if (arguments.contains(QStringLiteral("--dark"))) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QPalette p;
        const QColor window(34, 32, 32), base(30, 30, 30), button(53, 53, 53), text(230, 230, 230);
        for (auto [role, colour] :
             {std::pair{QPalette::Window, window}, std::pair{QPalette::WindowText, text},
              std::pair{QPalette::Base, base}, std::pair{QPalette::AlternateBase, button},
              std::pair{QPalette::Text, text}, std::pair{QPalette::Button, button},
              std::pair{QPalette::ButtonText, text}, std::pair{QPalette::Highlight, QColor(42, 130, 218)},
              std::pair{QPalette::HighlightedText, QColor(Qt::black)}})
            p.setColor(role, colour);
        QApplication::setPalette(p);
    }
    TWorld world;
    TForm1 form(world.Services());
    auto* log = form.findChild<TLogPane*>(QStringLiteral("Memo1"));
    log->AppendLogLine(QStringLiteral("Testing For Range of IP"));
    log->AppendHighlightedLogLine(QStringLiteral("Test Ip  127.0.0.2  Time Out"));
    log->AppendLogLine(QStringLiteral("Test Ip  127.0.0.3  Ok"));
    form.show();
    if (arguments.contains(QStringLiteral("--connections")))
        form.Connections1Click();
    return app.exec();
}
