#include "logic/tracking/pointeraccel.h"
#include "platform/linux/desktoppointersettings.h"
#include "privategsettings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gio/gio.h>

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

const char* const mouseId = "org.gnome.desktop.peripherals.mouse";

PointerAccelRules rules()
{
    return {pointeraccel::fromGnome, pointeraccel::fromKde};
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
        QCOMPARE(settings.forDevice(1133, 16505, "Any mouse", false),
                 MaybeAccel({Profile::Flat, -0.5}));
        // No touchpad schema: nothing, and the process goes on.
        QCOMPARE(settings.forDevice(1739, 52781, "Touchpad", true), MaybeAccel());

        setFromAnotherThread(mouseId, "double-click", g_variant_new_int32(250));
        setFromAnotherThread(mouseId, "speed", g_variant_new_double(0.25));
        QCOMPARE(changed.count(), 0); // the event loop has not run yet
        QTRY_COMPARE(settings.forDevice(1133, 16505, "Any mouse", false),
                     MaybeAccel({Profile::Flat, 0.25}));
        QCOMPARE(changed.count(), 1); // and not for double-click

        setFromAnotherThread(mouseId, "accel-profile", g_variant_new_string("adaptive"));
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(settings.forDevice(1133, 16505, "Any mouse", false),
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
        QTest::newRow("not said") << QByteArray() << true;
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
        QCOMPARE(settings.forDevice(1133, 16505, "Any mouse", false),
                 read ? MaybeAccel({Profile::Flat, 0.5}) : MaybeAccel());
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
        QCOMPARE(settings.forDevice(1133, 16505, "Logitech G Pro", false),
                 MaybeAccel({Profile::Adaptive, 0}));

        // KDE writes a new file and renames it over the old one.
        QVERIFY(writeReplacing(user, "[Libinput][1133][16505][Logitech G Pro]\n"
                                     "PointerAcceleration=0.400\nPointerAccelerationProfile=1\n"));
        QTRY_COMPARE(settings.forDevice(1133, 16505, "Logitech G Pro", false),
                     MaybeAccel({Profile::Flat, 0.4}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(settings.forDevice(1133, 16500, "Logitech G304", false),
                 MaybeAccel({Profile::Adaptive, 0}));

        // Another program's settings beside it change nothing here.
        QVERIFY(writeReplacing(path("config/kwinrc"), "[Windows]\nFocusPolicy=ClickToFocus\n"));
        QVERIFY(writeReplacing(user, "[Libinput][1133][16505][Logitech G Pro]\n"
                                     "PointerAcceleration=-0.600\nPointerAccelerationProfile=1\n"));
        QTRY_COMPARE(settings.forDevice(1133, 16505, "Logitech G Pro", false),
                     MaybeAccel({Profile::Flat, -0.6}));
        QCOMPARE(changed.count(), 2);

        // An edit in place, to the file that was renamed over the watched one.
        QFile file(user);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write("PointerAccelerationProfile=2\n");
        file.close();
        QTRY_COMPARE(settings.forDevice(1133, 16505, "Logitech G Pro", false),
                     MaybeAccel({Profile::Adaptive, -0.6}));
    }
};

QTEST_GUILESS_MAIN(TestDesktopPointerSettings)
#include "tst_desktoppointersettings.moc"
