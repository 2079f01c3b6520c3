/*
 * Holds a logind delay lock on sleep and turns the PrepareForSleep signal into aboutToSleep and
 * woke. The signal is connected before the first lock is requested. From then on each sleep gives
 * the lock up and each wake asks for a new one.
 */
#include "logind.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString manager = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

Logind::Logind(QObject* parent) : Power(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    bus.connect(service, path, manager, QStringLiteral("PrepareForSleep"), this,
                SLOT(prepareForSleep(bool)));
    inhibit();
}

void Logind::inhibit()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, manager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Roamwise")
         << QStringLiteral("Saving the distance travelled") << QStringLiteral("delay");
    // Asked without waiting: start-up does not stall on a slow or absent logind.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        // An error reply leaves m_lock as it was, so sleep is then not held up for this program.
        if (reply.isValid())
            m_lock = reply.value();
        w->deleteLater();
    });
}

void Logind::prepareForSleep(bool sleeping)
{
    if (sleeping) {
        // Directly connected slots finish before the emit returns, so their work runs while the
        // lock is still held.
        Q_EMIT aboutToSleep();
        // Closing our copy of the descriptor releases the lock: the machine may sleep.
        m_lock = QDBusUnixFileDescriptor();
    } else {
        Q_EMIT woke();
        inhibit();
    }
}
