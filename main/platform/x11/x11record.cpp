#include "x11record.h"

#include "platform/batchedreader.h"
#include "platform/clock.h"
#include "xconnection.h"

#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

/// An X event as it travels: 32 bytes, whatever its type.
constexpr int eventSize = 32;
static_assert(sizeof(xcb_motion_notify_event_t) == eventSize);

/// What a block of recorded data holds, as the RECORD protocol numbers it (xcb
/// names none of them).
enum Category : uint8_t {
    fromServer = 0,
    startOfData = 4,
    endOfData = 5,
};

} // namespace

X11Record::X11Record(XConnection& control, const Clock& clock, QObject* parent)
    : Pointer(parent), m_control(control), m_clock(clock)
{
    xcb_connection_t* c = control.get();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_record_id);
    if (!ext || !ext->present) {
        fail(QStringLiteral("the X server has no RECORD extension"));
        return;
    }
    xcb_record_query_version_reply_t* version = xcb_record_query_version_reply(
        c, xcb_record_query_version(c, XCB_RECORD_MAJOR_VERSION, XCB_RECORD_MINOR_VERSION),
        nullptr);
    const bool known = version && version->major_version == 1 && version->minor_version >= 13;
    std::free(version);
    if (!known) {
        fail(QStringLiteral("the X server's RECORD is older than 1.13"));
        return;
    }

    // Core motion as a device event, from wherever it comes; everything else of
    // the range stays empty, and so do the client-started and client-died flags.
    xcb_record_range_t range{};
    range.device_events.first = XCB_MOTION_NOTIFY;
    range.device_events.last = XCB_MOTION_NOTIFY;
    const xcb_record_client_spec_t clients = XCB_RECORD_CS_ALL_CLIENTS;
    m_context = xcb_generate_id(c);
    if (xcb_generic_error_t* error = xcb_request_check(
            c, xcb_record_create_context_checked(c, m_context, 0, 1, 1, &clients, &range))) {
        fail(QStringLiteral("the X server refused a RECORD context (X error %1)")
                 .arg(error->error_code));
        std::free(error);
        m_context = 0;
        return;
    }

    m_data = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_data) != 0) {
        fail(QStringLiteral("no second connection to the X server for RECORD"));
        return;
    }
    m_sequence = xcb_record_enable_context(m_data, m_context).sequence;
    // The first answer is the start of the data, or the reason there is none;
    // every later one is a block of recorded events, read as it comes.
    xcb_generic_error_t* error = nullptr;
    void* first = xcb_wait_for_reply(m_data, m_sequence, &error);
    const auto* start = static_cast<const xcb_record_enable_context_reply_t*>(first);
    const bool started = start && start->category == startOfData;
    std::free(first);
    if (!started) {
        fail(error ? QStringLiteral("the X server refused to record (X error %1)")
                         .arg(error->error_code)
                   : QStringLiteral("the X server did not start recording"));
        std::free(error);
        return;
    }
    m_reader = new BatchedReader(xcb_get_file_descriptor(m_data),
                                 std::bind_front(&X11Record::drain, this), this);
}

X11Record::~X11Record()
{
    // The data connection is taken up by the context; it is disabled and freed
    // through the other one, before the data connection goes.
    if (m_context != 0 && m_control.isValid()) {
        xcb_connection_t* c = m_control.get();
        if (m_reader)
            xcb_record_disable_context(c, m_context);
        xcb_record_free_context(c, m_context);
        xcb_flush(c);
    }
    // The descriptor is watched no more before it closes.
    delete m_reader;
    if (m_data)
        xcb_disconnect(m_data);
}

void X11Record::fail(const QString& problem)
{
    m_problem = problem;
    if (m_context != 0) {
        xcb_record_free_context(m_control.get(), m_context);
        xcb_flush(m_control.get());
        m_context = 0;
    }
}

void X11Record::stop(const QString& problem)
{
    if (!m_problem.isEmpty())
        return;
    m_problem = problem;
    m_reader->stop();
    // After what was recorded before the end has been reported.
    QMetaObject::invokeMethod(this, &X11Record::stopped, Qt::QueuedConnection);
}

void X11Record::flush()
{
    if (m_reader)
        drain();
}

bool X11Record::drain()
{
    bool any = false;
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // Takes a block already read, or reads what the socket has, never waiting.
        if (xcb_poll_for_reply(m_data, m_sequence, &reply, &error) == 0)
            break;
        any = true;
        std::free(error);
        const auto* block = static_cast<const xcb_record_enable_context_reply_t*>(reply);
        if (!block || block->category == endOfData) {
            std::free(reply);
            stop(block ? QStringLiteral("the X server stopped recording")
                       : QStringLiteral("the recording's connection to the X server broke"));
            break;
        }
        take(block);
        std::free(reply);
    }
    if (xcb_connection_has_error(m_data) != 0)
        stop(QStringLiteral("the recording's connection to the X server broke"));
    if (m_batch.isEmpty())
        return any;
    // Each movement's time from its own stamp; the batch only says by when.
    m_times.toUptime(m_batch, m_clock.uptime());
    Q_EMIT moved(m_batch);
    m_batch.clear();
    return any;
}

void X11Record::take(const xcb_record_enable_context_reply_t* reply)
{
    if (reply->category != fromServer)
        return;
    const uint8_t* data = xcb_record_enable_context_data(reply);
    const int length = xcb_record_enable_context_data_length(reply);
    for (int at = 0; at + eventSize <= length; at += eventSize) {
        xcb_motion_notify_event_t event;
        std::memcpy(&event, data + at, sizeof event);
        // Motion on another X screen of the same display is in coordinates not ours.
        if ((event.response_type & 0x7f) != XCB_MOTION_NOTIFY || event.root != m_control.root())
            continue;
        // The stamp in the server's seconds for now; drain() makes it uptime.
        m_batch.append({QPointF(event.root_x, event.root_y), m_serverSeconds(event.time)});
    }
}
