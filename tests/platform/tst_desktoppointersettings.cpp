#include "logic/tracking/pointeraccel.h"
#include "platform/linux/desktoppointersettings.h"
#include "platform/linux/swayinputs.h"
#include "privategsettings.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gio/gio.h>

Q_DECLARE_METATYPE(DesktopPointerSettings::Source)

using Profile = PointerAccel::Profile;
using MaybeAccel = std::optional<PointerAccel>;

char* toString(const MaybeAccel& a)
{
    if (!a)
        return qstrdup("nothing");
    static const char* const names[] = {"default", "flat", "adaptive"};
    return QTest::toString(
        QStringLiteral("{%1, %2}").arg(QLatin1String(names[int(a->profile)])).arg(a->speed));
}

namespace {

// GNOME's mouse schema, cut to what is read here and one key that is not. There is
// deliberately no touchpad schema: a machine may lack one.
const char mouseSchema[] = R"(<schemalist>
  <enum id="org.gnome.desktop.GDesktopPointerAccelProfile">
    <value nick="default" value="0"/>
    <value nick="flat" value="1"/>
    <value nick="adaptive" value="2"/>
  </enum>
  <schema id="org.gnome.desktop.peripherals.mouse" path="/org/gnome/desktop/peripherals/mouse/">
    <key name="speed" type="d"><default>0</default><range min="-1" max="1"/></key>
    <key name="accel-profile" enum="org.gnome.desktop.GDesktopPointerAccelProfile">
      <default>'default'</default>
    </key>
    <key name="double-click" type="i"><default>400</default></key>
  </schema>
</schemalist>
)";

// i3's framing, as sway sends its answers and events.
QByteArray swayMessage(quint32 type, const QByteArray& payload, quint32 length)
{
    QByteArray message("i3-ipc");
    const quint32 fields[2] = {qToLittleEndian(length), qToLittleEndian(type)};
    message.append(reinterpret_cast<const char*>(fields), sizeof fields);
    return message + payload;
}

QByteArray swayMessage(quint32 type, const QByteArray& payload)
{
    return swayMessage(type, payload, quint32(payload.size()));
}

QByteArray swayInputs(const char* profile, double speed)
{
    return QStringLiteral(
               R"json([{"identifier": "1133:16505:Logitech_G_Pro", "name": "Logitech G Pro",
        "type": "pointer", "libinput": {"send_events": "enabled", "accel_speed": %2,
        "accel_profile": "%1", "scroll_method": "none"}, "vendor": 1133, "product": 16505}])json")
        .arg(QLatin1String(profile))
        .arg(speed)
        .toUtf8();
}

const char* const mouseId = "org.gnome.desktop.peripherals.mouse";

PointerAccelRules rules()
{
    return {pointeraccel::fromGnome, pointeraccel::fromKde, pointeraccel::fromSway};
}

} // namespace

class TestDesktopPointerSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

private Q_SLOTS:
    // GSettings reads its environment once, at its first use in the process: the
    // private schema, settings in memory only, and none of the machine's schemas.
    void initTestCase()
    {
        const QString problem = usePrivateGSettings(
            dir, QStringLiteral("org.gnome.desktop.peripherals.gschema.xml"), mouseSchema);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void gnomeReadAndFollowed()
    {
        qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
        GSettings* mouse = g_settings_new(mouseId);
        g_settings_set_string(mouse, "accel-profile", "flat");
        g_settings_set_double(mouse, "speed", -0.5);
        g_object_unref(mouse);

        DesktopPointerSettings settings(rules());
        QSignalSpy changed(&settings, &DesktopPointerSettings::changed);
        QCOMPARE(settings.forDevice(1133, 16505, "Any mouse", false).accel,
                 MaybeAccel({Profile::Flat, -0.5}));
        // No touchpad schema: nothing, and the process goes on.
        QCOMPARE(settings.forDevice(1739, 52781, "Touchpad", true).accel, MaybeAccel());

        setFromAnotherThread(mouseId, "double-click", g_variant_new_int32(250));
        setFromAnotherThread(mouseId, "speed", g_variant_new_double(0.25));
        QCOMPARE(changed.count(), 0); // the event loop has not run yet
        QTRY_COMPARE(settings.forDevice(1133, 16505, "Any mouse", false).accel,
                     MaybeAccel({Profile::Flat, 0.25}));
        QCOMPARE(changed.count(), 1); // and not for double-click

        setFromAnotherThread(mouseId, "accel-profile", g_variant_new_string("adaptive"));
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(settings.forDevice(1133, 16505, "Any mouse", false).accel,
                 MaybeAccel({Profile::Adaptive, 0.25}));
    }

    // GNOME's keys count where the compositor honours them, or where the session
    // does not say what it is; sway or Cinnamon would accelerate otherwise.
    void gnomeOnlyWhereHonoured_data()
    {
        QTest::addColumn<QByteArray>("desktop");
        QTest::addColumn<bool>("read");
        QTest::newRow("GNOME") << QByteArray("GNOME") << true;
        QTest::newRow("Budgie") << QByteArray("Budgie:GNOME") << true;
        QTest::newRow("sway") << QByteArray("sway") << false;
        QTest::newRow("Cinnamon") << QByteArray("X-Cinnamon") << false;
    }
    void gnomeOnlyWhereHonoured()
    {
        QFETCH(QByteArray, desktop);
        QFETCH(bool, read);
        GSettings* mouse = g_settings_new(mouseId);
        g_settings_set_string(mouse, "accel-profile", "flat");
        g_settings_set_double(mouse, "speed", 0.5);
        g_object_unref(mouse);
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        const DesktopPointerSettings settings(rules());
        QCOMPARE(settings.forDevice(1133, 16505, "Any mouse", false).accel,
                 read ? MaybeAccel({Profile::Flat, 0.5}) : MaybeAccel());
    }

    // Whose keys are read: the desktop the session names, or where it names none
    // the compositor that answers; another desktop's keys never.
    void source_data()
    {
        using Source = DesktopPointerSettings::Source;
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("running");
        QTest::addColumn<Source>("expected");
        QTest::newRow("GNOME") << "GNOME"
                               << "sway kwin gnome" << Source::Gnome;
        QTest::newRow("Ubuntu's") << "ubuntu:GNOME"
                                  << "" << Source::Gnome;
        QTest::newRow("Budgie") << "Budgie:GNOME"
                                << "" << Source::Gnome;
        QTest::newRow("Pantheon") << "Pantheon"
                                  << "" << Source::Gnome;
        QTest::newRow("Plasma") << "KDE"
                                << "sway gnome" << Source::Kde;
        QTest::newRow("sway") << "sway"
                              << "kwin gnome" << Source::Sway;
        QTest::newRow("sway, named in lower case or not") << "SWAY"
                                                          << "" << Source::Sway;
        QTest::newRow("Cinnamon") << "X-Cinnamon"
                                  << "sway kwin gnome" << Source::None;
        QTest::newRow("Hyprland") << "Hyprland"
                                  << "sway" << Source::None;
        QTest::newRow("unset, sway answers") << ""
                                             << "sway kwin gnome" << Source::Sway;
        QTest::newRow("unset, KWin on the bus") << ""
                                                << "kwin gnome" << Source::Kde;
        QTest::newRow("unset, GNOME Shell on the bus") << ""
                                                       << "gnome" << Source::Gnome;
        QTest::newRow("unset, nobody") << ""
                                       << "" << Source::None;
    }
    void source()
    {
        using Owner = DesktopPointerSettings::Owner;
        QFETCH(QString, desktop);
        QFETCH(QString, running);
        QFETCH(DesktopPointerSettings::Source, expected);
        const QStringList names = running.split(u' ', Qt::SkipEmptyParts);
        QStringList asked;
        const auto runs = [&](Owner owner) {
            const QString name = owner == Owner::Sway   ? QStringLiteral("sway")
                                 : owner == Owner::KWin ? QStringLiteral("kwin")
                                                        : QStringLiteral("gnome");
            asked << name;
            return names.contains(name);
        };
        QCOMPARE(DesktopPointerSettings::source(desktop.split(u':', Qt::SkipEmptyParts), runs),
                 expected);
        // A session that says what it is is taken at its word.
        if (!desktop.isEmpty())
            QCOMPARE(asked, QStringList());
    }

    // sway's settings come from its IPC, a question at a time, followed through
    // its input events; what the socket says is checked, and a socket that
    // breaks the framing or its size is let go, the last good answer kept.
    void swayReadAndFollowed()
    {
        QLocalServer server;
        const QString socketPath = path(QStringLiteral("sway-ipc.sock"));
        QVERIFY(server.listen(socketPath));
        qputenv("XDG_CURRENT_DESKTOP", "sway");
        qputenv("SWAYSOCK", socketPath.toUtf8());

        DesktopPointerSettings settings(rules());
        QSignalSpy changed(&settings, &DesktopPointerSettings::changed);
        QVERIFY(server.waitForNewConnection(5000));
        QLocalSocket* sway = server.nextPendingConnection();
        // The subscription first, then the question.
        const QByteArray subscribe = swayMessage(2, "[\"input\"]");
        const QByteArray ask = swayMessage(100, {});
        QTRY_COMPARE(sway->bytesAvailable(), subscribe.size() + ask.size());
        QCOMPARE(sway->readAll(), subscribe + ask);
        QCOMPARE(settings.forDevice(1133, 16505, "Logitech G Pro", false).accel, MaybeAccel());

        // An answer in pieces, the header split.
        const QByteArray answer =
            swayMessage(2, R"({"success": true})") + swayMessage(100, swayInputs("flat", 0.5));
        sway->write(answer.left(10));
        sway->flush();
        QTest::qWait(20);
        sway->write(answer.mid(10));
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(settings.forDevice(1133, 16505, "Logitech G Pro", false).accel,
                 MaybeAccel({Profile::Flat, 0.5}));

        // Two input events: one question while one is open, another after it.
        sway->write(swayMessage(0x80000015, R"({"change": "libinput_config"})"));
        QTRY_VERIFY(sway->bytesAvailable() >= ask.size());
        QCOMPARE(sway->readAll(), ask);
        sway->write(swayMessage(0x80000015, R"({"change": "libinput_config"})"));
        QTest::qWait(50);
        QCOMPARE(sway->readAll(), QByteArray());
        sway->write(swayMessage(100, swayInputs("adaptive", -0.5)));
        QTRY_VERIFY(sway->bytesAvailable() >= ask.size());
        QCOMPARE(sway->readAll(), ask);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(settings.forDevice(1133, 16505, "Logitech G Pro", false).accel,
                 MaybeAccel({Profile::Adaptive, -0.5}));
        sway->write(swayMessage(100, swayInputs("adaptive", -0.5)));
        QTest::qWait(50);
        QCOMPARE(changed.count(), 2); // the same again says nothing

        // A length past the bound: let go before anything of it is read, the
        // last answer kept; asked again a moment later.
        sway->write(swayMessage(100, {}, SwayInputs::maxMessageBytes + 1));
        QTRY_COMPARE(sway->state(), QLocalSocket::UnconnectedState);
        QCOMPARE(settings.forDevice(1133, 16505, "Logitech G Pro", false).accel,
                 MaybeAccel({Profile::Adaptive, -0.5}));
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
        sway = server.nextPendingConnection();
        QTRY_VERIFY(sway->bytesAvailable() >= subscribe.size() + ask.size());
        QCOMPARE(sway->readAll(), subscribe + ask);

        // Not i3's framing at all.
        sway->write("HTTP/1.1 200 OK\r\n\r\n");
        QTRY_COMPARE(sway->state(), QLocalSocket::UnconnectedState);
        QCOMPARE(changed.count(), 2);

        // What tells a session that names no desktop that sway runs.
        QVERIFY(SwayInputs::reachable(socketPath));
        QVERIFY(!SwayInputs::reachable(path(QStringLiteral("nobody.sock"))));
        QVERIFY(!SwayInputs::reachable(QString()));
    }

    void kdeReadAndFollowed()
    {
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        const QString user = path("config/kcminputrc");
        // What a distribution ships in /etc/xdg, under the user's own file.
        QVERIFY(writeReplacing(path("system-config/kcminputrc"),
                               "[Libinput][Defaults][Pointer]\nPointerAccelerationProfile=2\n"));

        DesktopPointerSettings settings(rules());
        QSignalSpy changed(&settings, &DesktopPointerSettings::changed);
        QCOMPARE(settings.forDevice(1133, 16505, "Logitech G Pro", false).accel,
                 MaybeAccel({Profile::Adaptive, 0}));

        // KDE writes a new file and renames it over the old one.
        QVERIFY(writeReplacing(user, "[Libinput][1133][16505][Logitech G Pro]\n"
                                     "PointerAcceleration=0.400\nPointerAccelerationProfile=1\n"));
        QTRY_COMPARE(settings.forDevice(1133, 16505, "Logitech G Pro", false).accel,
                     MaybeAccel({Profile::Flat, 0.4}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(settings.forDevice(1133, 16500, "Logitech G304", false).accel,
                 MaybeAccel({Profile::Adaptive, 0}));

        // Another program's settings beside it change nothing here.
        QVERIFY(writeReplacing(path("config/kwinrc"), "[Windows]\nFocusPolicy=ClickToFocus\n"));
        QVERIFY(writeReplacing(user, "[Libinput][1133][16505][Logitech G Pro]\n"
                                     "PointerAcceleration=-0.600\nPointerAccelerationProfile=1\n"));
        QTRY_COMPARE(settings.forDevice(1133, 16505, "Logitech G Pro", false).accel,
                     MaybeAccel({Profile::Flat, -0.6}));
        QCOMPARE(changed.count(), 2);

        // An edit in place, to the file that was renamed over the watched one.
        QFile file(user);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write("PointerAccelerationProfile=2\n");
        file.close();
        QTRY_COMPARE(settings.forDevice(1133, 16505, "Logitech G Pro", false).accel,
                     MaybeAccel({Profile::Adaptive, -0.6}));
    }
};

QTEST_GUILESS_MAIN(TestDesktopPointerSettings)
#include "tst_desktoppointersettings.moc"
