/*
 * Follows over the system bus whether logind counts this process's session as active. The
 * constructor asks for the session's object path, follow() subscribes to that object's property
 * changes and then reads Active once, and both answers and change signals end in setActive(). A
 * failed call leaves the last known state standing.
 */
#include "seat.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <unistd.h>

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

SessionSeat::SessionSeat(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    // The session this process belongs to; asked without waiting, so that start-up
    // never stalls on logind.
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"));
    call << uint(::getpid());
    // Owned by this object, so a reply that comes after its destruction runs no handler.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        // On an error, as for a process outside any session, nothing is subscribed and active()
        // stays true.
        if (reply.isValid())
            follow(reply.value().path());
        w->deleteLater();
    });
}

void SessionSeat::follow(const QString& sessionPath)
{
    m_path = sessionPath;
    // Subscribed before the first read, so that a change between the two is not lost.
    QDBusConnection::systemBus().connect(
        service, m_path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
        SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    askActive();
}

void SessionSeat::askActive()
{
    QDBusMessage get =
        QDBusMessage::createMethodCall(service, m_path, propertiesInterface, QStringLiteral("Get"));
    get << sessionInterface << QStringLiteral("Active");
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isValid())
            setActive(reply.value().variant().toBool());
        w->deleteLater();
    });
}

void SessionSeat::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                    const QStringList& invalidated)
{
    // The signal serves all interfaces of the session's object; its first argument tells which one
    // changed.
    if (interface != sessionInterface)
        return;
    const auto it = changed.constFind(QStringLiteral("Active"));
    if (it != changed.cend())
        setActive(it->toBool());
    // A change announced without its value is asked for.
    else if (invalidated.contains(QStringLiteral("Active")))
        askActive();
}

void SessionSeat::setActive(bool active)
{
    // A first answer of true matches the initial value and emits nothing; false emits once.
    if (active == m_active)
        return;
    // Stored before the signal, so that slots calling active() see the new state.
    m_active = active;
    Q_EMIT activeChanged(active);
}
