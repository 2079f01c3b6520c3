#include "app.h"
#include "cli.h"
#include "dbusservice.h"
#include "devicessetup.h"
#include "logic/language/language.h"
#include "logic/menu/traynotice.h"
#include "logic/tracking/devicepointer.h"
#include "modules.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/deviceinput.h"
#include "platform/gnome/gnomeextension.h"
#include "platform/gui/guiscreens.h"
#include "platform/kwin/kwinscript.h"
#include "platform/linux/compositorfeed.h"
#include "platform/linux/logind.h"
#include "platform/linux/seat.h"
#include "platform/linux/unixsignals.h"
#include "platform/loglimit.h"
#include "platform/switchingpointer.h"
#include "platform/x11/x11pointer.h"
#include "platform/x11/x11record.h"
#include "platform/x11/x11screens.h"
#include "platform/x11/xconnection.h"
#include "pointersource.h"
#include "remarknotifications.h"
#include "singleinstance.h"
#include "thismachine.h"
#include "trayitem.h"
#include "views/bubble/remarkbubble.h"
#include "windowsloader.h"

#include <QApplication>
#include <QClipboard>
#include <QCommandLineParser>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QScreen>
#include <QStandardPaths>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

/// The udev rule that lets the seat's user read pointer devices: installed, or
/// in the source tree of a build that was not.
QString udevRule()
{
    const QString installed = QStringLiteral(ROAMWISE_UDEV_RULE);
    return QFile::exists(installed) ? installed : QStringLiteral(ROAMWISE_UDEV_RULE_SOURCE);
}

/// The command that gives the seat's user access to the pointer devices.
QString accessFix()
{
    return QStringLiteral(
               "sudo install -m 644 %1 /etc/udev/rules.d/ && sudo udevadm trigger -s input")
        .arg(udevRule());
}

/// A point in the X server's root coordinates (device pixels) in Qt's logical
/// ones: each screen keeps its top left, and its size is divided by its scale.
QPointF logicalFromRoot(QPointF root)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect frame = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        if (QRectF(frame.topLeft(), QSizeF(frame.size()) * ratio).contains(root))
            return frame.topLeft() + (root - frame.topLeft()) / ratio;
    }
    return root;
}

/// How long the desktop has to show the item before the program says nothing does.
constexpr int trayNoticeDelayMs = 8000;

QString problemText(DeviceInput::Problem problem)
{
    switch (problem) {
    case DeviceInput::Problem::None:
        return {};
    case DeviceInput::Problem::NoDevice:
        return QStringLiteral("No pointer device found: connect a mouse or touchpad.");
    case DeviceInput::Problem::NoPermission:
        return QStringLiteral("No permission to read the pointer devices. Fix: %1 (or: sudo "
                              "usermod -aG input $USER, then log in again)")
            .arg(accessFix());
    case DeviceInput::Problem::SeatAway:
        return QStringLiteral("Another session has the seat: counting resumes when this one is "
                              "active again.");
    }
    return {};
}

/// Counts with the devices: the virtual pointer starts where the desktop says
/// the pointer is, stays inside the displays as they change, and the program
/// says plainly (on stderr and the bus) while it cannot count and why. inUse:
/// whether the devices count now (not while a compositor's feed does), for what
/// is said and for taking the seat's devices back.
void startDevices(
    App& app, DeviceInput& devices, DevicePointer& pointer, Screens& screens, SessionSeat& seat,
    const std::function<bool()>& inUse = [] { return true; })
{
    const auto areas = [&screens] {
        QList<QRectF> list;
        for (const Monitor& m : screens.monitors())
            list.append(m.frame);
        return list;
    };
    const QList<QRectF> displays = areas();
    pointer.setAreas(displays);
    // The X server says where the pointer is; where nobody says, it starts in the
    // middle of the primary display, as compositors start theirs.
    if (QGuiApplication::platformName() == QLatin1String("xcb") || displays.isEmpty())
        pointer.setPosition(QCursor::pos());
    else
        pointer.setPosition(displays.first().center());
    QObject::connect(&screens, &Screens::changed, &pointer,
                     [&pointer, areas] { pointer.setAreas(areas()); });
    pointer.setSource(&devices);
    // No remark comes in the middle of a drag: the devices say when a button is
    // down where no X server does (and beside it where one does).
    app.live.buttonsPressed = [&devices, server = app.live.buttonsPressed] {
        return devices.buttonsHeld() || (server && server());
    };
    const auto report = [&app, &devices, inUse] {
        if (!inUse())
            return;
        const QString problem = problemText(devices.problem());
        const bool counting = devices.problem() == DeviceInput::Problem::None;
        if (!problem.isEmpty() && problem != app.pointerProblem())
            std::fprintf(stderr, "roamwise: %s\n", qUtf8Printable(problem));
        const bool access = devices.problem() == DeviceInput::Problem::NoPermission;
        // While the seat is away there is nothing to fix, and nobody here to see it.
        const bool away = devices.problem() == DeviceInput::Problem::SeatAway;
        app.setPointerState(counting ? QStringLiteral("libinput") : QStringLiteral("none"), problem,
                            counting || away ? PointerTrouble::None
                            : access         ? PointerTrouble::NoAccess
                                             : PointerTrouble::NoDevice,
                            access ? accessFix() : QString());
    };
    QObject::connect(&devices, &DeviceInput::problemChanged, &app, report);
    // Another session on the seat (a VT switch, another user) gets the devices.
    QObject::connect(&seat, &SessionSeat::activeChanged, &devices,
                     [&devices, inUse](bool active) { devices.setActive(active && inUse()); });
    devices.start();
    report();
}

/// The devices module's pointer input, or nothing where the module is missing.
std::unique_ptr<DeviceInput> loadDevices(const DevicesSetup& setup)
{
    using Create = QObject* (*)(const DevicesSetup*);
    const auto create = reinterpret_cast<Create>(
        resolveModule(QStringLiteral("libroamwise-devices.so"), "roamwise_devices"));
    return std::unique_ptr<DeviceInput>(create ? qobject_cast<DeviceInput*>(create(&setup))
                                               : nullptr);
}

const QString missingDevicesModule =
    QStringLiteral("The devices module (libroamwise-devices.so) is missing: reinstall Roamwise.");

/// What counts while a compositor's feed is chosen: the feed while it answers;
/// meanwhile the devices where the choice allows (opened only once they are
/// needed, and let go while the feed counts), else nothing. Each change is said
/// on stderr and on the bus.
struct FeedWiring
{
    App& app;
    CountingSource& counting;
    SwitchingPointer& pointer;
    CompositorFeed& feed;
    KWinScript& kwin;
    GnomeExtension& shell;
    DevicePointer& devicePointer;
    std::unique_ptr<DeviceInput>& devices;
    const DevicesSetup& setup;
    Screens& screens;
    SessionSeat& seat;
    RemarkNotifications& notifications;
    /// The desktop was told once, in a notification, how to switch the extension on.
    bool toldShell = false;

    void follow()
    {
        switch (counting.from()) {
        case CountingSource::From::Feed:
            if (devices)
                devices->setActive(false);
            pointer.switchTo(&feed);
            app.setPointerState(counting.feed(), {});
            break;
        case CountingSource::From::Devices:
            // The emulation goes on from where the compositor's cursor was.
            if (const std::optional<QPointF> at = feed.lastPosition())
                devicePointer.setPosition(*at);
            pointer.switchTo(&devicePointer);
            if (!devices) {
                devices = loadDevices(setup);
                if (!devices) {
                    std::fprintf(stderr, "roamwise: %s\n", qUtf8Printable(missingDevicesModule));
                    app.setPointerState(QStringLiteral("none"), missingDevicesModule);
                    break;
                }
                startDevices(app, *devices, devicePointer, screens, seat,
                             [this] { return counting.from() == CountingSource::From::Devices; });
                // Connected after the devices' own report, so that it has the last word.
                QObject::connect(devices.get(), &DeviceInput::problemChanged, &app,
                                 [this] { tellShellFix(); });
                tellShellFix();
            } else {
                devices->setActive(seat.active());
                app.setPointerState(QStringLiteral("libinput"), {});
                Q_EMIT devices->problemChanged();
            }
            break;
        case CountingSource::From::Nothing: {
            pointer.switchTo(&feed);
            if (shell.state() == GnomeExtension::State::Disabled && shell.shellRuns()) {
                app.setPointerState(QStringLiteral("none"), shell.problem(),
                                    PointerTrouble::NoDevice, GnomeExtension::enableCommand);
                tellShellOnce();
                break;
            }
            const bool wantsShell = counting.chosen() == PointerSource::GnomeShell;
            const QString problem =
                wantsShell
                    ? (shell.problem().isEmpty() ? QStringLiteral("GNOME Shell's cursor cannot be "
                                                                  "read: GNOME Shell does not run")
                                                 : shell.problem())
                    : QStringLiteral("KWin's cursor cannot be read: %1")
                          .arg(kwin.problem().isEmpty() ? QStringLiteral("KWin does not run")
                                                        : kwin.problem());
            app.setPointerState(QStringLiteral("none"), problem);
            break;
        }
        case CountingSource::From::X11:
            break;
        }
    }

    /// While the devices count in GNOME Shell for want of the extension being
    /// enabled, what the user can do about it is the one thing worth saying:
    /// where the devices cannot be read either, the menu's first row offers the
    /// command that enables it.
    void tellShellFix()
    {
        if (counting.from() != CountingSource::From::Devices || !shell.shellRuns() ||
            shell.state() != GnomeExtension::State::Disabled)
            return;
        const bool counts = devices && devices->problem() == DeviceInput::Problem::None;
        app.setPointerState(counts ? QStringLiteral("libinput") : QStringLiteral("none"),
                            shell.problem(),
                            counts ? PointerTrouble::None : PointerTrouble::NoDevice,
                            GnomeExtension::enableCommand);
        tellShellOnce();
    }

    /// A line on stderr is easily missed on a desktop: the way to switch the
    /// extension on is also said once in a notification, which stays until read.
    void tellShellOnce()
    {
        if (toldShell)
            return;
        toldShell = true;
        notifications.tell(shell.problem());
    }
};

} // namespace

int main(int argc, char* argv[])
{
    // A command for the running copy or the stored history needs no display.
    if (isCommandLine(argc, argv))
        return runCommandLine(argc, argv);

    // Qt on its own would pass over Wayland on GNOME and then fail where there is
    // no XWayland: the session says which platform to speak.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qtPlatformFor(QProcessEnvironment::systemEnvironment()));
    // Every window of ours draws its own frame, so Qt's Wayland decorations are
    // never wanted; asking for none also keeps Qt from loading EGL (and with it
    // the GPU driver, some 50 MB) to find out whether it could draw them.
    if (qEnvironmentVariableIsEmpty("QT_WAYLAND_DISABLE_WINDOWDECORATION"))
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");

    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Roamwise"));
    QApplication::setApplicationVersion(QStringLiteral(ROAMWISE_VERSION));
    // Taskbars and docks find the windows' name and icon through the menu entry
    // this names (app.roamwise.Roamwise.desktop, after the bus name; on Wayland it
    // is the app id, on X11 the entry's StartupWMClass matches the window class),
    // and draw the window icon where they find no entry, as in the build tree.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.roamwise.Roamwise"));
    QIcon windowIcon;
    for (const QFileInfo& png : QDir(QStringLiteral(":/windowicon")).entryInfoList())
        windowIcon.addFile(png.filePath());
    QApplication::setWindowIcon(windowIcon);
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("How far your mouse pointer travels, in metres."));
    options.addHelpOption();
    options.addVersionOption();
    const QCommandLineOption pointerOption(
        QStringLiteral("pointer"),
        QStringLiteral("Where movements are read: auto (in a Wayland session KWin's or GNOME "
                       "Shell's own cursor where it is sent, else the devices; the X server "
                       "otherwise), x11, x11-xi2 (the X server through XInput 2 only), libinput, "
                       "kwin or gnome-shell (that compositor's own cursor)."),
        QStringLiteral("source"));
    const QCommandLineOption deviceOption(
        QStringLiteral("pointer-device"),
        QStringLiteral("Read this event node (repeatable) instead of every pointer device."),
        QStringLiteral("path"));
    options.addOption(pointerOption);
    options.addOption(deviceOption);
    options.process(qapp);
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString optionError;
    if (!options.value(pointerOption).isEmpty() &&
        !choosePointerSource(options.value(pointerOption), {}, environment, &optionError)) {
        std::fprintf(stderr, "roamwise: %s\n", qUtf8Printable(optionError));
        return 2;
    }

    if (takeOver() == Instance::AlreadyRunning)
        return 0;

    // Nothing of X11 runs in a Wayland session: there the displays come from Qt's
    // screens and the pointer from the devices.
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    std::unique_ptr<XConnection> x;
    std::unique_ptr<Screens> screens;
    if (x11) {
        x = std::make_unique<XConnection>();
        if (!x->isValid()) {
            std::fputs("roamwise: cannot connect to the X display\n", stderr);
            return 1;
        }
        screens = std::make_unique<X11Screens>(*x);
    } else {
        screens = std::make_unique<GuiScreens>();
    }
    SystemClock clock;
    JsonFileDefaults defaults(JsonFileDefaults::standardPath());
    // A file that is no JSON object at all (cut off, overwritten) was renamed aside
    // whole; what it held is for a person to recover, so they are told where.
    if (!defaults.movedAside().isEmpty())
        std::fprintf(stderr,
                     "roamwise: %s could not be read as a JSON object, so Roamwise starts "
                     "without it; the file as it was is kept as %s\n",
                     qUtf8Printable(defaults.path()), qUtf8Printable(defaults.movedAside()));
    else if (defaults.unreadableInPlace())
        std::fprintf(stderr,
                     "roamwise: %s could not be read as a JSON object, nor moved aside; "
                     "nothing is written over it\n",
                     qUtf8Printable(defaults.path()));
    PointerSource source = *choosePointerSource(
        options.value(pointerOption), defaults.value(QStringLiteral("pointerSource")), environment);
    const bool fromX = source == PointerSource::X11 || source == PointerSource::X11Xi2;
    if (fromX && !x11) {
        if (!options.value(pointerOption).isEmpty()) {
            std::fprintf(stderr, "roamwise: --pointer=%s needs an X11 session\n",
                         qUtf8Printable(options.value(pointerOption)));
            return 2;
        }
        std::fputs("roamwise: \"pointerSource\" is ignored outside an X11 session; reading the "
                   "pointer devices\n",
                   stderr);
        source = PointerSource::Libinput;
    }

    // Exactly one source counts: the X server's core motion recorded, its raw
    // motion where it records nothing for us, or the devices. On X11 the X
    // server's raw events still report the presses that dismiss a remark.
    std::unique_ptr<X11Record> x11Record;
    if (x11 && source == PointerSource::X11) {
        x11Record = std::make_unique<X11Record>(*x, clock);
        if (!x11Record->isValid()) {
            std::fprintf(stderr, "roamwise: %s; reading XInput 2 raw motion instead\n",
                         qUtf8Printable(x11Record->problem()));
            x11Record.reset();
        }
    }
    const bool rawMotion = x11 && fromX && !x11Record;
    // The compositor's own cursor, where it is chosen: sent over the session bus
    // by a script KWin runs, or by our extension in GNOME Shell.
    const bool fromFeed = source == PointerSource::KWin || source == PointerSource::GnomeShell ||
                          source == PointerSource::Compositor;
    std::unique_ptr<CompositorFeed> feed;
    std::unique_ptr<KWinScript> kwin;
    std::unique_ptr<GnomeExtension> shell;
    if (fromFeed) {
        feed = std::make_unique<CompositorFeed>(clock, QDBusConnection::sessionBus());
        const QString folder =
            qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
                ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                : qEnvironmentVariable("XDG_RUNTIME_DIR");
        kwin = std::make_unique<KWinScript>(*feed, QDBusConnection::sessionBus(), folder);
        shell = std::make_unique<GnomeExtension>(*feed, QDBusConnection::sessionBus());
    }
    std::unique_ptr<X11Pointer> x11Pointer;
    if (x11) {
        x11Pointer = std::make_unique<X11Pointer>(*x, clock, rawMotion);
    }
    DevicePointer devicePointer(clock);
    SessionSeat seat;
    // Made by the devices module, and only when the devices are read.
    std::unique_ptr<DeviceInput> devices;
    const DevicesSetup setup{options.values(deviceOption), defaults};
    SwitchingPointer pointer(x11Record   ? static_cast<Pointer*>(x11Record.get())
                             : rawMotion ? static_cast<Pointer*>(x11Pointer.get())
                             : feed      ? static_cast<Pointer*>(feed.get())
                                         : static_cast<Pointer*>(&devicePointer));

    Logind power;
    App app(Platform{clock, defaults, *screens, pointer, power}, localZone(),
            Store::standardBackupPath(),
            LoginItem(LoginItem::standardPath(), QCoreApplication::applicationFilePath()));
    if (!app.store.setAside.isEmpty() || !app.store.unusable.isEmpty()) {
        const QString kept =
            app.store.keptCopy.isEmpty()
                ? QStringLiteral("no copy of the file as it was could be kept")
                : QStringLiteral("the file as it was is kept as %1").arg(app.store.keptCopy);
        for (const QString& problem : std::as_const(app.store.unusable))
            std::fprintf(stderr, "roamwise: %s, so it is left out; %s\n", qUtf8Printable(problem),
                         qUtf8Printable(kept));
        if (!app.store.setAside.isEmpty())
            std::fprintf(stderr, "roamwise: not plausible metres, set aside: %s; %s\n",
                         qUtf8Printable(app.store.setAside.join(QStringLiteral(", "))),
                         qUtf8Printable(kept));
    }

    const ThisMachine machine = thisMachine();
    app.sync.setIdentity(machine.machine, machine.host);
    app.sync.log = [](const QString& line) {
        std::fprintf(stderr, "roamwise: %s\n", qUtf8Printable(line));
    };

    TrayItem tray(x11);
    QObject::connect(&app, &App::titleChanged, &tray, &TrayItem::setTitle);
    QObject::connect(&tray, &TrayItem::pressed, &app, &App::toggleMenu);
    // The item stays drawn pressed while its menu is open.
    QObject::connect(&app.menu, &MenuPanel::openChanged, &tray,
                     [&app, &tray] { tray.setPressed(app.menu.isOpen()); });
    app.statusItemRect = [&tray] { return tray.geometry(); };
    // The host's own menu: brought up to date before it opens and whenever what it
    // shows may have changed, so that hosts which do not ask first are not stale.
    const auto rows = [&app, &tray] { tray.setRows(app.menuRows()); };
    QObject::connect(&tray, &TrayItem::rowsWanted, &app, [&app, rows] {
        app.prepareMenu();
        rows();
    });
    QObject::connect(&app, &App::titleChanged, &tray, rows);
    QObject::connect(&app, &App::housekept, &tray, rows);
    QObject::connect(&app, &App::pointerStateChanged, &tray, rows);
    QObject::connect(&app, &App::displaysChanged, &tray, rows);
    QObject::connect(&app, &App::openUrlRequested, &app,
                     [](const QUrl& url) { QDesktopServices::openUrl(url); });
    QObject::connect(&app, &App::copyRequested, &app,
                     [](const QString& text) { QGuiApplication::clipboard()->setText(text); });

    // No remark is chosen or shown over an open menu, ours or the host's.
    app.live.menuOpen = [&app, &tray] { return app.menu.isOpen() || tray.nativeMenuOpen(); };

    WindowsLoader windows(app);

    // Remarks: a bubble beside the pointer where the program knows where that is
    // (X11), desktop notifications elsewhere.
    RemarkBubble bubble;
    RemarkNotifications notifications;
    if (x11) {
        // Placed in Qt's coordinates (the pointer and the usable area of each
        // display, panels excluded), dismissed by any click or key.
        bubble.makePanel = [&windows](BubbleModel* model) { return windows.makeBubble(model); };
        bubble.pointerAt = [] { return QPointF(QCursor::pos()); };
        bubble.screenAreas = [] {
            QList<ScreenArea> areas;
            for (const QScreen* screen : QGuiApplication::screens())
                areas.append({screen->geometry(), screen->availableGeometry()});
            return areas;
        };
        X11Pointer* presses = x11Pointer.get();
        // While a remark is beside the pointer or the panel is open, the presses
        // that send them away are watched, and movements are read each frame.
        const auto follow = [presses, &pointer, following = std::make_shared<int>(0)](bool on) {
            *following = std::max(0, *following + (on ? 1 : -1));
            presses->watchPresses(on);
            pointer.setFollowed(*following > 0);
        };
        bubble.watchPresses = follow;
        app.live.view = &bubble;
        app.live.buttonsPressed = [presses] { return presses->buttonsHeld(); };
        // The menu panel grabs nothing: a press elsewhere closes it on its way to
        // wherever it was aimed, judged by where the press happened.
        QObject::connect(&app.menu, &MenuPanel::openChanged, presses,
                         [follow, &app] { follow(app.menu.isOpen()); });
        const auto buttonDown = [&app, &bubble](QPointF position, int button) {
            app.menu.pressedAt(logicalFromRoot(position), button);
            // The middle button pastes, the wheel and the others scroll or navigate.
            if (button == 1 || button == 3)
                bubble.pressed();
        };
        // The recording is read in batches: the press on the item that opens the
        // menu must be read before the menu opens, or it would close it again.
        app.catchUpInput = [conn = x.get(), &pointer] {
            conn->sync();
            pointer.flush();
        };
        QObject::connect(presses, &X11Pointer::keyPressed, &bubble, &RemarkBubble::pressed);
        QObject::connect(presses, &X11Pointer::buttonPressed, &app, buttonDown);
        if (x11Record) {
            presses->setButtons(false);
            QObject::connect(x11Record.get(), &X11Record::buttonPressed, &app, buttonDown);
        }
    } else {
        app.live.view = &notifications;
    }

    if (x11Record) {
        app.setPointerState(QStringLiteral("x11-record"), {});
        // A recording that ends under the program (another client disabled it, its
        // connection broke) would leave it counting nothing: the raw motion that
        // already reports the presses reports the movements from then on.
        QObject::connect(x11Record.get(), &X11Record::stopped, &app,
                         [&app, &pointer, raw = x11Pointer.get(), record = x11Record.get()] {
                             const bool xi2 = raw && raw->isValid();
                             std::fprintf(stderr, "roamwise: %s; %s\n",
                                          qUtf8Printable(record->problem()),
                                          xi2 ? "reading XInput 2 raw motion instead"
                                              : "pointer movement cannot be seen");
                             if (!xi2) {
                                 app.setPointerState(QStringLiteral("none"), record->problem());
                                 return;
                             }
                             raw->setMotion(true);
                             raw->setButtons(true);
                             pointer.switchTo(raw);
                             app.setPointerState(QStringLiteral("x11-xi2"), {});
                         });
    } else if (rawMotion) {
        app.setPointerState(QStringLiteral("x11-xi2"), {});
    } else if (!feed) {
        devices = loadDevices(setup);
        if (devices) {
            startDevices(app, *devices, devicePointer, *screens, seat);
        } else {
            std::fprintf(stderr, "roamwise: %s\n", qUtf8Printable(missingDevicesModule));
            app.setPointerState(QStringLiteral("none"), missingDevicesModule);
        }
    }
    CountingSource counting(source);
    std::unique_ptr<FeedWiring> feedWiring;
    LogLimit refusals;
    if (feed) {
        feedWiring.reset(new FeedWiring{app, counting, pointer, *feed, *kwin, *shell, devicePointer,
                                        devices, setup, *screens, seat, notifications});
        // One desktop runs at a time; were both there, KWin's feed comes first
        // for auto, and each choice takes only its own.
        const auto answering = [&counting, source, kwin = kwin.get(), shell = shell.get()] {
            const bool kwinCounts = kwin->answering() && source != PointerSource::GnomeShell;
            const bool shellCounts = shell->answering() && source != PointerSource::KWin;
            counting.setFeed(kwinCounts    ? QStringLiteral("kwin")
                             : shellCounts ? QStringLiteral("gnome-shell")
                                           : QString());
        };
        QObject::connect(kwin.get(), &KWinScript::answeringChanged, &counting, answering);
        // The extension switched off or on while the shell runs: said once each
        // time, with what enables it.
        QObject::connect(shell.get(), &GnomeExtension::changed, &counting,
                         [answering, wiring = feedWiring.get(), shell = shell.get(),
                          said = std::make_shared<QString>()] {
                             if (!shell->problem().isEmpty() && shell->problem() != *said)
                                 std::fprintf(stderr, "roamwise: %s\n",
                                              qUtf8Printable(shell->problem()));
                             *said = shell->problem();
                             answering();
                             wiring->follow();
                         });
        QObject::connect(
            &counting, &CountingSource::changed, &app, [&counting, wiring = feedWiring.get()] {
                std::fprintf(stderr, "roamwise: %s\n", qUtf8Printable(counting.note()));
                wiring->follow();
            });
        // KWin keeps a script until it restarts: ours goes with the program.
        QObject::connect(&qapp, &QCoreApplication::aboutToQuit, kwin.get(), &KWinScript::unload);
        // A peer that is not the compositor sends positions: said, at most once a
        // minute, since a peer may call as often as it likes.
        QObject::connect(
            feed.get(), &CompositorFeed::refused, &app, [&refusals, &clock](const QString& why) {
                if (const std::optional<QString> line = refusals.take(why, clock.uptime()))
                    std::fprintf(stderr, "roamwise: %s\n", qUtf8Printable(*line));
            });
        kwin->start();
        shell->start();
        feedWiring->follow();
        if (!kwin->answering() && !kwin->problem().isEmpty())
            std::fprintf(stderr, "roamwise: %s\n", qUtf8Printable(kwin->problem()));
    }

    if (x11Pointer) {
        // Without raw events, raw motion counts nothing where it counts, and
        // presses are not seen where the recording counts. The server may have
        // refused them already, while the program was getting ready.
        const auto withoutRaw = [&app, raw = x11Pointer.get()] {
            if (app.pointerSource() != QLatin1String("x11-xi2")) {
                std::fprintf(stderr,
                             "roamwise: %s; clicks and keys cannot be seen, so a remark stays "
                             "until its time is up\n",
                             qUtf8Printable(raw->problem()));
                return;
            }
            const QString problem =
                QStringLiteral("Pointer movement cannot be seen: %1. Try --pointer=libinput.")
                    .arg(raw->problem());
            std::fprintf(stderr, "roamwise: %s\n", qUtf8Printable(problem));
            app.setPointerState(QStringLiteral("none"), problem);
        };
        QObject::connect(x11Pointer.get(), &X11Pointer::refused, &app, withoutRaw);
        if (!x11Pointer->isValid())
            withoutRaw();
    }

    // Where nothing shows the item (GNOME without its AppIndicator extension, a
    // bare compositor), the program would count unseen: once the desktop has had
    // some seconds to bring a tray up, it says so.
    TrayNotice trayNotice(clock, defaults);
    QObject::connect(&tray, &TrayItem::shownChanged, &app,
                     [&trayNotice] { trayNotice.hostSeen(); });
    QTimer::singleShot(trayNoticeDelayMs, &app, [&tray, &trayNotice, &notifications, &defaults] {
        if (tray.shown()) {
            trayNotice.hostSeen();
            return;
        }
        const QString text = TrayNotice::text(
            qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts),
            isRU(defaults));
        std::fprintf(stderr, "roamwise: %s\n", qUtf8Printable(text));
        if (trayNotice.notificationDue()) {
            notifications.tell(text);
            defaults.flush();
        }
    });

    UnixSignals signals;
    QObject::connect(&signals, &UnixSignals::terminateRequested, &qapp, &QCoreApplication::quit);
    QObject::connect(&app, &App::quitRequested, &qapp, &QCoreApplication::quit);
    QObject::connect(&qapp, &QCoreApplication::aboutToQuit, &app, [&tray, &trayNotice] {
        if (tray.shown())
            trayNotice.hostSeen();
    });
    QObject::connect(&qapp, &QCoreApplication::aboutToQuit, &app, &App::willTerminate);

    app.start();
    // The object answers before the name is ours: a client that sees the name
    // owned may ask at once.
    exportApp(app);
    if (claimBusName() == Instance::AlreadyRunning)
        return 0;
    rows();

    // Qt ends the process with exit() when the connection to the display server
    // breaks (the X server gone, the compositor crashed), past aboutToQuit: the
    // history is saved on that way out too. Disarmed before the application object
    // goes, on the normal way out, which saves through aboutToQuit.
    static App* savedOnExit = nullptr;
    savedOnExit = &app;
    std::atexit([] {
        if (savedOnExit)
            savedOnExit->willTerminate();
    });
    const int code = QApplication::exec();
    savedOnExit = nullptr;
    return code;
}
