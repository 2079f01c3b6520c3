#include "platform/linux/desktopmotionsettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gio/gio.h>
#include <thread>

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

// Writes a key as dconf's changes arrive: on another thread with its own main
// context, so GSettings hands the change to the main thread's loop.
void setFromAnotherThread(const char* key, GVariant* value)
{
    std::thread writer([key, value] {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        GSettings* settings = g_settings_new(interfaceId);
        g_settings_set_value(settings, key, value);
        g_object_unref(settings);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    });
    writer.join();
}

bool write(const QString& path, const QByteArray& text)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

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
        QVERIFY(dir.isValid());
        for (const char* sub : {"schemas", "data", "system-config", "config"})
            QVERIFY(QDir(dir.path()).mkdir(QLatin1String(sub)));
        QFile xml(path("schemas/org.gnome.desktop.interface.gschema.xml"));
        QVERIFY(xml.open(QIODevice::WriteOnly));
        xml.write(interfaceSchema);
        xml.close();
        const QString compiler = QStandardPaths::findExecutable("glib-compile-schemas");
        QVERIFY2(!compiler.isEmpty(), "glib-compile-schemas (Debian: libglib2.0-bin) is needed");
        QCOMPARE(QProcess::execute(compiler, {path("schemas")}), 0);

        qputenv("GSETTINGS_SCHEMA_DIR", QFile::encodeName(path("schemas")));
        qputenv("GSETTINGS_BACKEND", "memory");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(path("data")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("data")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(path("system-config")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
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

        setFromAnotherThread("cursor-size", g_variant_new_int32(48));
        setFromAnotherThread("enable-animations", g_variant_new_boolean(TRUE));
        QTRY_VERIFY(!settings.reduced());
        QCOMPARE(changed.count(), 1); // and not for the cursor
        setFromAnotherThread("enable-animations", g_variant_new_boolean(FALSE));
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
        QVERIFY(write(file, "[KDE]\nAnimationDurationFactor=0\n"));
        DesktopMotionSettings settings;
        QSignalSpy changed(&settings, &MotionPreference::changed);
        QVERIFY(settings.reduced());

        // KDE writes a new file and renames it over the old one.
        QVERIFY(write(file, "[KDE]\nAnimationDurationFactor=1\n"));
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
