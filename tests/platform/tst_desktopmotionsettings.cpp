#include "platform/linux/desktopmotionsettings.h"
#include "privategsettings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gio/gio.h>

namespace {

// GNOME's interface schema, cut to the key read here and one that is not.
const char interfaceSchema[] = R"(<schemalist>
  <schema id="org.gnome.desktop.interface" path="/org/gnome/desktop/interface/">
    <key name="enable-animations" type="b"><default>true</default></key>
    <key name="cursor-size" type="i"><default>24</default></key>
  </schema>
</schemalist>
)";

const char* const interfaceId = "org.gnome.desktop.interface";

} // namespace

/// The desktop's wish for less motion: GNOME's switch and KDE's animation speed,
/// read at the start and followed.
class TestDesktopMotionSettings : public QObject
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
            dir, QStringLiteral("org.gnome.desktop.interface.gschema.xml"), interfaceSchema);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void gnomeReadAndFollowed()
    {
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        GSettings* gs = g_settings_new(interfaceId);
        g_settings_set_boolean(gs, "enable-animations", FALSE);
        g_object_unref(gs);

        DesktopMotionSettings settings;
        QSignalSpy changed(&settings, &MotionPreference::changed);
        QVERIFY(settings.reduced());

        setFromAnotherThread(interfaceId, "cursor-size", g_variant_new_int32(48));
        setFromAnotherThread(interfaceId, "enable-animations", g_variant_new_boolean(TRUE));
        QTRY_VERIFY(!settings.reduced());
        QCOMPARE(changed.count(), 1); // and not for the cursor
        setFromAnotherThread(interfaceId, "enable-animations", g_variant_new_boolean(FALSE));
        QTRY_VERIFY(settings.reduced());
        QCOMPARE(changed.count(), 2);
    }

    // The [KDE] group's last AnimationDurationFactor wins; other groups, other
    // keys and what is not a number say nothing.
    void kdeFactor_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("factor"); // -1: nothing
        QTest::newRow("instant") << QByteArray("[KDE]\nAnimationDurationFactor=0\n") << 0.0;
        QTest::newRow("slower") << QByteArray("[KDE]\nAnimationDurationFactor=2\n") << 2.0;
        QTest::newRow("other group")
            << QByteArray("[General]\nAnimationDurationFactor=0\n") << -1.0;
        QTest::newRow("not a number")
            << QByteArray("[KDE]\nAnimationDurationFactor=fast\n") << -1.0;
        QTest::newRow("user over system")
            << QByteArray("[<default>]\n[KDE]\nAnimationDurationFactor=0.5\n[<default>]\n"
                          "[KDE]\nSingleClick=false\nAnimationDurationFactor = 0\n")
            << 0.0;
        QTest::newRow("group ends")
            << QByteArray("[KDE]\n[Icons]\nAnimationDurationFactor=0\n") << -1.0;
    }
    void kdeFactor()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, factor);
        const std::optional<double> got = DesktopMotionSettings::kdeAnimationFactor(text);
        QCOMPARE(got.value_or(-1), factor);
    }

    void kdeReadAndFollowed()
    {
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        const QString file = path("config/kdeglobals");
        QVERIFY(writeReplacing(file, "[KDE]\nAnimationDurationFactor=0\n"));
        DesktopMotionSettings settings;
        QSignalSpy changed(&settings, &MotionPreference::changed);
        QVERIFY(settings.reduced());

        // KDE writes a new file and renames it over the old one.
        QVERIFY(writeReplacing(file, "[KDE]\nAnimationDurationFactor=1\n"));
        QTRY_VERIFY(!settings.reduced());
        QCOMPARE(changed.count(), 1);
        // An edit in place, to the file renamed over the watched one.
        QFile inPlace(file);
        QVERIFY(inPlace.open(QIODevice::WriteOnly | QIODevice::Truncate));
        inPlace.write("[KDE]\nAnimationDurationFactor=0\n");
        inPlace.close();
        QTRY_VERIFY(settings.reduced());
        QCOMPARE(changed.count(), 2);
        // GNOME's switch is not read on KDE.
        GSettings* gs = g_settings_new(interfaceId);
        g_settings_set_boolean(gs, "enable-animations", TRUE);
        g_object_unref(gs);
        QTest::qWait(50);
        QVERIFY(settings.reduced());
    }
};

QTEST_GUILESS_MAIN(TestDesktopMotionSettings)
#include "tst_desktopmotionsettings.moc"
