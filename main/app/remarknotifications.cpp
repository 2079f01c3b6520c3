/*
 * Sends texts to the desktop's notification server over the session bus and tracks with a timer
 * whether the latest remark is still up. show() sends without waiting, passes the last id so that
 * the server replaces that notification, and stores the id that comes back. hide() and closed()
 * use the stored id to withdraw the remark or to notice that it went away. tell() leaves all of
 * this state alone.
 */
#include "remarknotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>

#include <cstdio>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

RemarkNotifications::RemarkNotifications(QObject* parent) : QObject(parent)
{
    // Single shot, so isActive(), which showing() and hide() rely on, turns false by itself when
    // the remark's time is up.
    m_showing.setSingleShot(true);
}

bool RemarkNotifications::serverPresent()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface* daemon = bus.interface();
    if (daemon->isServiceRegistered(service))
        return true;
    // A server the bus starts on the first call (mako, dunst and others ship one)
    // counts as there.
    const QDBusReply<QStringList> activatable =
        daemon->call(QStringLiteral("ListActivatableNames"));
    // A failed query counts as no server.
    return activatable.isValid() && activatable.value().contains(service);
}

void RemarkNotifications::show(const QString& text, double duration)
{
    if (!serverPresent()) {
        if (!m_toldMissing) {
            m_toldMissing = true;
            std::fputs("roamwise: no notification server on the session bus; remarks are not "
                       "shown\n",
                       stderr);
        }
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!m_connected) {
        // A failed connection leaves m_connected false, so the next remark tries again.
        m_connected = bus.connect(service, path, service, QStringLiteral("NotificationClosed"),
                                  this, SLOT(closed(uint, uint)));
    }
    // Notify takes milliseconds, as does the timer: a duration of 2.5 becomes 2500 for both.
    const int expiry = int(duration * 1000);
    QDBusMessage notify =
        QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("transient"), true},
        {QStringLiteral("desktop-entry"), QStringLiteral("app.roamwise.Roamwise")},
        // Normal: servers show low-urgency notifications in their list only, never
        // on screen (GNOME Shell), and a remark is there to be seen at its moment.
        // It is transient and expires, so it interrupts nothing and stays nowhere.
        {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))},
    };
    // m_id names the notification to replace; 0, before the first reply, asks for a new one.
    notify << QStringLiteral("Roamwise") << m_id << QStringLiteral("roamwise") << text << QString()
           << QStringList() << hints << expiry;
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(notify), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            // The remark never came up, so showing() must not wait out the timer.
            m_showing.stop();
            return;
        }
        m_id = reply.value();
    });
    m_showing.start(expiry);
}

void RemarkNotifications::tell(const QString& text)
{
    if (!serverPresent())
        return;
    QDBusMessage notify =
        QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), QStringLiteral("app.roamwise.Roamwise")},
        {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))},
    };
    // No expiry: it is said once, so it waits to be read.
    notify << QStringLiteral("Roamwise") << uint(0) << QStringLiteral("roamwise")
           << QStringLiteral("Roamwise") << text << QStringList() << hints << 0;
    // The reply is not kept: if m_id took this id, the next remark would replace this message.
    QDBusConnection::sessionBus().asyncCall(notify);
}

void RemarkNotifications::hide()
{
    if (!m_showing.isActive())
        return;
    // Stopped before the id check, so showing() turns false even when there is no id to close.
    m_showing.stop();
    if (m_id == 0)
        return;
    QDBusMessage close =
        QDBusMessage::createMethodCall(service, path, service, QStringLiteral("CloseNotification"));
    close << m_id;
    // A server started just for this call would have no remark to close.
    close.setAutoStartService(false);
    QDBusConnection::sessionBus().asyncCall(close);
}

// The id can belong to another notification, such as one from tell(), so only the last remark's id
// stops the timer, whatever the reason.
void RemarkNotifications::closed(uint id, uint reason)
{
    Q_UNUSED(reason)
    if (id == m_id)
        m_showing.stop();
}
