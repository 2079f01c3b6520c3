#include "xconnection.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

#include <cstdlib>

XConnection::XConnection(QObject* parent) : QObject(parent)
{
    int screenNumber = 0;
    m_conn = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_conn) != 0) {
        xcb_disconnect(m_conn);
        m_conn = nullptr;
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_conn));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    m_root = it.data->root;

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_conn), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &XConnection::pump);
    // A request that waits for its reply reads whatever came before it off the
    // socket, into xcb's queue, where the socket no longer signals it: whatever
    // is queued is handed on before the event loop sleeps.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &XConnection::takeQueued);
}

void XConnection::sync()
{
    if (!m_conn)
        return;
    std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    pump();
}

void XConnection::takeQueued()
{
    if (!m_conn)
        return;
    bool any = false;
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_conn)) {
        deliver(event);
        any = true;
    }
    for (const auto& poller : m_pollers) {
        while (poller())
            any = true;
    }
    if (any)
        pump();
}

void XConnection::deliver(xcb_generic_event_t* event)
{
    for (const auto& handler : m_handlers)
        handler(event);
    std::free(event);
}

XConnection::~XConnection()
{
    if (m_conn)
        xcb_disconnect(m_conn);
}

void XConnection::addEventHandler(std::function<void(const xcb_generic_event_t*)> handler)
{
    m_handlers.push_back(std::move(handler));
}

void XConnection::addReplyPoller(std::function<bool()> poller)
{
    m_pollers.push_back(std::move(poller));
}

void XConnection::pump()
{
    // Reading events may pull replies off the socket and reading replies may pull
    // events, after which the socket no longer signals them; so keep going until
    // neither finds anything, and look once more at the events already queued.
    for (;;) {
        bool progress = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_conn)) {
            deliver(event);
            progress = true;
        }
        xcb_flush(m_conn);
        for (const auto& poller : m_pollers) {
            while (poller())
                progress = true;
        }
        if (progress)
            continue;
        xcb_generic_event_t* queued = xcb_poll_for_queued_event(m_conn);
        if (!queued)
            break;
        deliver(queued);
    }
    if (xcb_connection_has_error(m_conn) != 0)
        m_notifier->setEnabled(false);
}
