#include "edid.h"
#include "logic/tracking/displaysizes.h"
#include "platform/gui/guiscreens.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

// A Wayland compositor names each output after its connector and Qt passes on no
// EDID: the monitor's EDID is the kernel's, read from the connector of that name.
class TestGuiScreens : public QObject
{
    Q_OBJECT

    using Entries = QMap<QString, QByteArray>;

    /// A folder laid out as the kernel's list of display connectors: entry →
    /// the EDID its monitor sent ("" for a connector with nothing attached);
    /// an entry without a value has no edid file at all.
    static void connectors(const QString& root, const Entries& entries)
    {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            QVERIFY(QDir(root).mkpath(it.key()));
            if (it.value().isNull())
                continue;
            QFile file(root + u'/' + it.key() + QStringLiteral("/edid"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(it.value());
        }
    }

private Q_SLOTS:
    void connectorEdid_data()
    {
        const QByteArray dell = edid("DEL", 0xa0b4, 0, "7MT0186L0RML");
        const QByteArray lg = edid("GSM", 0x5b09, 0x1234, {});
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QString>("connector");
        QTest::addColumn<QByteArray>("expected");

        const Entries laptop{
            {QStringLiteral("card0"), {}},       {QStringLiteral("renderD128"), {}},
            {QStringLiteral("card0-eDP-1"), lg}, {QStringLiteral("card0-DP-1"), dell},
            {QStringLiteral("card0-DP-10"), lg}, {QStringLiteral("card0-HDMI-A-1"), ""},
            {QStringLiteral("version"), {}}};
        QTest::newRow("attached") << laptop << QStringLiteral("DP-1") << dell;
        QTest::newRow("another") << laptop << QStringLiteral("eDP-1") << lg;
        QTest::newRow("nothing attached") << laptop << QStringLiteral("HDMI-A-1") << QByteArray();
        QTest::newRow("no such connector") << laptop << QStringLiteral("DP-2") << QByteArray();
        QTest::newRow("no name") << laptop << QString() << QByteArray();
        QTest::newRow("a path for a name")
            << laptop << QStringLiteral("DP-1/../card0-DP-1") << QByteArray();
        QTest::newRow("the device, not a connector")
            << Entries{{QStringLiteral("card0"), dell}} << QStringLiteral("card0") << QByteArray();
        QTest::newRow("not a device's number") << Entries{{QStringLiteral("cardX-DP-1"), dell}}
                                               << QStringLiteral("DP-1") << QByteArray();
        QTest::newRow("two devices, one attached")
            << Entries{{QStringLiteral("card0-DP-1"), ""}, {QStringLiteral("card1-DP-1"), dell}}
            << QStringLiteral("DP-1") << dell;
        QTest::newRow("two devices, two monitors: nobody knows which")
            << Entries{{QStringLiteral("card0-DP-1"), lg}, {QStringLiteral("card1-DP-1"), dell}}
            << QStringLiteral("DP-1") << QByteArray();
    }

    void connectorEdid()
    {
        QFETCH(Entries, entries);
        QFETCH(QString, connector);
        QFETCH(QByteArray, expected);
        QTemporaryDir root;
        connectors(root.path(), entries);
        QCOMPARE(::connectorEdid(root.path(), connector), expected);
        QCOMPARE(::connectorEdid(root.path() + QStringLiteral("/gone"), connector), QByteArray());
    }

    /// The screen Qt names DP-1 is the monitor on the kernel's DP-1: the same
    /// identity an X11 session reads from RandR.
    void monitorsCarryTheEdid()
    {
        QTemporaryDir root;
        connectors(root.path(),
                   {{QStringLiteral("card1-DP-1"), edid("DEL", 0xa0b4, 0, "7MT0186L0RML")}});
        GuiScreens screens(root.path());
        const QList<Monitor> monitors = screens.monitors();
        QCOMPARE(monitors.size(), 1);
        QCOMPARE(monitors[0].name, QStringLiteral("DP-1"));
        QCOMPARE(monitors[0].frame, QRectF(0, 0, 1920, 1080));
        QCOMPARE(displayIdentity(monitors[0]), QStringLiteral("DEL-A0B4-7MT0186L0RML"));

        GuiScreens elsewhere(root.path() + QStringLiteral("/gone"));
        QVERIFY(elsewhere.monitors()[0].edid.isEmpty());
        QCOMPARE(displayIdentity(elsewhere.monitors()[0]), QStringLiteral("DP-1-1920x1080"));
    }
};

int main(int argc, char** argv)
{
    // One screen called DP-1, as a compositor names the output on that connector.
    QTemporaryDir config;
    QFile file(config.filePath(QStringLiteral("screens.json")));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [{"name": "DP-1", "x": 0, "y": 0, "width": 1920, "height": 1080,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM",
            QByteArray("offscreen:configfile=" + QFile::encodeName(file.fileName())));
    QGuiApplication app(argc, argv);
    TestGuiScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guiscreens.moc"
