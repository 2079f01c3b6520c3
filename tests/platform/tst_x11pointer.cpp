#include "platform/x11/x11pointer.h"
#include "platform/x11/xconnection.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

// What the X server's raw events become, on a real Xvfb driven through XTEST:
// scrolling is not movement, and a modifier key alone is not a press.
class TestX11Pointer : public QObject
{
    Q_OBJECT

    QProcess server;
    Display* xtest = nullptr;

    /// Until the server has handled every request of connection (the selection of
    /// events above all): XTEST's events come on another connection, and the
    /// server takes no order between two clients' requests.
    static void sync(XConnection& connection)
    {
        std::free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()),
                                            nullptr));
    }

    void fake(const std::function<void()>& events)
    {
        events();
        XSync(xtest, False);
    }

private Q_SLOTS:
    void initTestCase()
    {
        int fds[2];
        QVERIFY(::pipe(fds) == 0);
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.setChildProcessModifier([fd = fds[1]] { ::fcntl(fd, F_SETFD, 0); });
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QString::number(fds[1]),
                      QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("800x600x24"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY2(server.waitForStarted(), "Xvfb (Debian: xvfb) is needed");
        ::close(fds[1]);
        QByteArray number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        QVERIFY(!number.isEmpty());
        qputenv("DISPLAY", ":" + number);
        xtest = XOpenDisplay(nullptr);
        QVERIFY(xtest);
    }

    void cleanupTestCase()
    {
        if (xtest)
            XCloseDisplay(xtest);
        server.terminate();
        server.waitForFinished();
    }

    // Motion on x or y moves the pointer; a wheel's or a touchpad's scrolling comes
    // as raw motion on its scroll axes alone (XTEST has no scroll axes to fake it).
    void scrollIsNotMovement_data()
    {
        QTest::addColumn<QList<quint32>>("mask");
        QTest::addColumn<bool>("moves");
        QTest::newRow("x") << QList<quint32>{0x1} << true;
        QTest::newRow("y") << QList<quint32>{0x2} << true;
        QTest::newRow("x, y and a scroll axis") << QList<quint32>{0xb} << true;
        QTest::newRow("vertical scroll (axis 3)") << QList<quint32>{0x8} << false;
        QTest::newRow("horizontal scroll (axis 2)") << QList<quint32>{0x4} << false;
        QTest::newRow("an axis past 31") << QList<quint32>{0x0, 0x1} << false;
        QTest::newRow("no axes") << QList<quint32>{} << false;
    }
    void scrollIsNotMovement()
    {
        QFETCH(QList<quint32>, mask);
        QFETCH(bool, moves);
        // The event as xcb hands it over: the fixed part, then the mask words.
        QByteArray bytes(int(sizeof(xcb_input_raw_motion_event_t)), '\0');
        auto* event = reinterpret_cast<xcb_input_raw_motion_event_t*>(bytes.data());
        event->response_type = XCB_GE_GENERIC;
        event->event_type = XCB_INPUT_RAW_MOTION;
        event->valuators_len = quint16(mask.size());
        for (const quint32 word : mask)
            bytes.append(reinterpret_cast<const char*>(&word), sizeof word);
        QCOMPARE(rawMotionMovesPointer(bytes.constData()), moves);
    }

    // Raw motion from the server reaches the tracker as a position.
    void motionIsMovement()
    {
        XConnection connection;
        QVERIFY(connection.isValid());
        X11Pointer pointer(connection, true);
        QVERIFY(pointer.isValid());
        sync(connection);
        QSignalSpy moved(&pointer, &Pointer::moved);
        fake([&] { XTestFakeMotionEvent(xtest, 0, 200, 100, CurrentTime); });
        QTRY_COMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(0).toPointF(), QPointF(200, 100));
    }

    void modifierAloneIsNoPress_data()
    {
        QTest::addColumn<KeySym>("key");
        QTest::addColumn<bool>("press");
        QTest::newRow("Shift") << KeySym(XK_Shift_L) << false;
        QTest::newRow("Ctrl") << KeySym(XK_Control_L) << false;
        QTest::newRow("Alt") << KeySym(XK_Alt_L) << false;
        QTest::newRow("Super") << KeySym(XK_Super_L) << false;
        QTest::newRow("a") << KeySym(XK_a) << true;
        QTest::newRow("Escape") << KeySym(XK_Escape) << true;
    }
    void modifierAloneIsNoPress()
    {
        QFETCH(KeySym, key);
        QFETCH(bool, press);
        XConnection connection;
        X11Pointer pointer(connection, false);
        QVERIFY(pointer.isValid());
        pointer.watchPresses(true);
        sync(connection);
        QSignalSpy pressed(&pointer, &X11Pointer::pressed);
        const KeyCode code = XKeysymToKeycode(xtest, key);
        QVERIFY(code != 0);
        fake([&] {
            XTestFakeKeyEvent(xtest, code, True, CurrentTime);
            XTestFakeKeyEvent(xtest, code, False, CurrentTime);
        });
        // A click after it: its press arrives in order behind the key's.
        fake([&] {
            XTestFakeButtonEvent(xtest, 1, True, CurrentTime);
            XTestFakeButtonEvent(xtest, 1, False, CurrentTime);
        });
        QTRY_COMPARE(pressed.count(), press ? 2 : 1);
    }
};

QTEST_GUILESS_MAIN(TestX11Pointer)
#include "tst_x11pointer.moc"
