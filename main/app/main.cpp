#include "app.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/unixsignals.h"
#include "platform/x11/x11pointer.h"
#include "platform/x11/x11screens.h"
#include "platform/x11/xconnection.h"

#include <QApplication>
#include <QDBusConnection>
#include <QTimeZone>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Pointer positions, display frames and the tray all speak X11 coordinates;
    // under Wayland that is XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Roamwise"));
    QApplication::setApplicationVersion(QStringLiteral(ROAMWISE_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    XConnection x;
    if (!x.isValid()) {
        std::fputs("roamwise: cannot connect to the X display\n", stderr);
        return 1;
    }
    X11Screens screens(x);
    X11Pointer pointer(x);
    if (!pointer.isValid()) {
        std::fputs("roamwise: the X server has no XInput 2; pointer movement cannot be seen\n",
                   stderr);
        return 1;
    }

    SystemClock clock;
    JsonFileDefaults defaults(JsonFileDefaults::standardPath());
    App app(clock, defaults, screens, pointer, QTimeZone::systemTimeZone(),
            Store::standardBackupPath());

    UnixSignals signals;
    QObject::connect(&signals, &UnixSignals::terminateRequested, &qapp, &QCoreApplication::quit);
    QObject::connect(&qapp, &QCoreApplication::aboutToQuit, &app, &App::willTerminate);

    app.start();
    // Owning the name tells the desktop (and scripts) that Roamwise is up and counting.
    QDBusConnection::sessionBus().registerService(QStringLiteral("app.roamwise.Roamwise"));

    return QApplication::exec();
}
