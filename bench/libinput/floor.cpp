// floor: the least a Qt program can spend on reading a pointer device with
// libinput. It opens the given event node with libinput's path backend, reads it
// from a socket notifier on Qt's event loop, counts the motion events and does
// nothing else with them; so its CPU under a stream of device events is the floor
// any counter built on Qt and libinput sits on.
//
// usage: libinput_floor /dev/input/eventN
// Prints "ready" once the device is open, and "events N" when it quits on SIGTERM.

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <libinput.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int openRestricted(const char* path, int, void*)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return fd < 0 ? -errno : fd;
}

void closeRestricted(int fd, void*)
{
    ::close(fd);
}

const libinput_interface deviceAccess{openRestricted, closeRestricted};
int signalFds[2] = {-1, -1};

extern "C" void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalFds[0], &byte, 1);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: libinput_floor /dev/input/eventN\n", stderr);
        return 2;
    }
    libinput* li = libinput_path_create_context(&deviceAccess, nullptr);
    libinput_device* device = li ? libinput_path_add_device(li, argv[1]) : nullptr;
    if (!device) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    libinput_device_config_accel_set_profile(device, LIBINPUT_CONFIG_ACCEL_PROFILE_FLAT);
    long events = 0;
    // SIGTERM ends it through the event loop, so the count is printed safely.
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalFds);
    std::signal(SIGTERM, onSignal);
    QSocketNotifier quit(signalFds[1], QSocketNotifier::Read);
    QObject::connect(&quit, &QSocketNotifier::activated, &app, [&events] {
        std::printf("events %ld\n", events);
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    QSocketNotifier notifier(libinput_get_fd(li), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [li, &events] {
        libinput_dispatch(li);
        while (libinput_event* event = libinput_get_event(li)) {
            if (libinput_event_get_type(event) == LIBINPUT_EVENT_POINTER_MOTION)
                ++events;
            libinput_event_destroy(event);
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
