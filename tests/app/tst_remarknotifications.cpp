#include "app/remarknotifications.h"
#include "privatebus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTest>

/// Stands in for the desktop's notification server, on a connection of its own.
class Server : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call
    {
        QString app;
        uint replaces;
        QString icon;
        QString summary;
        QVariantMap hints;
        int expiry;
    };
    QList<Call> calls;
    QList<uint> closed;
    uint next = 41;

public Q_SLOTS:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int expiry)
    {
        Q_UNUSED(body)
        Q_UNUSED(actions)
        calls.append({app, replaces, icon, summary, hints, expiry});
        return replaces ? replaces : ++next;
    }
    void CloseNotification(uint id) { closed.append(id); }

Q_SIGNALS:
    void NotificationClosed(uint id, uint reason);
};

// The remark engine starts no remark while one is showing: showing() must follow
// what the server does with the notification, and a remark must replace the last.
class TestRemarkNotifications : public QObject
{
    Q_OBJECT

    QProcess daemon;
    Server server;

    static QDBusConnection serverBus() { return QDBusConnection(QStringLiteral("server")); }

private Q_SLOTS:
    void initTestCase()
    {
        const QString address = startPrivateSessionBus(daemon);
        QVERIFY2(!address.isEmpty(), "dbus-daemon (Debian: dbus-daemon) is needed");
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(QDBusConnection::connectToBus(address, QStringLiteral("server")).isConnected());
        QVERIFY(serverBus().registerObject(
            QStringLiteral("/org/freedesktop/Notifications"), &server,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
        daemon.terminate();
        daemon.waitForFinished();
    }

    // Without a server nothing is sent and nothing counts as showing, so the engine
    // is not held up by remarks nobody sees.
    void withoutServer()
    {
        RemarkNotifications notifications;
        notifications.show(QStringLiteral("Counting meters"), 3);
        QVERIFY(!notifications.showing());
        QTest::qWait(50);
        QVERIFY(server.calls.isEmpty());
    }

    void notifyReplaceCloseAndExpire()
    {
        QVERIFY(serverBus().registerService(QStringLiteral("org.freedesktop.Notifications")));
        RemarkNotifications notifications;

        notifications.show(QStringLiteral("Counting meters"), 0.3);
        QVERIFY(notifications.showing());
        QTRY_COMPARE(notifications.lastId(), 42u);
        QCOMPARE(server.calls.size(), 1);
        const Server::Call first = server.calls.at(0);
        QCOMPARE(first.app, QStringLiteral("Roamwise"));
        QCOMPARE(first.replaces, 0u);
        QCOMPARE(first.icon, QStringLiteral("roamwise"));
        QCOMPARE(first.summary, QStringLiteral("Counting meters"));
        QCOMPARE(first.expiry, 300);
        QCOMPARE(first.hints.value(QStringLiteral("transient")), QVariant(true));
        // Shown on screen (servers keep low urgency to their list), and tied to
        // the program's menu entry.
        QCOMPARE(first.hints.value(QStringLiteral("urgency")), QVariant::fromValue(uchar(1)));
        QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")),
                 QVariant(QStringLiteral("app.roamwise.Roamwise")));
        // Gone from the screen when its time is up.
        QTRY_VERIFY(!notifications.showing());

        // The next replaces it; the server closing it ends it at once.
        notifications.show(QStringLiteral("Let’s roll!"), 3);
        QTRY_COMPARE(server.calls.size(), 2);
        QCOMPARE(server.calls.at(1).replaces, 42u);
        Q_EMIT server.NotificationClosed(7, 2); // another program's
        QTest::qWait(100);
        QVERIFY(notifications.showing());
        Q_EMIT server.NotificationClosed(42, 2);
        QTRY_VERIFY(!notifications.showing());

        // hide() takes a showing remark away.
        notifications.show(QStringLiteral("Counting meters"), 3);
        QTRY_COMPARE(server.calls.size(), 3);
        notifications.hide();
        QVERIFY(!notifications.showing());
        QTRY_COMPARE(server.closed, QList<uint>{42u});
    }
};

QTEST_GUILESS_MAIN(TestRemarkNotifications)
#include "tst_remarknotifications.moc"
