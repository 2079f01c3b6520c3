// floor: the least a Qt program can spend on watching the pointer. It selects
// XInput2 raw motion on the root window through Qt's own xcb connection, counts
// the events in a native event filter and does nothing else with them; so its CPU
// under a stream of motion is the floor any tracker built on Qt and XInput2 sits
// on. With --query it also asks the server for the pointer position per event,
// waiting for each answer, to show what a round trip per event costs.
//
// Prints "ready" once the selection is in place, and "events N" (and "queries N")
// when it quits on SIGTERM, SIGINT or SIGHUP.

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalFds[2] = {-1, -1};

extern "C" void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalFds[0], &byte, 1);
}

class RawMotionCounter final : public QAbstractNativeEventFilter
{
public:
    RawMotionCounter(xcb_connection_t* connection, xcb_window_t root, uint8_t opcode, bool query)
        : m_conn(connection), m_root(root), m_opcode(opcode), m_query(query)
    {}

    long events = 0;
    long queries = 0;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* ge = static_cast<const xcb_ge_generic_event_t*>(message);
        if ((ge->response_type & 0x7f) != XCB_GE_GENERIC || ge->extension != m_opcode ||
            ge->event_type != XCB_INPUT_RAW_MOTION)
            return false;
        ++events;
        if (m_query) {
            xcb_query_pointer_reply_t* reply =
                xcb_query_pointer_reply(m_conn, xcb_query_pointer(m_conn, m_root), nullptr);
            if (reply)
                ++queries;
            std::free(reply);
        }
        // Qt has no use for raw motion it did not ask for.
        return true;
    }

private:
    xcb_connection_t* m_conn;
    xcb_window_t m_root;
    uint8_t m_opcode;
    bool m_query;
};

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const bool query = argc > 1 && std::strcmp(argv[1], "--query") == 0;

    auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    const xcb_query_extension_reply_t* ext = c ? xcb_get_extension_data(c, &xcb_input_id) : nullptr;
    if (!ext || !ext->present) {
        std::fputs("floor: no X connection with XInput 2\n", stderr);
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    // Qt has already announced its XInput 2 version on this connection; selecting
    // is all that is left. All master devices: one event per movement, not one for
    // the physical device and one for the pointer it drives.
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_input_xi_select_events_checked(c, root, 1, &selection.head));
    if (error) {
        std::fprintf(stderr, "floor: selecting raw motion failed (X error %d)\n",
                     int(error->error_code));
        std::free(error);
        return 1;
    }

    RawMotionCounter counter(c, root, ext->major_opcode, query);
    app.installNativeEventFilter(&counter);

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalFds) != 0)
        return 1;
    QSocketNotifier notifier(signalFds[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);

    std::puts("ready");
    std::fflush(stdout);
    const int rc = QGuiApplication::exec();
    app.removeNativeEventFilter(&counter);
    std::printf("events %ld\n", counter.events);
    if (query)
        std::printf("queries %ld\n", counter.queries);
    return rc;
}
