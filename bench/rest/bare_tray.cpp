// bare_tray: the least a Qt tray program can be. A QApplication and a
// QSystemTrayIcon with a plain icon drawn once, nothing else; what it costs to
// start, to keep in memory and to keep running idle is the floor any Qt tray
// utility stands on. Quits on SIGTERM like any process, with no clean-up to do.

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QPixmap plain(22, 22);
    plain.fill(QColor(237, 99, 51));
    QSystemTrayIcon tray{QIcon(plain)};
    tray.show();
    return QApplication::exec();
}
