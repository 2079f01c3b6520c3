// devicebuttons: reads pointer devices as the program does and says when a button
// is held, for a test that drives an emulated mouse.
//
//   devicebuttons NODE...
//       Opens the nodes and prints "open N" when the count of open devices
//       changes, "held" when a button goes down and "free" when none is down any
//       more, each as it is read. A line "away" or "back" on stdin takes the seat
//       away or gives it back, as logind says when another session is active.

#include "platform/libinput/pointerdevices.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList nodes = app.arguments();
    nodes.removeFirst();
    PointerDevices devices(nodes);

    int open = -1;
    bool held = false;
    const auto report = [&] {
        if (devices.openCount() != open) {
            open = devices.openCount();
            std::printf("open %d\n", open);
        }
        if (devices.buttonsHeld() != held) {
            held = devices.buttonsHeld();
            std::printf("%s\n", held ? "held" : "free");
        }
        std::fflush(stdout);
    };
    // A press alone moves nothing, so the state is looked at on a timer too.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &app, [&] {
        devices.flush();
        report();
    });
    look.start(10);
    QObject::connect(&devices, &DeviceInput::problemChanged, &app, report);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[64];
        const ssize_t n = read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            app.quit();
            return;
        }
        line[n] = 0;
        devices.setActive(line[0] != 'a');
        report();
    });

    devices.start();
    report();
    return app.exec();
}
