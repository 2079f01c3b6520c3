#include "x11record.h"

#include "platform/batchedreader.h"
#include "platform/clock.h"
#include "xconnection.h"

#include <xcb/xcbext.h>
#include <xcb/xinput.h>

#include <array>
#include <cmath>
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
    fromClient = 1,
    startOfData = 4,
    endOfData = 5,
};

/// A warp's motion is looked for among this many motions after its request, by
/// its place. The server queues the motion behind what the devices queued before
/// it, which is a movement or two at most.
constexpr int warpLookahead = 8;

/// A request's length in bytes, as its header gives it (0 when the data is too
/// short to say).
size_t requestLength(const uint8_t* data, size_t left)
{
    if (left < 4)
        return 0;
    uint16_t units = 0;
    std::memcpy(&units, data + 2, sizeof units);
    if (units != 0)
        return size_t(units) * 4;
    // BIG-REQUESTS: the length follows in 32 bits.
    if (left < 8)
        return 0;
    uint32_t big = 0;
    std::memcpy(&big, data + 4, sizeof big);
    return size_t(big) * 4;
}

/// Where a warp request puts the pointer in root coordinates, where it says so:
/// onto the root window, or by an offset from where (if known) the pointer is. A
/// warp into another window is relative to a place only the server knows.
std::optional<QPointF> warpTarget(QPointF offset, uint32_t window, xcb_window_t root,
                                  const std::optional<QPointF>& at)
{
    if (window == root)
        return offset;
    if (window == XCB_NONE && at)
        return *at + offset;
    return std::nullopt;
}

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

    // Core motion and button presses as device events, from wherever they come,
    // and the two requests that move the pointer without a device; everything
    // else of the ranges stays empty, and so do the client-started and
    // client-died flags.
    std::array<xcb_record_range_t, 3> ranges{};
    ranges[0].device_events = {XCB_MOTION_NOTIFY, XCB_MOTION_NOTIFY};
    ranges[0].core_requests = {XCB_WARP_POINTER, XCB_WARP_POINTER};
    ranges[1].device_events = {XCB_BUTTON_PRESS, XCB_BUTTON_PRESS};
    uint32_t rangeCount = 2;
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c, &xcb_input_id);
    if (xinput && xinput->present) {
        m_xinput = xinput->major_opcode;
        ranges[2].ext_requests.major = {m_xinput, m_xinput};
        ranges[2].ext_requests.minor = {XCB_INPUT_XI_WARP_POINTER, XCB_INPUT_XI_WARP_POINTER};
        ++rangeCount;
    }
    const xcb_record_client_spec_t clients = XCB_RECORD_CS_ALL_CLIENTS;
    m_context = xcb_generate_id(c);
    if (xcb_generic_error_t* error =
            xcb_request_check(c, xcb_record_create_context_checked(c, m_context, 0, 1, rangeCount,
                                                                   &clients, ranges.data()))) {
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
    m_reader->setInterval(BatchedReader::batchMs);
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

void X11Record::setFollowed(bool followed)
{
    if (m_reader)
        m_reader->setInterval(followed ? BatchedReader::frameMs : BatchedReader::batchMs);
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
        if (block->category == fromClient)
            takeRequests(block);
        else
            take(block);
        std::free(reply);
    }
    if (xcb_connection_has_error(m_data) != 0)
        stop(QStringLiteral("the recording's connection to the X server broke"));
    report();
    return any;
}

void X11Record::report()
{
    if (m_batch.isEmpty())
        return;
    // Each movement's time from its own stamp; the batch only says by when.
    m_times.toUptime(m_batch, m_clock.uptime());
    Q_EMIT moved(m_batch);
    m_batch.clear();
}

void X11Record::take(const xcb_record_enable_context_reply_t* reply)
{
    if (reply->category != fromServer)
        return;
    const uint8_t* data = xcb_record_enable_context_data(reply);
    const int length = xcb_record_enable_context_data_length(reply);
    for (int at = 0; at + eventSize <= length; at += eventSize) {
        // A button press is laid out as a motion event, its button in detail.
        xcb_motion_notify_event_t event;
        std::memcpy(&event, data + at, sizeof event);
        // Events on another X screen of the same display are in coordinates not
        // ours. (The server records a press before it knows its window, with no
        // root named.)
        if (event.root != m_control.root() && event.root != XCB_NONE)
            continue;
        const QPointF position(event.root_x, event.root_y);
        const uint8_t type = event.response_type & 0x7f;
        if (type == XCB_BUTTON_PRESS) {
            // Judged where it happened, after the movements that came before it.
            report();
            Q_EMIT buttonPressed(position, event.detail);
            continue;
        }
        if (type != XCB_MOTION_NOTIFY)
            continue;
        bool jump = false;
        if (m_warp.pending) {
            // The warp's own motion: the first one after it, or where the request
            // says it goes, the one there. A hand's motion the server had queued
            // before the warp's comes first, and is counted.
            const std::optional<QPointF>& to = m_warp.to;
            jump = !to ||
                   (std::abs(position.x() - to->x()) <= 1 && std::abs(position.y() - to->y()) <= 1);
            if (jump || ++m_warp.passed >= warpLookahead)
                m_warp = {};
        }
        m_at = position;
        // The stamp in the server's seconds for now; report() makes it uptime.
        m_batch.append({position, m_serverSeconds(event.time), jump});
    }
}

void X11Record::takeRequests(const xcb_record_enable_context_reply_t* reply)
{
    const uint8_t* data = xcb_record_enable_context_data(reply);
    const size_t length = size_t(xcb_record_enable_context_data_length(reply));
    for (size_t at = 0; at < length;) {
        const size_t size = requestLength(data + at, length - at);
        if (size == 0 || size > length - at)
            break;
        // A client of the other byte order: a warp all the same, its place unread.
        const bool readable = reply->client_swapped == 0;
        std::optional<QPointF> to;
        if (data[at] == XCB_WARP_POINTER && size >= sizeof(xcb_warp_pointer_request_t)) {
            xcb_warp_pointer_request_t warp;
            std::memcpy(&warp, data + at, sizeof warp);
            if (readable)
                to = warpTarget(QPointF(warp.dst_x, warp.dst_y), warp.dst_window, m_control.root(),
                                m_at);
        } else if (m_xinput != 0 && data[at] == m_xinput &&
                   data[at + 1] == XCB_INPUT_XI_WARP_POINTER &&
                   size >= sizeof(xcb_input_xi_warp_pointer_request_t)) {
            xcb_input_xi_warp_pointer_request_t warp;
            std::memcpy(&warp, data + at, sizeof warp);
            // 16.16 fixed point; the server moves the pointer to the whole pixel.
            if (readable)
                to = warpTarget(
                    QPointF(std::floor(warp.dst_x / 65536.0), std::floor(warp.dst_y / 65536.0)),
                    warp.dst_win, m_control.root(), m_at);
        } else {
            at += size;
            continue;
        }
        m_warp = {true, to, 0};
        at += size;
    }
}
