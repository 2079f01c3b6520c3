#include "app.h"
#include "dbusservice.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/linux/logind.h"
#include "platform/linux/unixsignals.h"
#include "platform/x11/x11pointer.h"
#include "platform/x11/x11screens.h"
#include "platform/x11/xconnection.h"
#include "singleinstance.h"
#include "trayicon.h"
#include "views/bubble/remarkbubble.h"
#include "windowsloader.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QScreen>
#include <QTimeZone>

#include <cstdio>

namespace {

/// The zone days and hours are counted in. Qt reads zone names, zoneinfo files
/// and POSIX rules from TZ; for anything it cannot read, the C library's present
/// offset is better than counting in UTC.
QTimeZone localZone()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone.isValid() ? zone : QTimeZone(QDateTime::currentDateTime().offsetFromUtc());
}

} // namespace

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

    if (claimInstance() == Instance::AlreadyRunning)
        return 0;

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
    Logind power;
    SystemClock clock;
    JsonFileDefaults defaults(JsonFileDefaults::standardPath());
    App app(Platform{clock, defaults, screens, pointer, power}, localZone(),
            Store::standardBackupPath(),
            LoginItem(LoginItem::standardPath(), QCoreApplication::applicationFilePath()));

    TrayIcon tray;
    QObject::connect(&app, &App::titleChanged, &tray, &TrayIcon::setTitle);
    QObject::connect(&tray, &TrayIcon::pressed, &app, &App::toggleMenu);
    app.statusItemRect = [&tray] { return tray.geometry(); };
    QObject::connect(&app, &App::openUrlRequested, &app,
                     [](const QUrl& url) { QDesktopServices::openUrl(url); });

    WindowsLoader windows(app);

    // The remark bubble: placed in Qt's coordinates (the pointer and the usable
    // area of each display, panels excluded), dismissed by any click or key.
    RemarkBubble bubble;
    bubble.makePanel = [&windows](BubbleModel* model) { return windows.makeBubble(model); };
    bubble.pointerAt = [] { return QPointF(QCursor::pos()); };
    bubble.screenAreas = [] {
        QList<ScreenArea> areas;
        for (const QScreen* screen : QGuiApplication::screens())
            areas.append({screen->geometry(), screen->availableGeometry()});
        return areas;
    };
    bubble.watchPresses = [&pointer](bool on) { pointer.watchPresses(on); };
    QObject::connect(&pointer, &X11Pointer::pressed, &bubble, &RemarkBubble::pressed);
    app.live.view = &bubble;
    app.live.buttonsPressed = [&pointer] { return pointer.buttonsHeld(); };

    UnixSignals signals;
    QObject::connect(&signals, &UnixSignals::terminateRequested, &qapp, &QCoreApplication::quit);
    QObject::connect(&app, &App::quitRequested, &qapp, &QCoreApplication::quit);
    QObject::connect(&qapp, &QCoreApplication::aboutToQuit, &app, &App::willTerminate);

    app.start();
    exportApp(app);

    return QApplication::exec();
}
