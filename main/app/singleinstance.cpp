#include "singleinstance.h"

#include "dbusservice.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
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

} // namespace

Instance claimInstance()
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

    const QDBusReply<uint> pid = daemon->servicePid(dbusName);
    if (pid.isValid() && sameBuild(bus, pid.value())) {
        QDBusMessage activate = QDBusMessage::createMethodCall(
            dbusName, dbusPath, QStringLiteral("org.freedesktop.Application"),
            QStringLiteral("Activate"));
        activate << QVariantMap();
        bus.call(activate, QDBus::Block, 5000);
        return Instance::AlreadyRunning;
    }

    // Another build: it saves on its way out and we read what it saved.
    bus.asyncCall(QDBusMessage::createMethodCall(
        dbusName, dbusPath, QStringLiteral("app.roamwise.Roamwise"), QStringLiteral("Quit")));
    const QDeadlineTimer deadline(5000);
    while (daemon->isServiceRegistered(dbusName).value() && !deadline.hasExpired()) {
        QEventLoop slice;
        QTimer::singleShot(50, &slice, &QEventLoop::quit);
        slice.exec();
    }
    // If it is still there, wait in the queue: the name comes to us when it goes.
    daemon->registerService(dbusName, QDBusConnectionInterface::QueueService,
                            QDBusConnectionInterface::DontAllowReplacement);
    return Instance::First;
}
