#include "platform/clock.h"
#include "platform/switchingpointer.h"
#include "platform/x11/x11pointer.h"
#include "platform/x11/x11record.h"
#include "platform/x11/xconnection.h"
#include "privatexserver.h"

#include <QLineF>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

// What the X server's events become, on a real Xvfb driven through XTEST: raw
// events (scrolling is not movement, a modifier key alone is not a press), and
// core motion recorded, which is all the recording holds.
class TestX11Pointer : public QObject
{
    Q_OBJECT

    PrivateXServer server;
    Display* xtest = nullptr;
    SystemClock clock;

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
        QVERIFY(server.start(QStringLiteral("800x600")));
        xtest = XOpenDisplay(nullptr);
        QVERIFY(xtest);
    }

    void cleanupTestCase()
    {
        if (xtest)
            XCloseDisplay(xtest);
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
        X11Pointer pointer(connection, clock, true);
        QVERIFY(pointer.isValid());
        sync(connection);
        QSignalSpy moved(&pointer, &Pointer::moved);
        fake([&] { XTestFakeMotionEvent(xtest, 0, 200, 100, CurrentTime); });
        QTRY_COMPARE(moved.count(), 1);
        const auto motions = moved.at(0).at(0).value<QList<PointerMotion>>();
        QCOMPARE(motions.size(), 1);
        QCOMPARE(motions[0].position, QPointF(200, 100));
    }

    void modifierAloneIsNoPress_data()
    {
        QTest::addColumn<KeySym>("key");
        QTest::addColumn<bool>("press");
        QTest::newRow("Shift") << KeySym(XK_Shift_L) << false;
        QTest::newRow("Ctrl") << KeySym(XK_Control_L) << false;
        QTest::newRow("Alt") << KeySym(XK_Alt_L) << false;
        QTest::newRow("Super") << KeySym(XK_Super_L) << false;
        QTest::newRow("Caps Lock") << KeySym(XK_Caps_Lock) << false;
        QTest::newRow("Num Lock") << KeySym(XK_Num_Lock) << false;
        QTest::newRow("AltGr") << KeySym(XK_ISO_Level3_Shift) << false;
        QTest::newRow("Scroll Lock, in no modifier row") << KeySym(XK_Scroll_Lock) << true;
        QTest::newRow("a") << KeySym(XK_a) << true;
        QTest::newRow("Escape") << KeySym(XK_Escape) << true;
    }
    void modifierAloneIsNoPress()
    {
        QFETCH(KeySym, key);
        QFETCH(bool, press);
        XConnection connection;
        X11Pointer pointer(connection, clock, false);
        QVERIFY(pointer.isValid());
        pointer.watchPresses(true);
        sync(connection);
        QSignalSpy keys(&pointer, &X11Pointer::keyPressed);
        QSignalSpy buttons(&pointer, &X11Pointer::buttonPressed);
        const KeyCode code = XKeysymToKeycode(xtest, key);
        QVERIFY(code != 0);
        fake([&] {
            XTestFakeKeyEvent(xtest, code, True, CurrentTime);
            XTestFakeKeyEvent(xtest, code, False, CurrentTime);
        });
        // A click after it: its press arrives in order behind the key's.
        fake([&] {
            XTestFakeMotionEvent(xtest, 0, 70, 80, CurrentTime);
            XTestFakeButtonEvent(xtest, 3, True, CurrentTime);
            XTestFakeButtonEvent(xtest, 3, False, CurrentTime);
        });
        QTRY_COMPARE(buttons.count(), 1);
        QCOMPARE(keys.count(), press ? 1 : 0);
        QCOMPARE(buttons.at(0).at(0).toPointF(), QPointF(70, 80));
        QCOMPARE(buttons.at(0).at(1).toInt(), 3);
    }

    // A request that waits for its reply (here: are buttons held?) reads the
    // events that came before the reply off the socket; the key press among them
    // is still reported, though the socket will not signal it again.
    void eventsReadByAWaitAreHandedOn()
    {
        XConnection connection;
        X11Pointer pointer(connection, clock, false);
        pointer.watchPresses(true);
        sync(connection);
        QSignalSpy keys(&pointer, &X11Pointer::keyPressed);
        const KeyCode code = XKeysymToKeycode(xtest, XK_a);
        fake([&] {
            XTestFakeKeyEvent(xtest, code, True, CurrentTime);
            XTestFakeKeyEvent(xtest, code, False, CurrentTime);
        });
        QVERIFY(!pointer.buttonsHeld());
        QCOMPARE(keys.count(), 0);
        // The event loop as the program runs it, waiting when idle.
        QVERIFY(keys.wait(2000));
    }

    // The context asks the server for core motion and button presses from every
    // client, and for the two requests that warp the pointer: no keys, no button
    // releases, no other request, no reply or error of any program (ours
    // included), no word of clients coming and going.
    void recordingHoldsPointerEventsOnly()
    {
        XConnection connection;
        X11Record record(connection, clock);
        QVERIFY2(record.isValid(), qPrintable(record.problem()));
        xcb_connection_t* c = connection.get();
        xcb_record_get_context_reply_t* context =
            xcb_record_get_context_reply(c, xcb_record_get_context(c, record.context()), nullptr);
        QVERIFY(context);
        const auto free = qScopeGuard([context] { std::free(context); });
        QVERIFY(context->enabled);
        QCOMPARE(int(context->element_header), 0);
        const uint8_t xinput = xcb_get_extension_data(c, &xcb_input_id)->major_opcode;
        // Every code each kind of range covers, whichever way the server splits them.
        QSet<int> deviceEvents, coreRequests, extRequests, other;
        const auto span = [](QSet<int>& into, int first, int last, int base = 0) {
            for (int code = first; code <= last && first != 0; ++code)
                into.insert(base + code);
        };
        for (auto clients = xcb_record_get_context_intercepted_clients_iterator(context);
             clients.rem > 0; xcb_record_client_info_next(&clients)) {
            const xcb_record_range_t* range = xcb_record_client_info_ranges(clients.data);
            for (uint32_t i = 0; i < clients.data->num_ranges; ++i) {
                const xcb_record_range_t& r = range[i];
                span(deviceEvents, r.device_events.first, r.device_events.last);
                span(coreRequests, r.core_requests.first, r.core_requests.last);
                for (int major = r.ext_requests.major.first;
                     major <= r.ext_requests.major.last && major != 0; ++major)
                    span(extRequests, r.ext_requests.minor.first, r.ext_requests.minor.last,
                         major << 16);
                span(other, r.delivered_events.first, r.delivered_events.last);
                span(other, r.core_replies.first, r.core_replies.last, 1000);
                span(other, r.errors.first, r.errors.last, 2000);
                if (r.ext_replies.major.first != 0 || r.client_started || r.client_died)
                    other.insert(-1);
            }
        }
        QCOMPARE(deviceEvents, (QSet<int>{XCB_MOTION_NOTIFY, XCB_BUTTON_PRESS}));
        QCOMPARE(coreRequests, QSet<int>{XCB_WARP_POINTER});
        QCOMPARE(extRequests, QSet<int>{(xinput << 16) + XCB_INPUT_XI_WARP_POINTER});
        QVERIFY(other.isEmpty());
    }

    // A program that warps the pointer moves no hand: each warp, in every form a
    // program can ask for it (onto the root window, by an offset, into a window,
    // through XInput 2, onto where the pointer already is), comes as a jump, and
    // the steps measured add up to the hand's movements (XTEST's) alone.
    void warpsAreJumps()
    {
        XConnection connection;
        X11Record record(connection, clock);
        QVERIFY2(record.isValid(), qPrintable(record.problem()));
        QList<PointerMotion> got;
        connect(&record, &Pointer::moved, this,
                [&](const QList<PointerMotion>& motions) { got += motions; });

        XConnection warper;
        xcb_connection_t* w = warper.get();
        // XInput 2's requests are answered once the client has said it speaks it.
        std::free(
            xcb_input_xi_query_version_reply(w, xcb_input_xi_query_version(w, 2, 2), nullptr));
        const xcb_window_t window = xcb_generate_id(w);
        const uint32_t overrideRedirect = 1;
        xcb_create_window(w, XCB_COPY_FROM_PARENT, window, warper.root(), 200, 150, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        xcb_map_window(w, window);
        // The master pointer, which XIWarpPointer moves.
        xcb_input_device_id_t device = 0;
        xcb_input_xi_query_device_reply_t* devices = xcb_input_xi_query_device_reply(
            w, xcb_input_xi_query_device(w, XCB_INPUT_DEVICE_ALL_MASTER), nullptr);
        QVERIFY(devices);
        for (auto it = xcb_input_xi_query_device_infos_iterator(devices); it.rem > 0;
             xcb_input_xi_device_info_next(&it)) {
            if (it.data->type == XCB_INPUT_DEVICE_TYPE_MASTER_POINTER)
                device = it.data->deviceid;
        }
        std::free(devices);
        QVERIFY(device != 0);
        sync(warper);

        const auto hand = [&](int x, int y) {
            fake([&] { XTestFakeMotionEvent(xtest, 0, x, y, CurrentTime); });
        };
        const auto warp = [&](xcb_window_t to, int x, int y) {
            xcb_warp_pointer(w, XCB_NONE, to, 0, 0, 0, 0, int16_t(x), int16_t(y));
            sync(warper);
        };
        hand(100, 100);
        hand(110, 100);
        warp(warper.root(), 600, 500);
        hand(620, 500);
        warp(XCB_NONE, -100, 50);
        hand(520, 560);
        warp(window, 10, 10);
        hand(215, 160);
        xcb_input_xi_warp_pointer(w, XCB_NONE, warper.root(), 0, 0, 0, 0, 300 * 65536 + 32768,
                                  300 * 65536 + 16384, device);
        sync(warper);
        hand(300, 330);
        warp(warper.root(), 300, 330);
        hand(310, 330);

        const QList<QPointF> places{{100, 100}, {110, 100}, {600, 500}, {620, 500},
                                    {520, 550}, {520, 560}, {210, 160}, {215, 160},
                                    {300, 300}, {300, 330}, {300, 330}, {310, 330}};
        const QList<bool> jumps{false, false, true,  false, true, false,
                                false, false, false, false, true, false};
        QList<bool> warpAt = jumps;
        warpAt[6] = warpAt[8] = true;
        QTRY_COMPARE(got.size(), places.size());
        double steps = 0;
        for (qsizetype i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].position, places[i]);
            QCOMPARE(got[i].jump, warpAt[i]);
            if (i > 0 && !got[i].jump)
                steps += QLineF(got[i - 1].position, got[i].position).length();
        }
        QCOMPARE(steps, 10.0 + 20 + 10 + 5 + 30 + 10);
    }

    // A press comes in its place among the movements, with the place where it
    // happened: a panel judges it there, wherever the pointer went after it
    // before the batch was read.
    void pressesInTheirPlace()
    {
        XConnection connection;
        X11Record record(connection, clock);
        QVERIFY2(record.isValid(), qPrintable(record.problem()));
        QStringList seen;
        connect(&record, &Pointer::moved, this, [&](const QList<PointerMotion>& motions) {
            for (const PointerMotion& motion : motions)
                seen.append(
                    QStringLiteral("move %1,%2").arg(motion.position.x()).arg(motion.position.y()));
        });
        connect(&record, &X11Record::buttonPressed, this, [&](QPointF at, int button) {
            seen.append(QStringLiteral("press %1 at %2,%3").arg(button).arg(at.x()).arg(at.y()));
        });
        const KeyCode a = XKeysymToKeycode(xtest, XK_a);
        fake([&] {
            XTestFakeMotionEvent(xtest, 0, 50, 60, CurrentTime);
            XTestFakeButtonEvent(xtest, 1, True, CurrentTime);
            XTestFakeButtonEvent(xtest, 1, False, CurrentTime);
            XTestFakeKeyEvent(xtest, a, True, CurrentTime);
            XTestFakeKeyEvent(xtest, a, False, CurrentTime);
            XTestFakeMotionEvent(xtest, 0, 400, 300, CurrentTime);
            XTestFakeButtonEvent(xtest, 3, True, CurrentTime);
            XTestFakeMotionEvent(xtest, 0, 10, 10, CurrentTime);
            XTestFakeButtonEvent(xtest, 3, False, CurrentTime);
        });
        QThread::msleep(50);
        record.flush();
        QCOMPARE(seen, (QStringList{"move 50,60", "press 1 at 50,60", "move 400,300",
                                    "press 3 at 400,300", "move 10,10"}));
    }

    // Movements come through in order, each where it went and in order of time,
    // while the keys, clicks and wheel turns typed before them give nothing.
    void recordedMovements()
    {
        XConnection connection;
        X11Record record(connection, clock);
        QVERIFY2(record.isValid(), qPrintable(record.problem()));
        QSignalSpy moved(&record, &Pointer::moved);
        const double before = clock.uptime();
        const KeyCode a = XKeysymToKeycode(xtest, XK_a);
        fake([&] {
            XTestFakeKeyEvent(xtest, a, True, CurrentTime);
            XTestFakeKeyEvent(xtest, a, False, CurrentTime);
            for (const unsigned button : {1u, 3u, 4u}) {
                XTestFakeButtonEvent(xtest, button, True, CurrentTime);
                XTestFakeButtonEvent(xtest, button, False, CurrentTime);
            }
        });
        QList<QPointF> sent;
        fake([&] {
            for (int i = 0; i < 200; ++i) {
                sent.append(QPointF(100 + i, 300 - i / 2));
                XTestFakeMotionEvent(xtest, 0, 100 + i, 300 - i / 2, CurrentTime);
            }
        });
        QList<PointerMotion> got;
        QTRY_VERIFY([&] {
            for (; !moved.isEmpty(); moved.removeFirst())
                got += moved.first().at(0).value<QList<PointerMotion>>();
            return got.size() >= sent.size();
        }());
        const double after = clock.uptime();
        QList<QPointF> positions;
        double previous = before;
        for (const PointerMotion& motion : got) {
            positions.append(motion.position);
            QVERIFY(motion.uptime >= previous && motion.uptime <= after);
            previous = motion.uptime;
        }
        QCOMPARE(positions, sent);
    }

    // Quitting: what the server sent and nobody has read yet is reported by flush(),
    // at once, without the event loop and its next frame. Recorded, every position;
    // raw motion asks where the pointer is when it reads each event, so the
    // answers all say where the moves ended.
    void flushTakesWhatHasArrived_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::newRow("recorded") << true;
        QTest::newRow("raw motion") << false;
    }

    void flushTakesWhatHasArrived()
    {
        QFETCH(bool, recorded);
        XConnection connection;
        std::unique_ptr<Pointer> source;
        if (recorded)
            source = std::make_unique<X11Record>(connection, clock);
        else
            source = std::make_unique<X11Pointer>(connection, clock, true);
        sync(connection);
        QSignalSpy moved(source.get(), &Pointer::moved);
        QList<QPointF> sent;
        fake([&] {
            for (int i = 0; i < 50; ++i) {
                sent.append(QPointF(400 - i, 200 + i));
                XTestFakeMotionEvent(xtest, 0, 400 - i, 200 + i, CurrentTime);
            }
        });
        // The server has handled the moves; a moment for its output to reach us.
        QThread::msleep(100);
        QVERIFY(moved.isEmpty());
        source->flush();
        QList<QPointF> positions;
        for (const QList<QVariant>& report : std::as_const(moved)) {
            for (const PointerMotion& motion : report.at(0).value<QList<PointerMotion>>())
                positions.append(motion.position);
        }
        if (recorded) {
            QCOMPARE(positions, sent);
        } else {
            QCOMPARE(positions.size(), sent.size());
            QCOMPARE(positions.last(), sent.last());
        }
    }

    // A recording disabled under the program (by another client here): the
    // recorder says so, once, after what it recorded before; raw motion, switched
    // on, carries the movements from then on through the same pointer, and the
    // presses it watched go on as before.
    void stoppedRecordingHandsOver()
    {
        XConnection connection;
        X11Record record(connection, clock);
        QVERIFY2(record.isValid(), qPrintable(record.problem()));
        X11Pointer raw(connection, clock, false);
        QVERIFY(raw.isValid());
        raw.setButtons(false);
        SwitchingPointer pointer(&record);
        connect(&record, &X11Record::stopped, &pointer, [&] {
            raw.setMotion(true);
            raw.setButtons(true);
            pointer.switchTo(&raw);
        });
        QSignalSpy stopped(&record, &X11Record::stopped);
        QSignalSpy moved(&pointer, &Pointer::moved);
        const auto last = [&] {
            QPointF at(-1, -1);
            for (const QList<QVariant>& report : std::as_const(moved))
                at = report.at(0).value<QList<PointerMotion>>().last().position;
            return at;
        };
        fake([&] { XTestFakeMotionEvent(xtest, 0, 120, 130, CurrentTime); });
        QTRY_COMPARE(last(), QPointF(120, 130));

        XConnection other;
        xcb_record_disable_context(other.get(), record.context());
        sync(other);
        QTRY_COMPARE(stopped.count(), 1);
        QCOMPARE(record.problem(), QStringLiteral("the X server stopped recording"));
        QCOMPARE(pointer.source(), &raw);
        sync(connection);
        fake([&] {
            for (int i = 0; i < 20; ++i)
                XTestFakeMotionEvent(xtest, 0, 300 + i, 200, CurrentTime);
        });
        QTRY_COMPARE(last(), QPointF(319, 200));
        QCOMPARE(stopped.count(), 1);
    }

    // A server without RECORD: the recorder says so and leaves nothing behind,
    // so that the raw motion path can take over. (Xvfb has no switch for RECORD
    // alone; this one has no XTEST either, which is not needed here.)
    void noRecordExtension()
    {
        const auto ours =
            qScopeGuard([display = qgetenv("DISPLAY")] { qputenv("DISPLAY", display); });
        PrivateXServer bare;
        QVERIFY(bare.start(QStringLiteral("800x600"),
                           {QStringLiteral("-extension"), QStringLiteral("RECORD")}));
        XConnection connection;
        QVERIFY(connection.isValid());
        X11Record record(connection, clock);
        QVERIFY(!record.isValid());
        QCOMPARE(record.problem(), QStringLiteral("the X server has no RECORD extension"));
        X11Pointer pointer(connection, clock, true);
        QVERIFY(pointer.isValid());
    }
};

QTEST_GUILESS_MAIN(TestX11Pointer)
#include "tst_x11pointer.moc"
