/*
 * Checks two decisions made from the login session: which pointer source choosePointerSource picks
 * and which Qt platform string qtPlatformFor returns. Each has a table slot and a test slot that
 * Qt Test pairs by name. The test slots build a fresh environment from the row and pass it in, so
 * the results do not depend on the session the tests run in. Adding a column means changing its
 * table, each row and the matching QFETCH together.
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
    void choice_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QJsonValue>("setting");
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<int>("expected"); // -1: refused

        // A default-constructed QJsonValue is JSON null, which here plays the part of a setting
        // that was not made.
        const QJsonValue none;
        // The sources are held as int so that one column can also carry -1, which no optional enum
        // value could express in a table row.
        const int x11 = int(PointerSource::X11);
        const int xi2 = int(PointerSource::X11Xi2);
        const int devices = int(PointerSource::Libinput);
        QTest::newRow("nothing, X11 session") << "" << none << "x11"
                                              << "" << x11;
        QTest::newRow("nothing, Wayland session") << "" << none << "wayland"
                                                  << "" << devices;
        // With no session type, a WAYLAND_DISPLAY alone is enough to choose the devices; the next
        // row drops that too and falls back to x11.
        QTest::newRow("nothing, only WAYLAND_DISPLAY") << "" << none << ""
                                                       << "wayland-0" << devices;
        QTest::newRow("nothing, no session type") << "" << none << ""
                                                  << "" << x11;
        QTest::newRow("setting x11 under Wayland") << "" << QJsonValue("x11") << "wayland"
                                                   << "" << x11;
        QTest::newRow("setting libinput under X11") << "" << QJsonValue("libinput") << "x11"
                                                    << "" << devices;
        QTest::newRow("setting auto") << "" << QJsonValue("auto") << "wayland"
                                      << "" << devices;
        // A bad setting is treated as "auto" and the session decides, here wayland and so the
        // devices. A bad option gets no such fallback: see the refused rows below.
        QTest::newRow("setting unknown: auto") << "" << QJsonValue("evdev") << "wayland"
                                               << "" << devices;
        QTest::newRow("setting not a string: auto") << "" << QJsonValue(3) << "x11"
                                                    << "" << x11;
        QTest::newRow("option wins over setting") << "x11" << QJsonValue("libinput") << "wayland"
                                                  << "" << x11;
        QTest::newRow("option libinput") << "libinput" << none << "x11"
                                         << "" << devices;
        // An explicit "auto" still overrides the setting: libinput is ignored and the x11 session
        // gives X11. An empty option would have let libinput through.
        QTest::newRow("option auto over setting") << "auto" << QJsonValue("libinput") << "x11"
                                                  << "" << x11;
        QTest::newRow("option x11-xi2") << "x11-xi2" << QJsonValue("x11") << "x11"
                                        << "" << xi2;
        QTest::newRow("setting x11-xi2") << "" << QJsonValue("x11-xi2") << "x11"
                                         << "" << xi2;
        QTest::newRow("option x11 over setting x11-xi2") << "x11" << QJsonValue("x11-xi2") << "x11"
                                                         << "" << x11;
        QTest::newRow("option unknown: refused") << "mouse" << QJsonValue("x11") << "x11"
                                                 << "" << -1;
        // Option names are matched by case, so "X11" is refused although "x11" is accepted.
        QTest::newRow("option in capitals: refused") << "X11" << none << "x11"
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
        // An empty column leaves the variable unset rather than set to an empty string.
        if (!sessionType.isEmpty())
            environment.insert("XDG_SESSION_TYPE", sessionType);
        if (!waylandDisplay.isEmpty())
            environment.insert("WAYLAND_DISPLAY", waylandDisplay);
        QString error;
        const std::optional<PointerSource> source =
            choosePointerSource(option, setting, environment, &error);
        QCOMPARE(source ? int(*source) : -1, expected);
        // The error text is filled exactly when the choice is refused; a setting that falls back
        // to "auto" must leave it empty.
        QCOMPARE(error.isEmpty(), expected != -1);
        // The message has to quote the option as it was given, so the user can see which word was
        // refused.
        if (expected == -1)
            QVERIFY2(error.contains(option), qPrintable(error));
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
        // Qt tries the platforms in a semicolon-separated list from left to right, so xcb is used
        // only if wayland fails to load.
        QTest::newRow("Wayland session") << "wayland"
                                         << "wayland-0"
                                         << "KDE" << QByteArray("wayland;xcb");
        // Differs from the KDE row in the desktop name alone and expects the same answer: the
        // desktop must not sway the choice.
        QTest::newRow("GNOME on Wayland") << "wayland"
                                          << "wayland-0"
                                          << "GNOME" << QByteArray("wayland;xcb");
        // WAYLAND_DISPLAY may hold an absolute socket path instead of a bare name; either counts
        // as a Wayland session.
        QTest::newRow("only WAYLAND_DISPLAY") << ""
                                              << "/run/user/1000/wayland-1"
                                              << "" << QByteArray("wayland;xcb");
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
        QProcessEnvironment environment;
        if (!sessionType.isEmpty())
            environment.insert("XDG_SESSION_TYPE", sessionType);
        if (!waylandDisplay.isEmpty())
            environment.insert("WAYLAND_DISPLAY", waylandDisplay);
        if (!desktop.isEmpty())
            environment.insert("XDG_CURRENT_DESKTOP", desktop);
        // The whole string is compared, so the order of the platforms is checked as well as their
        // presence.
        QCOMPARE(qtPlatformFor(environment), expected);
    }
};

QTEST_GUILESS_MAIN(TestPointerSource)
#include "tst_pointersource.moc"
