#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

/// A session bus of the test's own, which starts no service by activation (a
/// notification server installed on the machine must not answer): starts
/// dbus-daemon in daemon and returns its address, also made the process's session
/// bus (QtDBus reads the address once, at its first use in the process, so call
/// this before anything touches D-Bus).
/// "" when no daemon could be started.
inline QString startPrivateSessionBus(QProcess& daemon)
{
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--config-file=" ROAMWISE_TEST_BUS_CONFIG),
                  QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!daemon.waitForStarted())
        return {};
    while (!daemon.canReadLine()) {
        if (!daemon.waitForReadyRead())
            return {};
    }
    const QString address = QString::fromUtf8(daemon.readLine().trimmed());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    return address;
}
