/*
 * Checks three decisions through tables: which pointer source a run gets, what counts while
 * compositor feeds come and go, and which Qt platform string suits the session. Each _data slot
 * fills a table, and QtTest runs the slot of the same name once per row, where the values are
 * fetched by column name, so the names and types in a pair must agree. Sources travel through the
 * tables as int and are cast back where the object itself is needed. Environments are built from
 * the row and not read from the process, so the session running the tests has no say in the
 * results.
 */
#include "app/pointersource.h"

#include <QTest>

// Which source counts: the option wins over the setting, and "auto" (or nothing
// usable) follows the session, so a Wayland login never counts with the X server
// alone and an X11 one never reads devices it need not.
class TestPointerSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty option means none was given. An empty session type or display means the variable is
    // left out of the environment, which choice() takes care of.
    void choice_data()
    {
        // Each row streams its values in the order of these columns. Plain literals can fill the
        // QString columns because QtTest stores a streamed const char * as a QString.
        QTest::addColumn<QString>("option");
        QTest::addColumn<QJsonValue>("setting");
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<int>("expected"); // -1: refused

        // A default QJsonValue is null, which stands for a setting that is absent.
        const QJsonValue none;
        const int x11 = int(PointerSource::X11);
        const int xi2 = int(PointerSource::X11Xi2);
        const int devices = int(PointerSource::Libinput);
        const int kwin = int(PointerSource::KWin);
        const int shell = int(PointerSource::GnomeShell);
        const int compositor = int(PointerSource::Compositor);
        QTest::newRow("nothing, X11 session") << "" << none << "x11"
                                              << "" << x11;
        QTest::newRow("nothing, Wayland session") << "" << none << "wayland"
                                                  << "" << compositor;
        // WAYLAND_DISPLAY alone is enough to make it a Wayland session when no session type is
        // given.
        QTest::newRow("nothing, only WAYLAND_DISPLAY") << "" << none << ""
                                                       << "wayland-0" << compositor;
        // An explicit name is taken as it stands, even where the session does not match it; the
        // rows for kwin, gnome-shell and x11 in the other session hold the same rule.
        QTest::newRow("option kwin under X11") << "kwin" << none << "x11"
                                               << "" << kwin;
        QTest::newRow("setting kwin under Wayland") << "" << QJsonValue("kwin") << "wayland"
                                                    << "" << kwin;
        QTest::newRow("option libinput over setting kwin")
            << "libinput" << QJsonValue("kwin") << "wayland"
            << "" << devices;
        QTest::newRow("option gnome-shell under Wayland") << "gnome-shell" << none << "wayland"
                                                          << "" << shell;
        QTest::newRow("setting gnome-shell under X11") << "" << QJsonValue("gnome-shell") << "x11"
                                                       << "" << shell;
        // "auto" as an option is a choice too: it hides the setting and goes straight to the
        // session, so this gives the compositor and not the shell.
        QTest::newRow("option auto over setting gnome-shell")
            << "auto" << QJsonValue("gnome-shell") << "wayland"
            << "" << compositor;
        // Names must match in full; the beginning of "gnome-shell" is not accepted for it.
        QTest::newRow("option gnome alone: refused") << "gnome" << none << "wayland"
                                                     << "" << -1;
        // With neither variable present the answer falls to the X server.
        QTest::newRow("nothing, no session type") << "" << none << ""
                                                  << "" << x11;
        QTest::newRow("setting x11 under Wayland") << "" << QJsonValue("x11") << "wayland"
                                                   << "" << x11;
        QTest::newRow("setting libinput under X11") << "" << QJsonValue("libinput") << "x11"
                                                    << "" << devices;
        QTest::newRow("setting auto") << "" << QJsonValue("auto") << "wayland"
                                      << "" << compositor;
        // A bad setting is forgiven and read as "auto", while a bad option is refused (see "option
        // unknown" below).
        QTest::newRow("setting unknown: auto") << "" << QJsonValue("evdev") << "wayland"
                                               << "" << compositor;
        // The number 3 is no name at all, so the session decides: x11 here.
        QTest::newRow("setting not a string: auto") << "" << QJsonValue(3) << "x11"
                                                    << "" << x11;
        QTest::newRow("option wins over setting") << "x11" << QJsonValue("libinput") << "wayland"
                                                  << "" << x11;
        QTest::newRow("option libinput") << "libinput" << none << "x11"
                                         << "" << devices;
        QTest::newRow("option auto over setting") << "auto" << QJsonValue("libinput") << "x11"
                                                  << "" << x11;
        QTest::newRow("option x11-xi2") << "x11-xi2" << QJsonValue("x11") << "x11"
                                        << "" << xi2;
        QTest::newRow("setting x11-xi2") << "" << QJsonValue("x11-xi2") << "x11"
                                         << "" << xi2;
        QTest::newRow("option x11 over setting x11-xi2") << "x11" << QJsonValue("x11-xi2") << "x11"
                                                         << "" << x11;
        // The valid setting x11 does not rescue a bad option: the result is a refusal, not a
        // fallback.
        QTest::newRow("option unknown: refused") << "mouse" << QJsonValue("x11") << "x11"
                                                 << "" << -1;
        // Matching is case-sensitive, for "X11" as for "KWin".
        QTest::newRow("option in capitals: refused") << "X11" << none << "x11"
                                                     << "" << -1;
        QTest::newRow("option KWin in capitals: refused") << "KWin" << none << "wayland"
                                                          << "" << -1;
    }
    void choice()
    {
        QFETCH(QString, option);
        QFETCH(QJsonValue, setting);
        QFETCH(QString, sessionType);
        QFETCH(QString, waylandDisplay);
        QFETCH(int, expected);
        QProcessEnvironment environment;
        // The variable is inserted only when the row names a value, so these rows test an unset
        // variable, not one set to an empty string.
        if (!sessionType.isEmpty())
            environment.insert("XDG_SESSION_TYPE", sessionType);
        if (!waylandDisplay.isEmpty())
            environment.insert("WAYLAND_DISPLAY", waylandDisplay);
        QString error;
        const std::optional<PointerSource> source =
            choosePointerSource(option, setting, environment, &error);
        // An empty optional becomes -1, the table's mark for a refusal.
        QCOMPARE(source ? int(*source) : -1, expected);
        // The error must be filled exactly when the choice is refused; a message left beside a
        // valid source fails as well.
        QCOMPARE(error.isEmpty(), expected != -1);
        if (expected == -1)
            QVERIFY2(error.contains(option), qPrintable(error));
    }

    // What counts as feeds come and go (KWin starting, restarting, never there):
    // the feed whenever one chosen answers; meanwhile the devices for auto and
    // nothing for kwin; the X server whatever answers where it is chosen. Each
    // feed given in turn; what counts after each, and whether a change was said
    // (a change said twice, or one unsaid, would tell the log and the bus wrong).
    void counting_data()
    {
        // feeds and expected run in parallel and must be of equal length, because counting() walks
        // feeds and indexes expected with the same position.
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QStringList>("feeds");
        QTest::addColumn<QStringList>("expected"); // source after each; "!" marks a change

        const int compositor = int(PointerSource::Compositor);
        // The first, empty feed carries no mark: devices is already the state auto starts in, so
        // nothing has changed.
        QTest::newRow("auto: devices until KWin answers")
            << compositor << QStringList{"", "kwin"} << QStringList{"devices", "!kwin"};
        // The last "kwin" repeats the feed already counting and must not be announced again.
        QTest::newRow("auto: KWin restarting")
            << compositor << QStringList{"kwin", "", "kwin", "kwin"}
            << QStringList{"!kwin", "!devices", "!kwin", "kwin"};
        QTest::newRow("auto: another compositor's feed")
            << compositor << QStringList{"gnome-shell", ""}
            << QStringList{"!gnome-shell", "!devices"};
        // As with auto, the starting state is not a change: kwin begins at nothing, and only the
        // arrival and the loss of its feed are announced.
        QTest::newRow("kwin: nothing while KWin is away")
            << int(PointerSource::KWin) << QStringList{"", "kwin", ""}
            << QStringList{"nothing", "!kwin", "!nothing"};
        QTest::newRow("kwin: another feed is not KWin")
            << int(PointerSource::KWin) << QStringList{"gnome-shell"} << QStringList{"nothing"};
        // Going from one feed straight to another keeps from() at Feed and alters only feed(), yet
        // it still has to be announced.
        QTest::newRow("auto: KWin's feed, then the shell's")
            << compositor << QStringList{"kwin", "gnome-shell", ""}
            << QStringList{"!kwin", "!gnome-shell", "!devices"};
        QTest::newRow("gnome-shell: nothing while the extension is off")
            << int(PointerSource::GnomeShell) << QStringList{"", "gnome-shell", "", "gnome-shell"}
            << QStringList{"nothing", "!gnome-shell", "!nothing", "!gnome-shell"};
        QTest::newRow("gnome-shell: KWin's feed is not the shell")
            << int(PointerSource::GnomeShell) << QStringList{"kwin", ""}
            << QStringList{"nothing", "nothing"};
        QTest::newRow("libinput: the devices whatever answers")
            << int(PointerSource::Libinput) << QStringList{"kwin", ""}
            << QStringList{"devices", "devices"};
        QTest::newRow("x11: the X server whatever answers")
            << int(PointerSource::X11) << QStringList{"kwin"} << QStringList{"x11"};
        QTest::newRow("x11-xi2: the X server whatever answers")
            << int(PointerSource::X11Xi2) << QStringList{"kwin", ""} << QStringList{"x11", "x11"};
    }
    // Replays one row on a fresh CountingSource, comparing the state, the number of signals and
    // the note after every step.
    void counting()
    {
        QFETCH(int, chosen);
        QFETCH(QStringList, feeds);
        QFETCH(QStringList, expected);
        CountingSource source{PointerSource(chosen)};
        int changes = 0;
        // Sender and receiver live in the same thread, so the lambda runs during the emit and the
        // count is current as soon as setFeed() returns.
        connect(&source, &CountingSource::changed, this, [&changes] { ++changes; });
        // Puts the state into the table's words; a feed goes by its own name.
        const auto name = [&source] {
            switch (source.from()) {
            case CountingSource::From::Feed:
                return source.feed();
            case CountingSource::From::Devices:
                return QStringLiteral("devices");
            case CountingSource::From::X11:
                return QStringLiteral("x11");
            case CountingSource::From::Nothing:
                return QStringLiteral("nothing");
            }
            // Reached only if from() holds none of the values above; the empty string matches no
            // entry in the table, so the row fails.
            return QString();
        };
        for (int i = 0; i < feeds.size(); ++i) {
            const int before = changes;
            const QString note = source.note();
            source.setFeed(feeds[i]);
            // For "!kwin" the name compared is "kwin" and exactly one signal is due; for plain
            // "kwin" the name is the same and no signal may come.
            const bool said = expected[i].startsWith(u'!');
            QCOMPARE(name(), said ? expected[i].mid(1) : expected[i]);
            QCOMPARE(changes - before, said ? 1 : 0);
            if (said) {
                // The note was saved before setFeed(), so this proves that an announced change
                // also brings a new text.
                QVERIFY(source.note() != note);
                // The note names the feed that counts, or the one that went.
                const QString feed = source.from() == CountingSource::From::Feed
                                         ? source.feed()
                                         : feeds.value(i - 1);
                // When a feed has gone, its name comes from the step before: in "auto: KWin
                // restarting" the second step sets "" and counts devices, so feeds[0], "kwin", is
                // looked up and the note must contain "KWin".
                const QString title = feed == "kwin"          ? QStringLiteral("KWin")
                                      : feed == "gnome-shell" ? QStringLiteral("GNOME Shell")
                                                              : feed;
                QVERIFY2(source.note().contains(title), qPrintable(source.note()));
            }
        }
    }

    // The Qt platform follows the session: Wayland first where the session is one
    // (with XWayland behind it), X11 elsewhere, GNOME included.
    void platform_data()
    {
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("X11 session") << "x11"
                                     << ""
                                     << "XFCE" << QByteArray("xcb");
        QTest::newRow("Wayland session") << "wayland"
                                         << "wayland-0"
                                         << "KDE" << QByteArray("wayland;xcb");
        // Same answer as the KDE row: the desktop name does not alter the platform.
        QTest::newRow("GNOME on Wayland") << "wayland"
                                          << "wayland-0"
                                          << "GNOME" << QByteArray("wayland;xcb");
        // The variable may hold a socket path as well as a bare name; its presence is what counts.
        QTest::newRow("only WAYLAND_DISPLAY") << ""
                                              << "/run/user/1000/wayland-1"
                                              << "" << QByteArray("wayland;xcb");
        // An empty environment gives xcb, in step with choice(), where the same case gives the X
        // server.
        QTest::newRow("nothing said") << ""
                                      << ""
                                      << "" << QByteArray("xcb");
    }
    void platform()
    {
        QFETCH(QString, sessionType);
        QFETCH(QString, waylandDisplay);
        QFETCH(QString, desktop);
        QFETCH(QByteArray, expected);
        // Starts empty, so a variable the row leaves blank is truly absent when qtPlatformFor()
        // looks.
        QProcessEnvironment environment;
        if (!sessionType.isEmpty())
            environment.insert("XDG_SESSION_TYPE", sessionType);
        if (!waylandDisplay.isEmpty())
            environment.insert("WAYLAND_DISPLAY", waylandDisplay);
        if (!desktop.isEmpty())
            environment.insert("XDG_CURRENT_DESKTOP", desktop);
        QCOMPARE(qtPlatformFor(environment), expected);
    }
};

// Creates a QCoreApplication, so the tests need no display. The .moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPointerSource)
#include "tst_pointersource.moc"
