#include "singleinstance.h"

#include "dbusservice.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>

#include <sys/stat.h>

namespace {

bool sameFile(const QByteArray& a, const QByteArray& b)
{
    struct stat sa = {};
    struct stat sb = {};
    if (::stat(a.constData(), &sa) != 0 || ::stat(b.constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool sameBuild(QDBusConnection& bus, uint pid)
{
    if (!sameFile("/proc/" + QByteArray::number(pid) + "/exe", "/proc/self/exe"))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        dbusName, dbusPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << QStringLiteral("app.roamwise.Roamwise") << QStringLiteral("Version");
    const QDBusReply<QDBusVariant> version = bus.call(get, QDBus::Block, 2000);
    return version.isValid() &&
           version.value().variant().toString() == QCoreApplication::applicationVersion();
}

/// Whether the owner of the name is this very build; if so it is told it was
/// opened again.
bool reopened(QDBusConnection& bus)
{
    const QDBusReply<uint> pid = bus.interface()->servicePid(dbusName);
    if (!pid.isValid() || !sameBuild(bus, pid.value()))
        return false;
    QDBusMessage activate = QDBusMessage::createMethodCall(
        dbusName, dbusPath, QStringLiteral("org.freedesktop.Application"),
        QStringLiteral("Activate"));
    activate << QVariantMap();
    bus.call(activate, QDBus::Block, 5000);
    return true;
}

/// Waits, for at most milliseconds, until nobody owns the name.
void waitForRelease(QDBusConnection& bus, int milliseconds)
{
    QEventLoop loop;
    const QDBusServiceWatcher watcher(dbusName, bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &loop, &QEventLoop::quit);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    // Asked only once the watcher listens, so a release in between is not missed.
    if (bus.interface()->isServiceRegistered(dbusName).value())
        loop.exec();
}

} // namespace

Instance takeOver()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(dbusName).value())
        return Instance::First;
    if (reopened(bus))
        return Instance::AlreadyRunning;
    // Another build: it saves on its way out and we read what it saved.
    bus.asyncCall(QDBusMessage::createMethodCall(
        dbusName, dbusPath, QStringLiteral("app.roamwise.Roamwise"), QStringLiteral("Quit")));
    waitForRelease(bus, 5000);
    return Instance::First;
}

Instance claimBusName()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Instance::First;
    QDBusConnectionInterface* daemon = bus.interface();
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claimed =
        daemon->registerService(dbusName, QDBusConnectionInterface::DontQueueService,
                                QDBusConnectionInterface::DontAllowReplacement);
    if (claimed.isValid() && claimed.value() == QDBusConnectionInterface::ServiceRegistered)
        return Instance::First;
    // Two starts of this build at once: the one that got there first stays.
    if (reopened(bus))
        return Instance::AlreadyRunning;
    // An older build still saving, or one started meanwhile: the name comes to us
    // when it goes.
    daemon->registerService(dbusName, QDBusConnectionInterface::QueueService,
                            QDBusConnectionInterface::DontAllowReplacement);
    return Instance::First;
}
