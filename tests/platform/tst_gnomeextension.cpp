#include "fakes.h"
#include "platform/gnome/gnomeextension.h"
#include "platform/kwin/kwinscript.h"
#include "platform/linux/compositorfeed.h"
#include "privatebus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTemporaryDir>
#include <QTest>

/// The shell's extension registry as a peer on the bus shows it: the state of
/// one extension, and the signal that tells of changes.
class FakeShell : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell.Extensions")
public:
    QVariantMap info;

public Q_SLOTS:
    QVariantMap GetExtensionInfo(const QString& uuid)
    {
        return uuid == GnomeExtension::uuid ? info : QVariantMap();
    }
};

namespace {

QVariantMap state(double value)
{
    return {{QStringLiteral("state"), value}};
}

void tell(QDBusConnection from, const QString& uuid, const QVariantMap& info)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/gnome/Shell"),
                                                     QStringLiteral("org.gnome.Shell.Extensions"),
                                                     QStringLiteral("ExtensionStateChanged"));
    signal << uuid << info;
    from.send(signal);
}

} // namespace

// The extension's batches are taken from the connection that owns the shell's
// name, and only while that shell says the extension runs: any other peer on
// the bus, whatever it sends or claims, books nothing.
class TestGnomeExtension : public QObject
{
    Q_OBJECT

    QProcess m_daemon;
    QString m_address;

private Q_SLOTS:
    void initTestCase()
    {
        m_address = startPrivateSessionBus(m_daemon);
        QVERIFY2(!m_address.isEmpty(), "no dbus-daemon");
    }
    void cleanupTestCase()
    {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    // The shell's states, numbered alike from GNOME 43 to 48; whatever is not a
    // state as the shell sends it (a double) tells nothing and takes no batch.
    void states_data()
    {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<int>("expected");
        const int enabled = int(GnomeExtension::State::Enabled);
        const int disabled = int(GnomeExtension::State::Disabled);
        const int failed = int(GnomeExtension::State::Failed);
        const int missing = int(GnomeExtension::State::Missing);
        QTest::newRow("enabled (active)") << state(1) << enabled;
        QTest::newRow("disabled (inactive)") << state(2) << disabled;
        QTest::newRow("initialized, never enabled") << state(6) << disabled;
        QTest::newRow("deactivating") << state(7) << disabled;
        QTest::newRow("activating, not yet running") << state(8) << disabled;
        QTest::newRow("error") << state(3) << failed;
        QTest::newRow("out of date") << state(4) << failed;
        QTest::newRow("uninstalled") << state(99) << missing;
        QTest::newRow("not known: an empty answer") << QVariantMap() << missing;
        QTest::newRow("state as an integer")
            << QVariantMap{{QStringLiteral("state"), 1}} << missing;
        QTest::newRow("state as text")
            << QVariantMap{{QStringLiteral("state"), QStringLiteral("1")}} << missing;
    }
    void states()
    {
        QFETCH(QVariantMap, info);
        QFETCH(int, expected);
        const GnomeExtension::State got = GnomeExtension::stateOf(info);
        QCOMPARE(int(got), expected);
        // Only a switched-off extension is fixed by the command that enables it.
        QCOMPARE(GnomeExtension::problemOf(got).contains(GnomeExtension::enableCommand),
                 got == GnomeExtension::State::Disabled);
        QCOMPARE(GnomeExtension::problemOf(got).isEmpty(), got == GnomeExtension::State::Enabled);
    }

    void sender()
    {
        FakeClock clock;
        CompositorFeed feed(clock, QDBusConnection::sessionBus());
        QDBusConnection shell = QDBusConnection::connectToBus(m_address, QStringLiteral("shell"));
        QDBusConnection other = QDBusConnection::connectToBus(m_address, QStringLiteral("other"));
        QVERIFY(shell.isConnected() && other.isConnected());
        FakeShell registry;
        registry.info = state(1);
        QVERIFY(shell.registerObject(QStringLiteral("/org/gnome/Shell"), &registry,
                                     QDBusConnection::ExportAllSlots));
        FakeShell pretender;
        pretender.info = state(1);
        QVERIFY(other.registerObject(QStringLiteral("/org/gnome/Shell"), &pretender,
                                     QDBusConnection::ExportAllSlots));

        // The feed is shared with KWin's script: where no shell runs, the sender
        // KWin's side set stays.
        QDBusConnection kwin = QDBusConnection::connectToBus(m_address, QStringLiteral("kwin"));
        feed.setSender(kwin.baseService());
        GnomeExtension extension(feed, QDBusConnection::sessionBus());
        int changes = 0;
        connect(&extension, &GnomeExtension::changed, this, [&changes] { ++changes; });
        extension.start();
        QVERIFY(!extension.answering());
        QVERIFY(extension.problem().isEmpty());
        QCOMPARE(feed.sender(), kwin.baseService());

        QVERIFY(shell.registerService(QStringLiteral("org.gnome.Shell")));
        QTRY_VERIFY(extension.answering());
        QCOMPARE(feed.sender(), shell.baseService());

        // Switched off: the shell's own batches are no longer taken either.
        tell(shell, GnomeExtension::uuid, state(2));
        QTRY_VERIFY(!extension.answering());
        QVERIFY(feed.sender().isEmpty());
        QVERIFY2(extension.problem().contains(GnomeExtension::enableCommand),
                 qPrintable(extension.problem()));
        // Another peer saying it is on, or another extension's change, is no word
        // of the shell's about ours.
        const int before = changes;
        tell(other, GnomeExtension::uuid, state(1));
        tell(shell, QStringLiteral("other@example.org"), state(1));
        QTest::qWait(200);
        QCOMPARE(changes, before);
        QVERIFY(!extension.answering());
        tell(shell, GnomeExtension::uuid, state(1));
        QTRY_VERIFY(extension.answering());
        QCOMPARE(feed.sender(), shell.baseService());

        // The shell goes (a restart): nobody is heard until the next one says the
        // extension runs; then only that one is.
        QVERIFY(shell.unregisterService(QStringLiteral("org.gnome.Shell")));
        QTRY_VERIFY(!extension.answering());
        QVERIFY(feed.sender().isEmpty());
        QVERIFY(extension.problem().isEmpty());
        QVERIFY(other.registerService(QStringLiteral("org.gnome.Shell")));
        QTRY_VERIFY(extension.answering());
        QCOMPARE(feed.sender(), other.baseService());
        tell(shell, GnomeExtension::uuid, state(2));
        QTest::qWait(200);
        QVERIFY(extension.answering());
        QCOMPARE(feed.sender(), other.baseService());
        other.unregisterService(QStringLiteral("org.gnome.Shell"));
        QTRY_VERIFY(feed.sender().isEmpty());
    }

    // KWin coming and going on the bus (its name taken for a while, by a KWin or
    // by anybody) leaves the shell's batches alone: the sender is not KWin's to
    // clear.
    void kwinLeavesTheShellsSender()
    {
        FakeClock clock;
        CompositorFeed feed(clock, QDBusConnection::sessionBus());
        QDBusConnection shell = QDBusConnection::connectToBus(m_address, QStringLiteral("shell2"));
        QDBusConnection kwin = QDBusConnection::connectToBus(m_address, QStringLiteral("kwin2"));
        QVERIFY(shell.isConnected() && kwin.isConnected());
        FakeShell registry;
        registry.info = state(1);
        QVERIFY(shell.registerObject(QStringLiteral("/org/gnome/Shell"), &registry,
                                     QDBusConnection::ExportAllSlots));
        QVERIFY(shell.registerService(QStringLiteral("org.gnome.Shell")));
        GnomeExtension extension(feed, QDBusConnection::sessionBus());
        extension.start();
        QTRY_VERIFY(extension.answering());

        QTemporaryDir folder;
        KWinScript script(feed, QDBusConnection::sessionBus(), folder.path());
        script.start();
        QVERIFY(kwin.registerService(QStringLiteral("org.kde.KWin")));
        QTest::qWait(300);
        QCOMPARE(feed.sender(), shell.baseService());
        QVERIFY(kwin.unregisterService(QStringLiteral("org.kde.KWin")));
        QTest::qWait(300);
        QCOMPARE(feed.sender(), shell.baseService());
        script.unload();
        QCOMPARE(feed.sender(), shell.baseService());
        QVERIFY(shell.unregisterService(QStringLiteral("org.gnome.Shell")));
    }
};

QTEST_GUILESS_MAIN(TestGnomeExtension)
#include "tst_gnomeextension.moc"
