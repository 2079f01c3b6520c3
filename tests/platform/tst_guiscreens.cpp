#include "edid.h"
#include "logic/tracking/displaysizes.h"
#include "platform/gui/guiscreens.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <wayland-client-protocol.h>

using Outputs = QList<WaylandOutput>;

namespace {

WaylandOutput output(const QString& name, const QString& make, const QString& model,
                     QPoint position, int widthMm, int heightMm, int transform = 0)
{
    WaylandOutput o;
    o.name = name;
    o.make = make;
    o.model = model;
    o.position = position;
    o.mode = QSize(3840, 2160);
    o.physicalMm = QSize(widthMm, heightMm);
    o.transform = transform;
    return o;
}

} // namespace

// A Wayland compositor names each output after its connector and Qt passes on no
// EDID: the monitor's EDID is the kernel's, read from the connector of that name.
// Qt makes up a physical size where the compositor sent none: the width is the one
// the compositor itself sent.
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

    void compositorWidthMm_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Outputs>("outputs");
        QTest::addColumn<std::optional<double>>("expected");

        // The screen is a Dell U2720Q at (1920, 0), named DP-1 where Qt has a name.
        const QString dell = QStringLiteral("Dell Inc.");
        const QString u2720q = QStringLiteral("U2720Q");
        const QString dp1 = QStringLiteral("DP-1");
        const QString hdmi = QStringLiteral("HDMI-A-1");
        const QPoint there(1920, 0);
        QTest::newRow("by name: no size stays none")
            << dp1 << Outputs{output(dp1, dell, u2720q, there, 0, 0)} << std::optional<double>(0);
        QTest::newRow("by name, whatever else it says")
            << dp1
            << Outputs{output(hdmi, dell, u2720q, {0, 0}, 600, 340),
                       output(dp1, QStringLiteral("DEL"), QString(), {0, 0}, 597, 336)}
            << std::optional<double>(597);
        QTest::newRow("the name before make, model and position")
            << dp1
            << Outputs{output(hdmi, dell, u2720q, there, 600, 340),
                       output(dp1, dell, u2720q, {0, 0}, 597, 336)}
            << std::optional<double>(597);
        // Before wl_output 4 outputs have no names, though Qt may name the screen
        // (xdg-output); two monitors alike are told apart by where they stand.
        QTest::newRow("no names: make, model and position")
            << dp1
            << Outputs{output({}, dell, u2720q, {0, 0}, 600, 340),
                       output({}, dell, u2720q, there, 0, 0)}
            << std::optional<double>(0);
        QTest::newRow("no names anywhere")
            << QString() << Outputs{output({}, dell, u2720q, there, 597, 336)}
            << std::optional<double>(597);
        QTest::newRow("elsewhere")
            << QString() << Outputs{output({}, dell, u2720q, {0, 0}, 597, 336)}
            << std::optional<double>();
        QTest::newRow("another model")
            << QString() << Outputs{output({}, dell, QStringLiteral("U2723QE"), there, 597, 336)}
            << std::optional<double>();
        QTest::newRow("another maker")
            << QString() << Outputs{output({}, QStringLiteral("DEL"), u2720q, there, 597, 336)}
            << std::optional<double>();
        QTest::newRow("another name and nothing else alike")
            << dp1 << Outputs{output(hdmi, {}, {}, {0, 0}, 597, 336)} << std::optional<double>();
        QTest::newRow("no outputs") << dp1 << Outputs{} << std::optional<double>();
        // The compositor gives the panel's size unturned; the frame turns with it.
        for (int turn = WL_OUTPUT_TRANSFORM_NORMAL; turn <= WL_OUTPUT_TRANSFORM_FLIPPED_270;
             ++turn) {
            const bool upright = turn % 2 == 1;
            QTest::addRow("turned %d", turn)
                << dp1 << Outputs{output(dp1, dell, u2720q, there, 597, 336, turn)}
                << std::optional<double>(upright ? 336 : 597);
        }
    }

    void compositorWidthMm()
    {
        QFETCH(QString, name);
        QFETCH(Outputs, outputs);
        QFETCH(std::optional<double>, expected);
        Monitor monitor(QRectF(1920, 0, 2560, 1440), 406.4, name);
        monitor.manufacturer = QStringLiteral("Dell Inc.");
        monitor.model = QStringLiteral("U2720Q");
        const std::optional<double> widthMm = ::compositorWidthMm(monitor, outputs);
        QCOMPARE(widthMm.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(*widthMm, *expected);
    }

    /// What the compositor says is read once after each change, however often the
    /// displays are asked for; where it says nothing of a screen, Qt's figure stays.
    void widthsFromTheCompositor()
    {
        const double qtWidthMm = QGuiApplication::primaryScreen()->physicalSize().width();
        QVERIFY(qtWidthMm > 0 && qtWidthMm != 600);
        const QString dp1 = QStringLiteral("DP-1");
        const QList<std::optional<Outputs>> answers{
            Outputs{output(dp1, {}, {}, {0, 0}, 0, 0)}, std::nullopt,
            Outputs{output(dp1, {}, {}, {0, 0}, 600, 340)}, Outputs{}};
        const QList<double> expected{0, qtWidthMm, 600, qtWidthMm};
        qsizetype asked = 0;
        const auto ask = [&] { return answers.value(asked++); };
        QTemporaryDir root;
        GuiScreens screens(root.path(), ask);
        for (qsizetype change = 0; change < answers.size(); ++change) {
            if (change > 0)
                Q_EMIT screens.changed();
            QCOMPARE(screens.monitors()[0].widthMm, expected[change]);
            QCOMPARE(screens.monitors()[0].widthMm, expected[change]);
            QCOMPARE(asked, change + 1);
        }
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
