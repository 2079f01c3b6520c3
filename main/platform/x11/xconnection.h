#pragma once

#include <QObject>

#include <xcb/xcb.h>

#include <functional>
#include <vector>

class QSocketNotifier;

/// A connection to the X server of our own, read on the main thread's event
/// loop. It carries only what the tracker needs (raw pointer events, position
/// queries, display changes), so none of it waits behind Qt's own traffic and
/// none of Qt's event machinery runs per pointer event.
class XConnection : public QObject
{
    Q_OBJECT
public:
    /// Connects to $DISPLAY; check isValid().
    explicit XConnection(QObject* parent = nullptr);
    ~XConnection() override;

    bool isValid() const { return m_conn != nullptr && xcb_connection_has_error(m_conn) == 0; }
    xcb_connection_t* get() const { return m_conn; }
    xcb_window_t root() const { return m_root; }

    /// Handlers see every event; each handles what is its own.
    void addEventHandler(std::function<void(const xcb_generic_event_t*)> handler);
    /// Reply pollers collect replies to requests sent without waiting; each
    /// returns whether it took one.
    void addReplyPoller(std::function<bool()> poller);
    /// Hands every event and reply that has arrived to the handlers and pollers.
    void pump();
    /// Waits until the server has handled every request sent so far, so that
    /// whatever it sent before (on any connection) has been written; then pump().
    void sync();

private:
    /// Hands on what xcb has queued already, without reading the socket.
    void takeQueued();
    /// Hands event to every handler, and frees it.
    void deliver(xcb_generic_event_t* event);

    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
    QSocketNotifier* m_notifier = nullptr;
    std::vector<std::function<void(const xcb_generic_event_t*)>> m_handlers;
    std::vector<std::function<bool()>> m_pollers;
};
